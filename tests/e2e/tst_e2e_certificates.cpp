// A server whose certificate the system does not trust (the devserver's self-signed one,
// made for this run): refused and told with its fingerprint, unless exactly that certificate
// is pinned (by fingerprint or PEM file) — then REST and the real-time connection work; any
// other pinned certificate trusts nothing. And the user trusting the certificate asked about.
#include "ApiClient.h"
#include "Await.h"
#include "ClientCore.h"
#include "DevServerProcess.h"
#include "TestApp.h"

#include "app/AppModels.h"
#include "core/AppConfig.h"
#include "core/ToastService.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiError.h"
#include "net/ApiService.h"
#include "net/CertificatePrompt.h"
#include "net/CertificateTrust.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"

#include <QDir>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;
using namespace quorix::test;

class E2ECertificatesTest : public QObject
{
    Q_OBJECT

private:
    DevServerProcess server;
    // Another server's certificate: trusting it must not trust this server.
    DevServerProcess other;
    std::unique_ptr<S> zh;

    QString certificateFile(const DevServerProcess &of) const { return QDir(of.dataDir()).filePath("cert.pem"); }
    QString untrustedText() const
    {
        return QStringLiteral("服务器证书不受信任（SHA-256 指纹：%1）").arg(server.fingerprint());
    }

    // The client's first request to the server: false when it was refused; what was toasted.
    static bool firstRequest(AppModels &app, QStringList *toasts)
    {
        QObject::connect(app.toast(), &ToastService::shown, app.toast(),
                         [toasts](const QString &, const QString &text, ToastService::Kind) { toasts->append(text); });
        try {
            await(app.api()->post(QStringLiteral("/corvale/sys/checkMobile"), {{"mobile", "13912345678"}}));
            return true;
        } catch (const ApiError &) {
            return false;
        }
    }

private slots:
    void initTestCase()
    {
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->init(zh.get());
        QVERIFY2(server.start({"--tls", "--seed", "demo"}), qPrintable(server.output()));
        QVERIFY2(other.start({"--tls"}), qPrintable(other.output()));
        QVERIFY(!server.fingerprint().isEmpty());
        QVERIFY(server.fingerprint() != other.fingerprint());
    }
    void cleanup() { CertificateTrust::setPinned({}); }
    void cleanupTestCase()
    {
        server.stop();
        other.stop();
    }

    void pinnedCertificateOnly_data()
    {
        QTest::addColumn<QString>("pin"); // "" none; "fingerprint", "plain hex", "file", "other file"
        QTest::addColumn<bool>("trusted");
        QTest::newRow("nothing pinned") << "" << false;
        QTest::newRow("another certificate pinned") << "other file" << false;
        QTest::newRow("pinned by fingerprint") << "fingerprint" << true;
        QTest::newRow("pinned by fingerprint, lower case without colons") << "plain hex" << true;
        QTest::newRow("pinned by certificate file") << "file" << true;
    }
    void pinnedCertificateOnly()
    {
        QFETCH(QString, pin);
        QFETCH(bool, trusted);
        QString setting;
        if (pin == "fingerprint")
            setting = server.fingerprint();
        else if (pin == "plain hex")
            setting = server.fingerprint().remove(':').toLower();
        else if (pin == "file")
            setting = certificateFile(server);
        else if (pin == "other file")
            setting = certificateFile(other);
        if (!setting.isEmpty()) {
            QString problem;
            const QByteArray digest = CertificateTrust::digestOf(setting, &problem);
            QVERIFY2(!digest.isEmpty(), qPrintable(problem));
            CertificateTrust::setPinned(digest);
        }

        QTemporaryDir dir;
        auto app = makeTestApp(QUrl(server.baseUrl()), QUrl(server.wsUrl()), dir.path());
        QSignalSpy asked(app->certificatePrompt(), &CertificatePrompt::asked);
        QStringList toasts;
        QCOMPARE(firstRequest(*app, &toasts), trusted);
        if (!trusted) {
            QCOMPARE(toasts, QStringList{untrustedText()});
            QCOMPARE(asked.size(), 1);
            QCOMPARE(app->certificatePrompt()->fingerprint(), server.fingerprint());
            return;
        }
        QVERIFY(toasts.isEmpty());
        QCOMPARE(asked.size(), 0);
        app.reset();

        // Signed in, the user record read and the real-time connection (wss) open.
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.setCaCertificates(QSslCertificate::fromPath(certificateFile(server)));
        ApiClient api(server.baseUrl());
        api.setSslConfiguration(trusting);
        ClientCore client;
        QVERIFY(client.signIn(api, QStringLiteral("13800000001"), server));
        QVERIFY(client.app->socket()->isOpen());
    }

    // What a setting can name: a fingerprint (any case, colons or none) or a PEM file.
    void settingsThatNameNoCertificate_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("too short") << "AB:CD:EF";
        QTest::newRow("not hex") << QString(64, QLatin1Char('Z'));
        QTest::newRow("no such file") << "/nonexistent/cert.pem";
        QTest::newRow("a file without a certificate") << "SELF";
    }
    void settingsThatNameNoCertificate()
    {
        QFETCH(QString, setting);
        QTemporaryDir dir;
        if (setting == "SELF") {
            setting = dir.filePath("empty.pem");
            QFile f(setting);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("-----BEGIN NOTHING-----\n");
        }
        QString problem;
        QVERIFY(CertificateTrust::digestOf(setting, &problem).isEmpty());
        QVERIFY(problem.contains("server/trustedCertificate"));
    }

    // Asked about once; trusted by the user: remembered in the config file (read back as the
    // setting at the next start) and the next request goes through.
    void userTrustsTheCertificateAskedAbout()
    {
        QTemporaryDir dir;
        AppPlatform platform;
        platform.storage = std::make_unique<StorageService>(std::make_unique<MemorySettingsBackend>(), nullptr,
                                                            QStringLiteral("userToken"));
        platform.apiBase = QUrl(server.baseUrl());
        platform.wsUrl = QUrl(server.wsUrl());
        platform.cacheDir = dir.filePath("profile");
        platform.configFile = dir.filePath("quorix.conf");
        AppModels app(std::move(platform));
        CertificatePrompt *prompt = app.certificatePrompt();
        QSignalSpy asked(prompt, &CertificatePrompt::asked);
        QStringList toasts;
        QVERIFY(!firstRequest(app, &toasts));
        QVERIFY(!firstRequest(app, &toasts));
        QCOMPARE(asked.size(), 1); // the same certificate is asked about once
        QCOMPARE(prompt->fingerprint(), server.fingerprint());

        prompt->trust();
        QVERIFY(prompt->fingerprint().isEmpty());
        QVERIFY(firstRequest(app, &toasts));
        const AppConfig config = AppConfig::resolve({}, QProcessEnvironment(), dir.filePath("quorix.conf"));
        QCOMPARE(config.trustedCertificate, server.fingerprint());
    }
};

QTEST_GUILESS_MAIN(E2ECertificatesTest)
#include "tst_e2e_certificates.moc"
