// Sign-in and registration models against the scriptable backend: validation messages,
// one request per double press, the sign-in sequence, the code countdown on a hand-driven
// clock, and the registration clearing its form and opening "/login" after 2 s.
#include "Await.h"
#include "ManualClock.h"
#include "RecordingWindowHost.h"
#include "TestBackend.h"

#include "account/LoginPageModel.h"
#include "account/RegisterPageModel.h"
#include "account/UserInfoModel.h"
#include "app/AppModels.h"
#include "core/ModelRegistry.h"
#include "core/Navigator.h"
#include "core/ToastService.h"
#include "core/WindowHost.h"
#include "core/WindowUtils.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "mainwindow/HomePageModel.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "net/ApiService.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;
using quorix::test::TestBackend;

namespace {

using RecordingWindow = test::RecordingWindowHost;

// The user record used for sign-in and start-up replies. It is complete, with a null userDeviceId,
// so a test that needs an unreadable record takes one field out, as
// unreadableUserAbortsBeforeTheToken() does with "level".
QJsonObject userObject(int id = 42)
{
    return {{"balance", 12},
            {"id", id},
            {"mobile", "13800000001"},
            {"userName", "小明"},
            {"realName", "小明"},
            {"trcSdkAppId", 1400000000},
            {"userSign", "sig"},
            {"activeStatus", 1},
            {"delFlag", 0},
            {"level", 1},
            {"userDeviceId", QJsonValue::Null}};
}

} // namespace

// Drives the real models over a local backend. Qt Test runs initTestCase() once, then init() and
// cleanup() around each test function and each data row, so models, storage and backend are new
// every time. The clock, the translations and the window recorder are shared by the whole run.
// Requests travel in real time and need QTRY_ waits, while countdowns and pauses move only when a
// test advances the clock.
class SessionModelsTest : public QObject
{
    Q_OBJECT

private:
    // Installed as the global clock through a plain pointer. Members are destroyed in reverse
    // order, so standing first keeps it alive longer than the models.
    test::ManualClock clock;
    // LocalizationHelper is handed the bare pointer, so ownership stays here for the whole run.
    std::unique_ptr<S> zh;
    std::unique_ptr<TestBackend> backend;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<AppModels> app;
    // This pointer, navigator and storage are borrowed from app. They are valid from init() to
    // cleanup() and must not be used once app is reset.
    ModelRegistry *registry = nullptr;
    // Declared after app and so destroyed before it. That works because cleanup() has already
    // reset app by then.
    RecordingWindow window;
    Navigator *navigator = nullptr;
    StorageService *storage = nullptr;

private slots:
    void initTestCase()
    {
        // Must come before init() builds any models, so that their timing runs on the manual clock
        // from the start.
        Clock::setInstance(&clock);
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->init(zh.get());
    }

