/*
 * Opens, locks, loads, writes and truncates a box's files by file descriptor, with a Windows and a
 * POSIX branch behind the same methods. Both the lock file and the data file use a descriptor of
 * -1 for "not open", which makes a repeated release or close do nothing. The data file has to be
 * opened before its size is asked for or it is written or cut. Loading stands apart: it opens the
 * path itself and needs no descriptor afterwards. Refused system calls mostly surface as BoxError,
 * so errno is read or saved before another call can change it.
 */
#include "BoxFiles.h"

#include "BoxError.h"

#include <QFile>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorix::store {

// An error built from a message alone carries 0, which matches none of these codes, so the answer
// is then false.
bool BoxError::isOutOfSpace() const {
#ifdef EDQUOT
    if (m_systemError == EDQUOT)
        return true;
#endif
    return m_systemError == ENOSPC || m_systemError == EFBIG;
}

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

namespace {

int openFd(const QString &path, int flags) {
    const QByteArray native = QFile::encodeName(path);
#ifdef Q_OS_WIN
    // Binary mode stops Windows from translating line endings, which would change the bytes and
    // shift frame offsets.
    return ::_open(native.constData(), flags | _O_BINARY, 0644);
#else
    int fd;
    do {
        // Close-on-exec matters for the lock too: a flock belongs to the open file description, so
        // a program started from here would inherit it and keep the box locked after this process
        // closed its own descriptor.
        fd = ::open(native.constData(), flags | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
#endif
}

void closeFd(int fd) {
#ifdef Q_OS_WIN
    ::_close(fd);
#else
    ::close(fd);
#endif
}

} // namespace

// ---- LockFile ------------------------------------------------------------------------

LockFile::~LockFile() {
    release(false);
}

// Needs m_fd open. On failure the descriptor is closed and reset before the throw, so the
// destructor finds nothing left to release.
void LockFile::lockOrThrow(const QString &boxName) {
#ifdef Q_OS_WIN
    OVERLAPPED overlapped = {};
    HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(m_fd));
    const bool ok = ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                                 MAXDWORD, &overlapped);
    const int error = ok ? 0 : EWOULDBLOCK;
#else
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc < 0 && errno == EINTR);
    const int error = rc == 0 ? 0 : errno;
#endif
    if (error == 0)
        return;
    closeFd(m_fd);
    m_fd = -1;
    if (error == EWOULDBLOCK)
        throw BoxError(QStringLiteral("Box \"%1\" is already open in another process (lock file %2 is held).")
                           .arg(boxName, m_path));
    throw BoxError(
        QStringLiteral("Cannot lock box \"%1\" (%2): %3").arg(boxName, m_path, systemErrorText(error)));
}

void LockFile::acquire(const QString &path, const QString &boxName) {
    m_path = path;
#ifdef Q_OS_WIN
    m_fd = openFd(path, _O_RDWR | _O_CREAT);
#else
    m_fd = openFd(path, O_RDWR | O_CREAT);
#endif
    if (m_fd < 0)
        throw BoxError(QStringLiteral("Cannot open lock file of box \"%1\" (%2): %3")
                           .arg(boxName, path, systemErrorText(errno)));
    lockOrThrow(boxName);
}

bool LockFile::acquireExisting(const QString &path, const QString &boxName) {
    m_path = path;
#ifdef Q_OS_WIN
    m_fd = openFd(path, _O_RDWR);
#else
    // Without O_CREAT a missing file fails with ENOENT, which is reported as false below; other
    // open errors throw.
    m_fd = openFd(path, O_RDWR);
#endif
    if (m_fd < 0) {
        if (errno == ENOENT)
            return false;
        throw BoxError(QStringLiteral("Cannot open lock file of box \"%1\" (%2): %3")
                           .arg(boxName, path, systemErrorText(errno)));
    }
    lockOrThrow(boxName);
    return true;
}

void LockFile::release(bool deleteFile) {
    if (m_fd < 0)
        return;
    // Deleting before closing keeps another process from locking the file we are about to drop.
    if (deleteFile)
        QFile::remove(m_path);
    // Closing the descriptor is also what gives up the lock; there is no separate unlock call.
    closeFd(m_fd);
    m_fd = -1;
}

// ---- FileBytes -----------------------------------------------------------------------

