// Installation settings: which source wins, and which addresses are refused.
#include "core/AppConfig.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;

class AppConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void endpoints_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("webSocket");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https remote") << "https://im.example.org" << false << true;
        QTest::newRow("http loopback v4") << "http://127.0.0.1:8080" << false << true;
        QTest::newRow("http localhost") << "http://localhost:8080" << false << true;
        QTest::newRow("http loopback v6") << "http://[::1]:8080" << false << true;
        QTest::newRow("http remote") << "http://im.example.org" << false << false;
        // A private LAN address counts as remote: plain HTTP is refused there just as for a public
        // host.
        QTest::newRow("http lan") << "http://192.168.1.10:8080" << false << false;
        QTest::newRow("ws loopback") << "ws://127.0.0.1:8081/socket.io" << true << true;
        QTest::newRow("ws remote") << "ws://im.example.org/socket.io" << true << false;
        QTest::newRow("wss remote") << "wss://im.example.org/socket.io" << true << true;
        // Encryption alone is not enough: with webSocket set, https is refused although wss to the
        // same host is accepted.
        QTest::newRow("https as ws") << "https://im.example.org" << true << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1" << false << false;
        QTest::newRow("no host") << "https://" << false << false;
    }

    void endpoints()
    {
        QFETCH(QString, url);
        QFETCH(bool, webSocket);
        QFETCH(bool, allowed);
        // The function answers with a problem text, so an empty string means the address is
        // accepted.
        QCOMPARE(AppConfig::endpointProblem(QUrl(url), webSocket).isEmpty(), allowed);
    }

    void precedence()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("quorix.conf");
        {
            // The block ends the life of the QSettings object, whose destructor writes pending
            // values to the file. Without it, resolve could look for values that are not on disk
            // yet.
            QSettings s(file, QSettings::IniFormat);
            s.setValue("server/apiBase", "https://file.example.org/");
            s.setValue("server/wsUrl", "wss://file.example.org/socket.io");
        }
        // This environment starts empty, so variables set on the machine running the test cannot
        // override the file.
        QProcessEnvironment env;
        AppConfig fromFile = AppConfig::resolve({}, env, file);
        // The slash at the end of the stored address is dropped.
        QCOMPARE(fromFile.apiBase, QUrl("https://file.example.org"));
        QVERIFY(!fromFile.customDataDir);

        env.insert("QUORIX_API_BASE", "https://env.example.org");
        QCOMPARE(AppConfig::resolve({}, env, file).apiBase, QUrl("https://env.example.org"));

        // All three sources now hold an API address, and the one passed directly wins.
        AppConfig cli =
            AppConfig::resolve({"http://127.0.0.1:9000", "ws://127.0.0.1:9001/socket.io", dir.path()}, env, file);
        QCOMPARE(cli.apiBase, QUrl("http://127.0.0.1:9000"));
        QCOMPARE(cli.wsUrl, QUrl("ws://127.0.0.1:9001/socket.io"));
        QCOMPARE(cli.dataDir, dir.path());
        QVERIFY(cli.customDataDir);

        // A bad address in the strongest source raises an error; resolve does not fall back to the
        // valid one in the environment.
        QVERIFY_THROWS_EXCEPTION(ConfigError, AppConfig::resolve({"http://im.example.org", {}, {}}, env, file));
    }
};

QTEST_GUILESS_MAIN(AppConfigTest)
#include "tst_appconfig.moc"
