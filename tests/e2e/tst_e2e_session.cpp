// The session end to end against the reference backend, headless (no QML): register with
// the code the backend was told to send, sign in, restart with the stored session and land
// on "/" with the user loaded; a token the backend no longer accepts sends the user to
// "/login". The token lives in a real secret service on a private D-Bus session.
#include "Await.h"
#include "DevServerProcess.h"
#include "KeyringFixture.h"

#include "account/LoginPageModel.h"
#include "account/RegisterPageModel.h"
#include "account/UserInfoModel.h"
#include "app/AppModels.h"
#include "core/ModelRegistry.h"
#include "core/Navigator.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"
#include "net/BoxSettingsBackend.h"
#include "net/StorageService.h"
#include "platform/KeychainCredentialStore.h"
#include "store/BoxStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorix;

namespace {

const QString SmsCode = QString::fromLatin1(DevServerProcess::kSmsCode);

} // namespace

class E2ESessionTest : public QObject
{
    Q_OBJECT

private:
    DevServerProcess server;
    test::KeyringFixture keyring;
    // Kept for the whole run: sharing this folder is what makes a second startClient() a restart
    // and not a new installation.
    QTemporaryDir profile;
    QUrl base;
    std::unique_ptr<S> zh;
    // Declared before app, so it is destroyed after it: the app's settings backend holds a bare
    // pointer to this store.
    std::unique_ptr<store::BoxStore> boxes;
    QUrl wsUrl;
    std::unique_ptr<AppModels> app;
    // Points into app, so each startClient() replaces it; models fetched from it earlier must not
    // be used after a restart.
    ModelRegistry *registry = nullptr;

    // One start of the client core on the profile folder, built as the program builds it.
    void startClient()
    {
        // The app goes first because its storage still points at boxes. The old store is then
        // closed before the next line opens the same folder; assignment alone would build the new
        // store while the old one was still alive.
        app.reset();
        boxes.reset();
        boxes = std::make_unique<store::BoxStore>(profile.path());
        boxes->openBox(BoxSettingsBackend::BoxName);
        AppPlatform platform;
        platform.storage = std::make_unique<StorageService>(
            std::make_unique<BoxSettingsBackend>(boxes.get()),
            std::make_unique<KeychainCredentialStore>(QStringLiteral("QuorixE2E")), QStringLiteral("userToken"));
        platform.apiBase = base;
        platform.wsUrl = wsUrl;
        platform.cacheDir = profile.path();
        app = std::make_unique<AppModels>(std::move(platform));
        registry = &app->registry();
        // Starting on "/" gives the route checks their meaning: "/login" is reached only if the
        // app navigates there, and a route still at "/" means that no redirect happened.
        registry->get<Navigator>()->push(QStringLiteral("/"));
        // Waits until the stored token has been read, so that the caller's initializeApp() comes
        // after it.
        test::await(registry->get<ApiService>()->initializeToken());
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(keyring.start(true, &why), qPrintable(why));
        // Ports the server chose itself: a port probed free here could be taken by another
        // program before the server binds it.
        QVERIFY2(server.start({"--seed", "demo"}), qPrintable(server.output()));
        base = QUrl(server.baseUrl());
        wsUrl = QUrl(server.wsUrl());
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->init(zh.get());
    }

    void cleanupTestCase()
    {
        app.reset();
        boxes.reset();
        server.stop();
        keyring.stop();
    }

    void registerSignInRestartAndRevoke()
    {
        startClient();
        test::await(app->initializeApp());
        QCOMPARE(registry->get<Navigator>()->currentRoute(), QStringLiteral("/login"));

        // "139" plus the last eight digits of the millisecond clock, padded with zeros to keep
        // eleven digits: 1765000012345 leaves 12345 and gives 13900012345. A repeated number would
        // need runs a multiple of about 28 hours apart.
        const QString mobile =
            QStringLiteral("139%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000, 8, 10, QLatin1Char('0'));
        registry->get<Navigator>()->push(QStringLiteral("/register"));
        auto *reg = registry->get<RegisterPageModel>();
        // The names must match declared properties: for an unknown name setProperty() just adds a
        // dynamic property and returns false, and the form field would stay empty.
        reg->setProperty("userName", "端到端");
        reg->setProperty("mobile", mobile);
        reg->setProperty("password", "abcd1234");
        reg->checkMobile();
        // A running countdown is taken as the sign that the code was requested; only then is the
        // code filled in.
        QTRY_VERIFY_WITH_TIMEOUT(reg->time() > 0, 30000);
        reg->setProperty("validateCode", SmsCode);
        reg->registryFormValidate();
        // The route was "/register" until now, so arriving at "/login" shows that the registration
        // went through.
        QTRY_COMPARE_WITH_TIMEOUT(registry->get<Navigator>()->currentRoute(), QStringLiteral("/login"), 30000);

        auto *login = registry->get<LoginPageModel>();
        login->setProperty("mobile", mobile);
        login->setProperty("password", "abcd1234");
        login->loginFormValidate();
        QTRY_COMPARE_WITH_TIMEOUT(registry->get<Navigator>()->currentRoute(), QStringLiteral("/"), 30000);
        QCOMPARE(registry->get<UserInfoModel>()->user()->mobile, mobile);

        // Restart with the stored session: no sign-in screen, the user is loaded again.
        startClient();
        test::await(app->initializeApp());
        QCOMPARE(registry->get<Navigator>()->currentRoute(), QStringLiteral("/"));
        // Polled separately, because being on "/" does not show that the user has finished
        // loading.
        QTRY_VERIFY_WITH_TIMEOUT(registry->get<UserInfoModel>()->isLoaded(), 30000);
        QCOMPARE(registry->get<UserInfoModel>()->user()->userName, QStringLiteral("端到端"));

        // A token the server does not know any more.
        test::await(registry->get<StorageService>()->setItem("userToken", "revoked-token"));
        // The replaced token takes effect through the new client, which reads it from storage in
        // initializeToken().
        startClient();
        test::await(app->initializeApp());
        // Polled, unlike the first start without a token, because the refusal has to come back
        // from the server.
        QTRY_COMPARE_WITH_TIMEOUT(registry->get<Navigator>()->currentRoute(), QStringLiteral("/login"), 30000);
        QVERIFY(!registry->get<UserInfoModel>()->isLoaded());
    }
};

QTEST_GUILESS_MAIN(E2ESessionTest)
#include "tst_e2e_session.moc"