std::unique_ptr<FileBytes> FileBytes::load(const QString &path) {
    std::unique_ptr<FileBytes> bytes(new FileBytes);
#ifndef Q_OS_WIN
    const int fd = openFd(path, O_RDONLY);
    if (fd < 0)
        throw BoxError(QStringLiteral("Cannot read %1: %2").arg(path, systemErrorText(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw BoxError(QStringLiteral("Cannot read %1: %2").arg(path, systemErrorText(error)));
    }
    // A directory can be opened read-only on POSIX, so the open succeeding does not prove there is
    // a file to map.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw BoxError(QStringLiteral("%1 is not a regular file.").arg(path));
    }
    bytes->m_size = st.st_size;
    // mmap refuses a length of 0, so an empty file takes the QFile path below, as does a file
    // whose mapping fails.
    if (st.st_size > 0) {
        int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
        // Fault the pages in with one call instead of one trap per page.
        flags |= MAP_POPULATE;
#endif
        void *map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, flags, fd, 0);
        if (map != MAP_FAILED) {
            bytes->m_map = map;
            // The mapping outlives the descriptor, which can be closed at once; the destructor
            // unmaps it using m_map and m_size.
            bytes->m_data = static_cast<const char *>(map);
            ::close(fd);
            return bytes;
        }
    }
    ::close(fd);
#endif
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BoxError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    bytes->m_copy = file.readAll();
    bytes->m_data = bytes->m_copy.constData();
    bytes->m_size = bytes->m_copy.size();
    return bytes;
}

FileBytes::~FileBytes() {
#ifndef Q_OS_WIN
    if (m_map)
        ::munmap(m_map, size_t(m_size));
#endif
}

// ---- DataFile ------------------------------------------------------------------------

DataFile::~DataFile() {
    close();
}

void DataFile::open(const QString &path) {
    // Reopening drops the previous descriptor first, otherwise it would leak.
    close();
    m_path = path;
#ifdef Q_OS_WIN
    m_fd = openFd(path, _O_RDWR | _O_CREAT);
#else
    m_fd = openFd(path, O_RDWR | O_CREAT);
#endif
    if (m_fd < 0)
        throw BoxError(QStringLiteral("Cannot open %1: %2").arg(path, systemErrorText(errno)));
}

void DataFile::close() {
    if (m_fd >= 0)
        closeFd(m_fd);
    m_fd = -1;
}

qint64 DataFile::size() const {
#ifdef Q_OS_WIN
    return ::_filelengthi64(m_fd);
#else
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw BoxError(QStringLiteral("Cannot read size of %1: %2").arg(m_path, systemErrorText(errno)));
    return st.st_size;
#endif
}

void DataFile::writeAt(qint64 offset, const char *data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
#ifdef Q_OS_WIN
        ::_lseeki64(m_fd, offset + done, SEEK_SET);
        // _write returns an int, so one call is limited to 1 << 30 bytes and the loop writes the
        // rest.
        const int n = ::_write(m_fd, data + done, unsigned(std::min<qint64>(size - done, 1 << 30)));
#else
        // A call may write less than asked. With offset 500 and size 100, a first result of 60
        // makes the next call write 40 bytes at 560.
        const ssize_t n = ::pwrite(m_fd, data + done, size_t(size - done), off_t(offset + done));
#endif
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A result of 0 sets no errno; treating it as a full disk ends a loop that would
            // otherwise make no progress.
            const int error = n < 0 ? errno : ENOSPC;
            // A partial frame must not stay behind the last good one: the next open would
            // drop everything written after it.
            if (done > 0) {
                try {
                    // This cuts everything from the offset on, so writeAt suits appends, not
                    // overwriting bytes in the middle. A failed cut is swallowed so that the
                    // caller gets the error of the write itself.
                    truncate(offset);
                } catch (const BoxError &) {
                }
            }
            throw BoxError(QStringLiteral("Cannot write to %1: %2").arg(m_path, systemErrorText(error)),
                           error);
        }
        done += n;
    }
}

void DataFile::truncate(qint64 size) {
#ifdef Q_OS_WIN
    const int rc = ::_chsize_s(m_fd, size);
#else
    int rc;
    do {
        rc = ::ftruncate(m_fd, off_t(size));
    } while (rc < 0 && errno == EINTR);
#endif
    if (rc != 0)
        throw BoxError(QStringLiteral("Cannot truncate %1: %2").arg(m_path, systemErrorText(errno)));
}

} // namespace quorix::store