    void init()
    {
        // The clock is never set back between tests. It moves on a minute here, while no models
        // exist, so tests may rely only on time differences and not on absolute times.
        clock.advance(60'000);
        backend = std::make_unique<TestBackend>();
        // The backend has to be running before its URLs are copied into the platform below.
        QVERIFY(backend->start());
        // Replacing the pointer deletes the previous test's directory. The models that used it are
        // already gone, since cleanup() reset app.
        dir = std::make_unique<QTemporaryDir>();
        AppPlatform platform;
        // A new in-memory store for each test, so a token kept by one sign-in cannot leak into the
        // next test or into the real settings of the machine.
        platform.storage = std::make_unique<StorageService>(std::make_unique<MemorySettingsBackend>(), nullptr,
                                                            QStringLiteral("userToken"));
        platform.apiBase = backend->baseUrl();
        platform.wsUrl = backend->wsUrl();
        platform.cacheDir = dir->path();
        app = std::make_unique<AppModels>(std::move(platform));
        registry = &app->registry();
        navigator = app->navigator();
        storage = app->storage();
        app->window()->setHost(&window);
        // The recorder outlives the models, so sizes from earlier tests are dropped.
        // successfulSignIn() compares the complete list and would fail on a leftover entry.
        window.sizes.clear();
        // Every test starts on the sign-in screen. This entry counts in the depth of 2 that
        // successfulSignIn() expects.
        navigator->push(QStringLiteral("/login"));
    }

    void cleanup()
    {
        // The models go first, while the backend they talk to still exists.
        app.reset();
        backend.reset();
    }

    // The rows sit on both sides of each limit: 10 and 11 digits for the number, 7 and 8 as well
    // as 16 and 17 characters for the password. An empty error column means that the field is
    // accepted.
    void loginValidation_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("mobileError");
        QTest::addColumn<QString>("passwordError");
        const QString badMobile = QStringLiteral("请输入正确的手机号");
        const QString badPassword = QStringLiteral("请输入包含字母和数字的8-16位密码");
        QTest::newRow("10 digits") << "1380000000"
                                   << "abcd1234" << badMobile << "";
        QTest::newRow("11 digits") << "13800000000"
                                   << "abcd1234"
                                   << ""
                                   << "";
        QTest::newRow("7 characters") << "13800000000"
                                      << "abc1234"
                                      << "" << badPassword;
        QTest::newRow("8 characters") << "13800000000"
                                      << "abcd1234"
                                      << ""
                                      << "";
        QTest::newRow("16 characters") << "13800000000"
                                       << "abcdefgh12345678"
                                       << ""
                                       << "";
        QTest::newRow("17 characters") << "13800000000"
                                       << "abcdefgh123456789"
                                       << "" << badPassword;
        QTest::newRow("letters only") << "13800000000"
                                      << "abcdefgh"
                                      << ""
                                      << "";
        QTest::newRow("both empty") << ""
                                    << "" << badMobile << badPassword;
    }

    void loginValidation()
    {
        QFETCH(QString, mobile);
        QFETCH(QString, password);
        QFETCH(QString, mobileError);
        QFETCH(QString, passwordError);
        // The sign-in is refused on purpose: a valid row then sends its one request but goes no
        // further than the sign-in screen.
        backend->onJson("/corvale/sys/login", {{"code", 500}, {"message", "密码错误"}});
        auto *model = registry->get<LoginPageModel>();
        model->setProperty("mobile", mobile);
        model->setProperty("password", password);
        model->loginFormValidate();
        // Both messages are compared without waiting, so validation has to finish inside
        // loginFormValidate().
        QCOMPARE(model->mobileError(), mobileError);
        QCOMPARE(model->passwordError(), passwordError);
        // One bad field is enough to stop the request. "7 characters" has a good number but a
        // password error, so 0 requests are expected; "11 digits" has no error, so 1 is.
        const int expected = mobileError.isEmpty() && passwordError.isEmpty() ? 1 : 0;
        QTRY_COMPARE(backend->count("/corvale/sys/login"), expected);
        QTRY_VERIFY(!model->submitBtnLoad());
    }

    void doublePressSendsOneRequest()
    {
        backend->onJson("/corvale/sys/login", {{"code", 500}, {"message", "密码错误"}});
        // Holding the reply keeps the first request open, so the second press is certain to fall
        // while it is under way.
        backend->hold("/corvale/sys/login");
        auto *model = registry->get<LoginPageModel>();
        model->setProperty("mobile", "13800000000");
        model->setProperty("password", "abcd1234");
        model->loginFormValidate();
        QVERIFY(model->submitBtnLoad());
        model->loginFormValidate();
        // The request reaches the backend through the event loop, so wait until it is held;
        // otherwise release() could come before there is anything to let go.
        QTRY_COMPARE(backend->heldCount(), 1);
        backend->release("/corvale/sys/login");
        QTRY_VERIFY(!model->submitBtnLoad());
        QCOMPARE(backend->count("/corvale/sys/login"), 1);
        QCOMPARE(registry->get<ToastService>()->text(), QStringLiteral("密码错误"));
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/login"));
    }

