#pragma once
// The files behind a box: the data file (mapped whole at open, appended to at a known offset)
// and the lock file (an exclusive, non-waiting lock held while the box is open).

#include <QByteArray>
#include <QString>
#include <memory>

namespace quorix::store {

class LockFile {
public:
    LockFile() = default;
    ~LockFile();
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    // Creates the file if needed and locks it without waiting. Throws BoxError naming
    // the box when another process holds the lock.
    void acquire(const QString &path, const QString &boxName);
    // For readers that must not leave a lock file behind: locks the file only if it exists.
    // Returns false when there is no lock file (nobody has the box open).
    bool acquireExisting(const QString &path, const QString &boxName);
    // Unlocks and closes; deletes the file when asked to.
    void release(bool deleteFile);

private:
    void lockOrThrow(const QString &boxName);
    QString m_path;
    int m_fd = -1;
};

// The whole contents of a file, mapped when the platform allows it, read otherwise.
class FileBytes {
public:
    static std::unique_ptr<FileBytes> load(const QString &path); // throws BoxError
    ~FileBytes();
    const char *data() const { return m_data; }
    qint64 size() const { return m_size; }
    // Mapped (rather than read): the bytes go when the file is cut below them.
    bool isMapped() const { return m_map != nullptr; }

private:
    FileBytes() = default;
    const char *m_data = nullptr;
    qint64 m_size = 0;
    void *m_map = nullptr;
    QByteArray m_copy;
};

class DataFile {
public:
    DataFile() = default;
    ~DataFile();
    DataFile(const DataFile &) = delete;
    DataFile &operator=(const DataFile &) = delete;

    void open(const QString &path); // creates it if missing; throws BoxError
    void close();
    bool isOpen() const { return m_fd >= 0; }
    qint64 size() const;
    // Writes all bytes at the offset; on any failure cuts the file back to the offset and throws.
    void writeAt(qint64 offset, const char *data, qint64 size);
    void truncate(qint64 size);
    const QString &path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

QString systemErrorText(int error);

} // namespace quorix::store
