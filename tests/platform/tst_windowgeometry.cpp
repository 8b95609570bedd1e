// The window commands on a real X screen (an Xvfb this test starts, of the size the test is
// given): a resize keeps the window wholly on the screen's available area, shrinks what does
// not fit, opens a window that was never placed centred, and a saved place that lies off the
// screen is brought back onto it. Offscreen rendering has no screen to fall off, so this one
// runs against X.
#include "platform/QtWindowHost.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace quorix;

namespace {

QSize g_screen;

bool inside(const QRect &r, const QRect &area)
{
    return area.contains(r.topLeft()) && area.contains(r.bottomRight());
}

} // namespace

class WindowGeometryTest : public QObject
{
    Q_OBJECT

    QRect area() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Waits until the X server has the geometry the window asked for.
    static QRect settled(QWindow &window, const QRect &expected)
    {
        (void)QTest::qWaitFor([&] { return window.geometry() == expected; }, 3000);
        return window.geometry();
    }

private slots:
    void theScreenIsTheOneAskedFor() { QCOMPARE(QGuiApplication::primaryScreen()->size(), g_screen); }

    void resizesStayOnTheScreen_data()
    {
        QTest::addColumn<QList<QSize>>("sizes"); // asked one after the other
        QTest::newRow("sign-in, then the main window") << QList<QSize>{{480, 1000}, {1250, 900}};
        QTest::newRow("main window, chat settings open and closed")
            << QList<QSize>{{1250, 900}, {1600, 900}, {1250, 900}};
        QTest::newRow("larger than any screen") << QList<QSize>{{4000, 3000}};
    }

    void resizesStayOnTheScreen()
    {
        QFETCH(QList<QSize>, sizes);
        QWindow window;
        window.setFlags(Qt::Window | Qt::FramelessWindowHint);
        QtWindowHost host(&window);
        bool first = true;
        for (const QSize &size : sizes) {
            host.resize(size.width(), size.height());
            if (first) {
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
            }
            const QRect expectedSize(window.geometry());
            const QRect g = settled(window, expectedSize);
            QVERIFY2(inside(g, area()), qPrintable(QStringLiteral("%1,%2 %3x%4 outside the screen")
                                                       .arg(g.x())
                                                       .arg(g.y())
                                                       .arg(g.width())
                                                       .arg(g.height())));
            QCOMPARE(g.size(), size.boundedTo(area().size()));
            if (first) // never placed: centred
                QVERIFY(qAbs(g.center().x() - area().center().x()) <= 1
                        && qAbs(g.center().y() - area().center().y()) <= 1);
            first = false;
        }
    }

    void aMovedWindowGrowsWithoutLeavingTheScreen()
    {
        QWindow window;
        window.setFlags(Qt::Window | Qt::FramelessWindowHint);
        QtWindowHost host(&window);
        host.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Dragged to the bottom right corner, then widened for the chat settings.
        window.setPosition(area().right() - 820, area().bottom() - 620);
        settled(window, QRect(QPoint(area().right() - 820, area().bottom() - 620), QSize(800, 600)));
        host.resize(1600, 900);
        const QRect g = settled(window, window.geometry());
        QVERIFY(inside(g, area()));
        QCOMPARE(g.size(), QSize(1600, 900).boundedTo(area().size()));
    }

    void aSavedPlaceOffTheScreenComesBack_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<bool>("restored"); // false: the size does not fit, nothing is placed
        QTest::newRow("on a screen that is gone") << QRect(5000, 200, 900, 600) << true;
        QTest::newRow("half off the top left") << QRect(-600, -400, 900, 600) << true;
        QTest::newRow("fits") << QRect(10, 10, 900, 700) << true;
        QTest::newRow("as large as the screen") << QRect(QPoint(0, 0), g_screen) << true;
        QTest::newRow("a pixel too wide") << QRect(0, 0, g_screen.width() + 1, 600) << false;
        QTest::newRow("saved on a larger screen") << QRect(0, 0, 2400, 1300) << false;
    }

    void aSavedPlaceOffTheScreenComesBack()
    {
        QFETCH(QRect, saved);
        QFETCH(bool, restored);
        // The available area is the screen's here: Xvfb runs no panel.
        if (restored)
            QVERIFY(saved.width() <= area().width() && saved.height() <= area().height());
        QWindow window;
        window.setFlags(Qt::Window | Qt::FramelessWindowHint);
        QtWindowHost host(&window);
        const QRect before = window.geometry();
        QCOMPARE(host.place(saved), restored);
        if (!restored) {
            QCOMPARE(window.geometry(), before);
            return;
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect g = settled(window, QtWindowHost::fitted(saved, area()));
        QVERIFY(inside(g, area()));
        QCOMPARE(g.size(), saved.size());
        if (inside(saved, area()))
            QCOMPARE(g, saved);
    }
};

int main(int argc, char *argv[])
{
    // QUORIX_TEST_SCREEN=WIDTHxHEIGHT: the X screen this run gets from its own Xvfb.
    const QList<QByteArray> size = qgetenv("QUORIX_TEST_SCREEN").split('x');
    g_screen = size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize(1366, 768);
    QProcess xvfb;
    xvfb.setProgram(QStringLiteral("Xvfb"));
    xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(g_screen.width()).arg(g_screen.height()),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    xvfb.start();
    if (!xvfb.waitForStarted(10000) || !xvfb.waitForReadyRead(20000)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const QByteArray display = ":" + xvfb.readLine().trimmed();
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    int code = 0;
    {
        QGuiApplication app(argc, argv);
        WindowGeometryTest test;
        code = QTest::qExec(&test, argc, argv);
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return code;
}

#include "tst_windowgeometry.moc"
