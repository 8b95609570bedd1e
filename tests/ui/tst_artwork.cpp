// The bundled artwork as the desktop draws it: the tray icon has a drawing of its own for
// every size the tray asks at scales 1 to 3, with smooth edges, so it is never an enlarged
// 32-pixel picture; the moments cover is a picture, not a block of one colour, large enough
// for a sharp cover at twice the panel's size.
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTest>

class ArtworkTest : public QObject
{
    Q_OBJECT

    static QString asset(const char *name) { return QStringLiteral(QUORIX_ASSETS "/images/") + QLatin1String(name); }

private slots:
    void trayIconAtEveryScale_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("scale");
        for (int points : {16, 24, 32})
            for (int scale : {1, 2, 3})
                if (points * scale <= 96)
                    QTest::addRow("%d pt at %dx", points, scale) << points << scale;
    }

    void trayIconAtEveryScale()
    {
        QFETCH(int, points);
        QFETCH(int, scale);
        const QIcon icon(asset("icon_tray_32x32.ico"));
        QVERIFY(!icon.isNull());
        const int pixels = points * scale;
        QVERIFY2(icon.availableSizes().contains(QSize(pixels, pixels)),
                 qPrintable(QStringLiteral("no %1 px drawing").arg(pixels)));
        const QImage image = icon.pixmap(QSize(pixels, pixels)).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(pixels, pixels));
        // Smooth edges: the corners of the rounded square fade through partial alpha.
        int partial = 0;
        for (int y = 0; y < pixels; ++y)
            for (int x = 0; x < pixels; ++x) {
                const int a = qAlpha(image.pixel(x, y));
                partial += a > 0 && a < 255;
            }
        QVERIFY2(partial >= 4, qPrintable(QString::number(partial)));
    }

    void momentsCoverIsAPicture()
    {
        QImageReader reader(asset("moments_bg.png"));
        const QImage cover = reader.read();
        QVERIFY2(!cover.isNull(), qPrintable(reader.errorString()));
        // The panel shows it about 480 x 250.
        QVERIFY(cover.width() >= 960 && cover.height() >= 500);
        QSet<QRgb> colours;
        for (int y = 0; y < cover.height(); y += 7)
            for (int x = 0; x < cover.width(); x += 7)
                colours.insert(cover.pixel(x, y));
        QVERIFY2(colours.size() > 50, qPrintable(QString::number(colours.size())));
    }
};

QTEST_MAIN(ArtworkTest)
#include "tst_artwork.moc"
