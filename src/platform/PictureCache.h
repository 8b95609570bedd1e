// PictureCache: the disk cache of the pictures the screens load from the network (avatars,
// chat images, moments). Uploaded files never change under their address, so a picture that
// is on disk is shown from there without asking the server again; the cache survives
// restarts and is bounded in size. The QML engine's network access goes through it once
// install() has set its factory.
#pragma once

#include "net/PictureStore.h"

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

class QQmlEngine;

namespace quorix {

class PictureCache : public QQmlNetworkAccessManagerFactory, public PictureStore
{
public:
    static constexpr qint64 MaxBytes = 200LL * 1024 * 1024;

    // folder: where the cached files lie (created when needed).
    explicit PictureCache(QString folder);

    // Makes engine load its network pictures through this cache; the engine does not own it.
    void install(QQmlEngine &engine);

    QString folder() const { return m_folder; }
    qint64 sizeBytes() const override;
    // Removes every cached picture; yields the bytes freed.
    qint64 clear() override;

    QNetworkAccessManager *create(QObject *parent) override;

private:
    QString m_folder;
};

} // namespace quorix