    // A sign-in reply that cannot be read (not JSON, no token, a user record of wrong types)
    // says so in the window; nothing is kept and the sign-in screen stays.
    void unreadableSignInReplyIsTold_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("<html>oops</html>");
        QTest::newRow("no token") << QByteArray(R"({"code":200,"data":{"userInfo":{"id":42}}})");
        QTest::newRow("user record of wrong types")
            << QByteArray(R"({"code":200,"data":{"token":"tok-x","userInfo":{"id":"forty-two"}}})");
    }

    void unreadableSignInReplyIsTold()
    {
        QFETCH(QByteArray, body);
        // The HTTP status is 200 and the type is JSON in each row, so the failure can come only
        // from the body itself.
        backend->on("/corvale/sys/login", {200, body, QByteArray("application/json")});
        auto *model = registry->get<LoginPageModel>();
        model->setProperty("mobile", "13800000001");
        model->setProperty("password", "abcd1234");
        model->loginFormValidate();
        QTRY_VERIFY(!model->submitBtnLoad());
        QCOMPARE(registry->get<ToastService>()->text(), QStringLiteral("登录失败：服务器的回复无法读取"));
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/login"));
        // The row with wrong types does carry a token, "tok-x". An empty store here means that the
        // user record is read before the token is kept.
        QVERIFY(!test::await(storage->getItem(StorageService::TokenKey)));
    }

    void successfulSignIn()
    {
        backend->onJson("/corvale/sys/login",
                        {{"code", 200}, {"data", QJsonObject{{"token", "tok-9"}, {"userInfo", userObject(42)}}}});
        // What a previous session left in the main window: sign-in resets the menu and the
        // open chat, nothing else.
        auto *layout = registry->get<MainLayoutPageModel>();
        layout->updateMenuKey("contacts");
        layout->updateChatTitle("old chat");
        layout->updateSearchFriends(true);
        auto *model = registry->get<LoginPageModel>();
        model->setProperty("mobile", "13800000001");
        model->setProperty("password", "abcd1234");
        model->loginFormValidate();
        QTRY_COMPARE(navigator->currentRoute(), QStringLiteral("/"));
        // Compared without waiting: the reset has to be done by the time "/" is the current route.
        QCOMPARE(layout->menuKey(), QStringLiteral("msg"));
        QCOMPARE(layout->chatTitle(), QString());
        QVERIFY(layout->searchFriends());
        QTRY_VERIFY(!model->submitBtnLoad());

        const auto sent = backend->requests("/corvale/sys/login").first().json();
        // The whole object is compared, so an extra field fails as well as a missing one. The
        // parentheses around QJsonObject are needed because the macro would otherwise split its
        // arguments at the commas inside the braces.
        QCOMPARE(
            sent,
            (QJsonObject{
                {"mobile", "13800000001"}, {"password", "abcd1234"}, {"userDeviceId", ""}, {"byBearToken", false}}));
        QCOMPARE(test::await(storage->getItem("userToken")), std::optional<QString>("tok-9"));
        // Polled, unlike the token above, so the id may be written after the route has changed.
        // The number 42 is stored as text.
        QTRY_COMPARE(test::await(storage->getItem("userId")), std::optional<QString>("42"));
        QCOMPARE(registry->get<ApiService>()->token(), std::optional<QString>("tok-9"));
        QCOMPARE(registry->get<UserInfoModel>()->user()->userName, QStringLiteral("小明"));
        // Exactly one resize is allowed; a second one, even to the same size, would fail.
        QCOMPARE(window.sizes, QList<QSize>{QSize(1250, 900)});
        QCOMPARE(registry->get<ToastService>()->text(), QStringLiteral("登录成功"));
        QCOMPARE(navigator->depth(), 2); // "/" opened on top of the sign-in screen
    }

    // A user record without its level: the sign-in fails before the token is kept.
    void unreadableUserAbortsBeforeTheToken()
    {
        QJsonObject bad = userObject();
        bad.remove("level");
        backend->onJson("/corvale/sys/login",
                        {{"code", 0}, {"data", QJsonObject{{"token", "tok-1"}, {"userInfo", bad}}}});
        auto *model = registry->get<LoginPageModel>();
        model->setProperty("mobile", "13800000001");
        model->setProperty("password", "abcd1234");
        model->loginFormValidate();
        // Both conditions are needed: an idle button alone would also describe the state before
        // any request was sent.
        QTRY_VERIFY(backend->count("/corvale/sys/login") == 1 && !model->submitBtnLoad());
        QCOMPARE(test::await(storage->getItem("userToken")), std::nullopt);
        QCOMPARE(registry->get<ToastService>()->text(), QStringLiteral("登录失败：服务器的回复无法读取"));
        QVERIFY(!registry->get<UserInfoModel>()->isLoaded());
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/login"));
    }

    void codeValidation_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::newRow("5") << "12345" << false;
        QTest::newRow("6") << "123456" << true;
        QTest::newRow("7") << "1234567" << false;
    }

    void codeValidation()
    {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        auto *model = registry->get<RegisterPageModel>();
        // The same message stands for every wrong length, not only for an empty code: "12345" and
        // "1234567" both get it, and "123456" gets an empty string.
        QCOMPARE(model->validateCodeValidator(code), valid ? QString() : QStringLiteral("验证码不能为空"));
        QCOMPARE(model->userNameValidator(""), QStringLiteral("请输入您的昵称"));
    }

    void countdown()
    {
        backend->onJson("/corvale/sys/checkMobile", {{"code", 0}});
        backend->onJson("/corvale/sys/senMobileSMS", {{"code", 0}, {"message", "验证码已发送"}});
        auto *model = registry->get<RegisterPageModel>();

        model->setProperty("mobile", "1380000000"); // 10 characters: nothing is sent
        model->checkMobile();
        QVERIFY(!model->isSendSMS());

        model->setProperty("mobile", "13800000000");
        model->checkMobile();
        QVERIFY(model->isSendSMS()); // checking
        // The two requests take real time, but the manual clock stands still, so the count is seen
        // at exactly 60 however slow the replies are.
        QTRY_COMPARE(model->time(), 60);
        QCOMPARE(registry->get<ToastService>()->text(), QStringLiteral("验证码已发送"));

        model->checkMobile(); // a tap while counting does nothing
        clock.advance(1000);
        QCOMPARE(model->time(), 59);
        // One advance has to run all the ticks inside it: 59 less 58 leaves 1.
        clock.advance(58'000);
        QCOMPARE(model->time(), 1);
        QVERIFY(model->isSendSMS());
        clock.advance(1000);
        QCOMPARE(model->time(), 0);
        QVERIFY(model->isSendSMS());
        // Reaching 0 does not free the button; one more tick does. From 60 that makes 61 seconds
        // in all before another code can be asked for.
        clock.advance(1000);
        QVERIFY(!model->isSendSMS());
        QCOMPARE(backend->count("/corvale/sys/checkMobile"), 1);
        QCOMPARE(backend->count("/corvale/sys/senMobileSMS"), 1);
    }

    void refusedCheckReturnsToIdle()
    {
        backend->onJson("/corvale/sys/checkMobile", {{"code", 500}, {"message", "手机号已注册"}});
        auto *model = registry->get<RegisterPageModel>();
        model->setProperty("mobile", "13800000000");
        model->checkMobile();
        QTRY_VERIFY(!model->isSendSMS());
        QCOMPARE(registry->get<ToastService>()->text(), QStringLiteral("手机号已注册"));
        QCOMPARE(backend->count("/corvale/sys/senMobileSMS"), 0);
    }

    void registrationClearsFormThenOpensLogin()
    {
        backend->onJson("/corvale/sys/register", {{"code", 200}});
        navigator->push(QStringLiteral("/register"));
        auto *model = registry->get<RegisterPageModel>();
        model->setProperty("userName", "小红");
        model->setProperty("mobile", "13800000002");
        model->setProperty("password", "abcd1234");
        model->setProperty("validateCode", "123456");
        model->registryFormValidate();
        QTRY_VERIFY(backend->count("/corvale/sys/register") == 1 && !model->submitBtnLoad());
        // The form has no field for realName; it is sent as a copy of userName.
        QCOMPARE(backend->requests("/corvale/sys/register").first().json(), (QJsonObject{{"userName", "小红"},
                                                                                         {"realName", "小红"},
                                                                                         {"mobile", "13800000002"},
                                                                                         {"password", "abcd1234"},
                                                                                         {"validateCode", "123456"},
                                                                                         {"userDeviceId", ""}}));
        QCOMPARE(registry->get<ToastService>()->text(), QStringLiteral("注册成功"));

        // One millisecond short of the 2000 ms delay, the form and the route must be untouched.
        // The single millisecond after it triggers both the clearing and the move to "/login".
        clock.advance(1999);
        QCOMPARE(model->property("userName").toString(), QStringLiteral("小红"));
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/register"));
        clock.advance(1);
        QCOMPARE(model->property("userName").toString(), QString());
        QCOMPARE(model->property("validateCode").toString(), QString());
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/login"));
    }

    // A start-up whose user record cannot be had yet (no answer, an error, a record that cannot
    // be read) asks again with growing pauses, then connects once it has it.
    void startUpRetriesTheUserRecord_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("bad gateway") << 502 << QByteArray("<html>bad gateway</html>") << QByteArray("text/html");
        QTest::newRow("server error code")
            << 200 << QByteArray(R"({"code":500,"message":"busy"})") << QByteArray("application/json");
        QTest::newRow("record of wrong types")
            << 200 << QByteArray(R"({"code":200,"data":{"id":"forty-two","userName":7}})")
            << QByteArray("application/json");
    }

    void startUpRetriesTheUserRecord()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        navigator->replace(QStringLiteral("/")); // a start with a stored session
        // The token is stored before initializeToken() runs, so that there is one to find.
        test::await(storage->setItem(StorageService::TokenKey, QStringLiteral("tok-5")));
        test::await(app->api()->initializeToken());
        const QString path = QStringLiteral("/corvale/imUser/getUserAccountInfo");
        backend->on(path, {status, body, type});
        // Not awaited here: the retries wait on the manual clock, which only the lines below move,
        // so waiting for the end at this point would never return.
        auto starting = app->initializeApp();
        QTRY_COMPARE(backend->count(path), 1);
        QTest::qWait(200); // the answer is read and the pause begins
        // The pause must already have begun, or this advance would not count towards it. The first
        // pause is 1999 + 1 = 2000 ms, and the second, 3999 + 1 = 4000 ms, is twice as long.
        clock.advance(1999);
        // Real time for a request sent too early to arrive and be counted.
        QTest::qWait(50);
        QCOMPARE(backend->count(path), 1);
        clock.advance(1);
        QTRY_COMPARE(backend->count(path), 2);
        backend->onJson(path, {{"code", 200}, {"data", userObject(42)}});
        QTest::qWait(200);
        clock.advance(3999);
        QTest::qWait(50);
        QCOMPARE(backend->count(path), 2);
        clock.advance(1);
        QTRY_VERIFY(registry->get<UserInfoModel>()->isLoaded());
        QTRY_VERIFY(!backend->wsConnections().isEmpty()); // the session steps ran
    }

    void registryReleasesPageModels()
    {
        navigator->push(QStringLiteral("/register"));
        // A QPointer turns null when its object is deleted, which is how the release is observed
        // further down.
        QPointer<RegisterPageModel> first = registry->get<RegisterPageModel>();
        QCOMPARE(registry->get<RegisterPageModel>(), first.data()); // built once
        QSignalSpy released(registry, &ModelRegistry::released);
        first->setProperty("userName", "x");
        navigator->back();
        // The release is announced within back(), but the deletion follows later through the event
        // loop. That is why the cleared name can still be read from the old model before the wait
        // for null.
        QCOMPARE(released.size(), 1);
        QCOMPARE(first->property("userName").toString(), QString()); // onClose ran
        QTRY_VERIFY(first.isNull());
        // After a release, the next get() builds the model anew.
        QVERIFY(registry->get<RegisterPageModel>() != nullptr);
        // Permanent entries are never released.
        QVERIFY(registry->peek<UserInfoModel>() != nullptr);
    }
};

// Runs with a QCoreApplication only, so the test needs no display, and nothing it builds may
// depend on a GUI application.
QTEST_GUILESS_MAIN(SessionModelsTest)
#include "tst_sessionmodels.moc"
