#include "platform/PictureCache.h"

#include "net/CertificateTrust.h"

#include <QDir>
#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkRequest>
#include <QQmlEngine>

namespace quorix {

namespace {

// Pictures are files the server never rewrites under their address, so a copy on disk is as
// good as the original. Such replies often carry no validators (no Last-Modified, no
// Expires), which would make the cache ask the network every time; a picture the cache holds
// is therefore always taken from it, and only missing ones are fetched (and kept).
class PictureNetworkAccess : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original, QIODevice *data) override
    {
        if (op != GetOperation || !cache())
            return QNetworkAccessManager::createRequest(op, original, data);
        QNetworkRequest request(original);
        const bool held = cache()->metaData(request.url()).isValid();
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             held ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferNetwork);
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

} // namespace

PictureCache::PictureCache(QString folder)
    : m_folder(std::move(folder))
{
}

void PictureCache::install(QQmlEngine &engine)
{
    engine.setNetworkAccessManagerFactory(this);
}

qint64 PictureCache::sizeBytes() const
{
    qint64 bytes = 0;
    QDirIterator it(m_folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

qint64 PictureCache::clear()
{
    // Every loader thread's manager works on the same folder; emptying it is what they all see.
    const qint64 bytes = sizeBytes();
    QDir(m_folder).removeRecursively();
    return bytes - sizeBytes();
}

QNetworkAccessManager *PictureCache::create(QObject *parent)
{
    // Called on the engine's loader threads: everything here belongs to the calling thread.
    auto *access = new PictureNetworkAccess(parent);
    auto *cache = new QNetworkDiskCache(access);
    cache->setCacheDirectory(m_folder);
    cache->setMaximumCacheSize(MaxBytes);
    access->setCache(cache);
    CertificateTrust::watch(access);
    return access;
}

} // namespace quorix
