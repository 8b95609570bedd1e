// The picture disk cache under a real QML engine and the loopback backend (whose replies,
// like the devserver's, carry no Last-Modified or Expires): a picture loaded once is shown
// again — also by a new engine, as after a restart — without asking the server; clear()
// forgets it; a failed load is not kept.
#include "TestBackend.h"

#include "platform/PictureCache.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;

class PictureCacheTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestBackend> backend;
    std::unique_ptr<QTemporaryDir> dir;

    static QByteArray png()
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Loads path into an Image of a fresh engine that uses cache; the Image's final status
    // (1 ready, 3 error; -1 when it never settled). The Image keeps nothing in the engine's
    // in-memory picture cache, so every load goes through the network access.
    int load(PictureCache &cache, const QString &path)
    {
        QQmlEngine engine;
        cache.install(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nImage { asynchronous: true; cache: false }", QUrl());
        std::unique_ptr<QObject> image(component.create());
        if (!image)
            return -1;
        image->setProperty("source", QUrl(backend->baseUrl().toString(QUrl::StripTrailingSlash) + path));
        const auto settled = [&] { return image->property("status").toInt() % 2 == 1; };
        if (!QTest::qWaitFor(settled, 5000))
            return -1;
        return image->property("status").toInt();
    }

private slots:
    void init()
    {
        backend = std::make_unique<test::TestBackend>();
        QVERIFY(backend->start());
        dir = std::make_unique<QTemporaryDir>();
        backend->on("/files/a.png", test::TestBackend::Reply{200, png(), "image/png"});
        backend->on("/files/missing.png", test::TestBackend::Reply{404, "no", "text/plain"});
    }

    void servedFromDiskAfterTheFirstLoad()
    {
        PictureCache cache(dir->filePath("pictures"));
        QCOMPARE(load(cache, "/files/a.png"), 1);
        QCOMPARE(load(cache, "/files/a.png"), 1);
        QCOMPARE(backend->count("/files/a.png"), 1);

        // A new cache object over the same folder: as after a restart.
        PictureCache again(dir->filePath("pictures"));
        QCOMPARE(load(again, "/files/a.png"), 1);
        QCOMPARE(backend->count("/files/a.png"), 1);

        again.clear();
        QCOMPARE(load(again, "/files/a.png"), 1);
        QCOMPARE(backend->count("/files/a.png"), 2);
    }

    void failuresAreNotKept()
    {
        PictureCache cache(dir->filePath("pictures"));
        for (int i = 0; i < 2; ++i) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("missing.png"));
            QCOMPARE(load(cache, "/files/missing.png"), 3);
        }
        QCOMPARE(backend->count("/files/missing.png"), 2);
    }
};

QTEST_MAIN(PictureCacheTest)
#include "tst_picturecache.moc"
