// ApiService against the scriptable backend on loopback: the typed reply, the headers sent,
// undecodable replies, network failures and the 401 reaction (also with several requests
// failing at once). What the application does when the session ends is tested with the
// composition root (tests/app).
#include "Await.h"
#include "ManualClock.h"
#include "TestBackend.h"

#include "core/ToastService.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiError.h"
#include "net/ApiService.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace quorix;
using quorix::test::TestBackend;

// Each case runs an ApiService against a TestBackend of its own. init() starts the backend and
// wires storage, toast and api together; the case then scripts an answer for a path, sends a
// request and checks the returned ApiReply, the request the backend recorded and the signals
// caught by spies. The clock and the loaded texts are set up once and shared by all cases.
// Scripted answers, hold() and spies have to be in place before the request goes out, or the case
// misses what it checks.
class ApiServiceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestBackend> backend;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<ToastService> toast;
    // Gets raw pointers to storage and toast. Being declared after them, it is destroyed before
    // them.
    std::unique_ptr<ApiService> api;
    std::unique_ptr<S> zh;
    test::ManualClock clock;

    // Waits for the whole exchange; an ApiError raised by the request comes out of this call,
    // which the try blocks below rely on. Cases that need a request still in flight call
    // api->post() directly and keep the task.
    ApiReply post(const QString &path, const QJsonObject &body = {}) { return test::await(api->post(path, body)); }

private slots:
    void initTestCase()
    {
        // load() returns a raw pointer and reset() takes ownership of it. The helper is given only
        // the bare pointer, so the object has to stay alive for the whole run.
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->init(zh.get());
        // Installed before init() builds the first ToastService, so toast timing follows this
        // clock and not the real duration of a request.
        Clock::setInstance(&clock);
    }

    void init()
    {
        backend = std::make_unique<TestBackend>();
        QVERIFY(backend->start());
        storage = std::make_unique<StorageService>(std::make_unique<MemorySettingsBackend>(), nullptr,
                                                   QStringLiteral("userToken"));
        toast = std::make_unique<ToastService>(nullptr);
        api = std::make_unique<ApiService>(storage.get(), toast.get());
        api->setBaseUrl(backend->baseUrl());
        clock.advance(60'000); // every case starts outside the previous toast's window
    }

    void cleanup()
    {
        // api goes first because it still points to storage and toast, which the next init()
        // replaces, and so that it is gone before the server it talks to.
        api.reset();
        backend.reset();
    }

    // Only a numeric code of 200 or 0 counts as success. A missing data member is expected as a
    // null value and a missing message as empty text.
    void envelope_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QString>("message");

        QTest::newRow("code 200") << 200 << QByteArray(R"({"code":200,"data":{"id":7},"message":"ok"})") << true
                                  << QJsonValue(QJsonObject{{"id", 7}}) << "ok";
        QTest::newRow("code 0") << 200 << QByteArray(R"({"code":0,"data":[1,2]})") << true
                                << QJsonValue(QJsonArray{1, 2}) << "";
        // The text "200" is not converted to a number, so the reply is refused, yet its data and
        // message are still passed on.
        QTest::newRow("code as text") << 200 << QByteArray(R"({"code":"200","data":1,"message":"m"})") << false
                                      << QJsonValue(1) << "m";
        QTest::newRow("other code") << 200 << QByteArray(R"({"code":500,"message":"账号已存在"})") << false
                                    << QJsonValue() << QStringLiteral("账号已存在");
        // Unlike code, message is converted: the number 42 arrives as the text "42".
        QTest::newRow("number as message")
            << 200 << QByteArray(R"({"code":500,"message":42})") << false << QJsonValue() << "42";
        QTest::newRow("members missing") << 200 << QByteArray("{}") << false << QJsonValue() << "";
        // The envelope alone decides: HTTP status 500 with code 0 is still a success.
        QTest::newRow("status ignored") << 500 << QByteArray(R"({"code":0,"data":"x"})") << true << QJsonValue("x")
                                        << "";
        // An explicit null gives the same data as a missing member; the code still makes it a
        // success.
        QTest::newRow("null data") << 200 << QByteArray(R"({"code":200,"data":null})") << true << QJsonValue() << "";
        // The three leading bytes are the UTF-8 byte order mark, which has to be skipped before
        // parsing. The data bytes after it are the UTF-8 form of the expected character.
        QTest::newRow("byte order mark") << 200 << QByteArray("\xef\xbb\xbf{\"code\":0,\"data\":\"\xe4\xb8\xad\"}")
                                         << true << QJsonValue(QStringLiteral("中")) << "";
    }

    void envelope()
    {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        QFETCH(bool, result);
        QFETCH(QJsonValue, data);
        QFETCH(QString, message);
        backend->on("/corvale/x", {httpStatus, body});
        QSignalSpy expired(api.get(), &ApiService::sessionExpired);

        const ApiReply reply = post("/corvale/x");
        QCOMPARE(reply.ok, result);
        QCOMPARE(reply.data, data);
        QCOMPARE(reply.message, message);
        // No row carries code 401, so even a refused reply must leave the session alone.
        QCOMPARE(expired.size(), 0);

        // A refusal shows its message as an error toast; an accepted reply shows nothing.
        QSignalSpy shown(toast.get(), &ToastService::shown);
        // checkReply() returns the ok flag and does the showing, so the spy is created just before
        // it. A refusal with an empty message, as in the "members missing" row, still counts as
        // one toast.
        QCOMPARE(checkReply(reply, toast.get()), result);
        QCOMPARE(shown.size(), result ? 0 : 1);
        if (!result)
            QCOMPARE(shown.first().at(2).value<ToastService::Kind>(), ToastService::Error);
    }

    // An invalid QVariant stands for "no token", since a column cannot be left out of a row;
    // headersAndBody() turns it into std::nullopt.
    void headersAndBody_data()
    {
        QTest::addColumn<QVariant>("token");
        QTest::addColumn<QByteArray>("sentToken");
        QTest::newRow("token") << QVariant("tok-123") << QByteArray("tok-123");
        QTest::newRow("no token") << QVariant() << QByteArray("");
    }

    void headersAndBody()
    {
        QFETCH(QVariant, token);
        QFETCH(QByteArray, sentToken);
        api->setToken(token.isValid() ? std::optional<QString>(token.toString()) : std::nullopt);
        backend->onJson("/corvale/sys/login", {{"code", 0}});

        const QJsonObject body{{"mobile", "13800000000"}, {"byBearToken", false}};
        post("/corvale/sys/login", body);

        // A failed QCOMPARE returns from the case, so first() below is never called on an empty
        // list.
        QCOMPARE(backend->count("/corvale/sys/login"), 1);
        const auto request = backend->requests("/corvale/sys/login").first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("TOKEN_IM"), sentToken);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(request.json(), (QJsonObject{{"mobile", "13800000000"}, {"byBearToken", false}}));
    }

    // The parameter is given as the number 42 and has to reach the server as the query text "42",
    // with the token header sent just as for a POST.
    void getSendsQueryAndNoBody()
    {
        api->setToken(QStringLiteral("t"));
        backend->onJson("/corvale/notice/details", {{"code", 200}, {"data", "html"}});
        const ApiReply reply = test::await(api->get("/corvale/notice/details", {{"id", 42}}));
        QVERIFY(reply.ok);
        const auto request = backend->requests("/corvale/notice/details").first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.query.queryItemValue("id"), QStringLiteral("42"));
        QVERIFY(request.body.isEmpty());
        QCOMPARE(request.header("TOKEN_IM"), QByteArray("t"));
    }

    // The base ends in a slash and the path starts with one; the request must still arrive at
    // /corvale/a, not at a path with a doubled slash.
    void baseWithTrailingSlash()
    {
        api->setBaseUrl(QUrl(backend->baseUrl().toString() + "/"));
        backend->onJson("/corvale/a", {{"code", 0}});
        post("/corvale/a");
        QCOMPARE(backend->count("/corvale/a"), 1);
    }

    // Each row must fail as a whole instead of giving a partly filled reply. The JSON array is
    // valid JSON, but it is not the object an envelope needs.
    void undecodableReply_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("html error page") << 502 << QByteArray("text/html")
                                         << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>");
        QTest::newRow("json array") << 200 << QByteArray("application/json") << QByteArray("[1,2]");
        QTest::newRow("empty body") << 200 << QByteArray("application/json") << QByteArray();
        QTest::newRow("not utf-8") << 200 << QByteArray("application/json") << QByteArray("{\"message\":\"\xff\xfe\"}");
        // UTF-8 in form only: each would decode to some text if it were let through.
        QTest::newRow("overlong utf-8") << 200 << QByteArray("application/json")
                                        << QByteArray("{\"message\":\"\xc0\xaf\"}");
        // Encodes U+D800, a surrogate code point, which UTF-8 does not allow.
        QTest::newRow("utf-8 surrogate") << 200 << QByteArray("application/json")
                                         << QByteArray("{\"message\":\"\xed\xa0\x80\"}");
        // Would decode to U+110000, one past the last Unicode code point, U+10FFFF.
        QTest::newRow("utf-8 beyond unicode")
            << 200 << QByteArray("application/json") << QByteArray("{\"message\":\"\xf4\x90\x80\x80\"}");
        // A three-byte character with its last byte missing; the closing quote stands where that
        // byte should be.
        QTest::newRow("utf-8 cut short") << 200 << QByteArray("application/json")
                                         << QByteArray("{\"message\":\"\xe4\xb8\"}");
        // The bad byte sits in a member name while code is a valid 0, so checking only the values
        // would let the reply through as a success.
        QTest::newRow("not utf-8 in a name")
            << 200 << QByteArray("application/json") << QByteArray("{\"code\":0,\"da\xfft\":1}");
        // The object is complete before the bad byte, so the check has to cover the whole body and
        // not stop at the closing brace.
        QTest::newRow("not utf-8 after the object")
            << 200 << QByteArray("application/json") << QByteArray("{\"code\":0}\xff");
    }

    void undecodableReply()
    {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        backend->on("/corvale/x", {httpStatus, body, contentType});
        try {
            post("/corvale/x");
            QFAIL("expected an error");
        } catch (const ApiError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("解析错误: ")), qPrintable(e.message()));
        }
        // The error is left to the caller: unlike a timeout, an undecodable reply shows no toast.
        QCOMPARE(toast->isVisible(), false);
    }

    void networkErrorThrows()
    {
        // The address has to be read before the reset, because it contains the port of this
        // backend.
        const QUrl dead = backend->baseUrl();
        backend.reset(); // nothing listens on that port any more
        api->setBaseUrl(dead);
        try {
            post("/corvale/x");
            QFAIL("expected an error");
        } catch (const ApiError &e) {
            // The decoding prefix must be absent, so that a failed connection can be told from an
            // unreadable reply.
            QVERIFY2(!e.message().startsWith(QStringLiteral("解析错误")), qPrintable(e.message()));
        }
    }

    // The token is put both in storage and in api, since the 401 has to clear the stored copy too.
    // The user sees the localized expiry text, while the caller still receives the server's own
    // message in the reply.
    void unauthorizedEndsSession()
    {
        test::await(storage->setItem(StorageService::TokenKey, "old-token"));
        api->setToken(QStringLiteral("old-token"));
        backend->onJson("/corvale/imUser/getUserAccountInfo", {{"code", 401}, {"message", "token expired"}});
        QSignalSpy shown(toast.get(), &ToastService::shown);
        QSignalSpy expired(api.get(), &ApiService::sessionExpired);

        const ApiReply reply = post("/corvale/imUser/getUserAccountInfo");

        QCOMPARE(reply.ok, false);
        QCOMPARE(reply.message, QStringLiteral("token expired"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().at(1).toString(), QStringLiteral("登录过期，请重新登录"));
        QCOMPARE(shown.first().at(2).value<ToastService::Kind>(), ToastService::Error);
        QCOMPARE(expired.size(), 1);
        // Polled because the stored token may be removed only after the reply has reached the
        // caller.
        QTRY_VERIFY(!test::await(storage->getItem(StorageService::TokenKey)).has_value());
    }

    void unauthorizedConcurrent()
    {
        backend->onJson("/corvale/a", {{"code", 401}});
        backend->hold("/corvale/a");
        QSignalSpy shown(toast.get(), &ToastService::shown);
        QSignalSpy expired(api.get(), &ApiService::sessionExpired);

        auto t1 = api->post("/corvale/a", {});
        auto t2 = api->post("/corvale/a", {});
        auto t3 = api->post("/corvale/a", {});
        // Waits until all three requests are at the server. Released earlier, the first 401 could
        // be handled before the others were sent, and nothing would be concurrent.
        QTRY_COMPARE_WITH_TIMEOUT(backend->heldCount(), 3, 20000);
        backend->release("/corvale/a");

        for (auto *task : {&t1, &t2, &t3})
            QCOMPARE(test::await(std::move(*task)).ok, false);
        // sessionExpired is emitted for each of the three failures, but the user sees one toast.
        // Listeners must therefore cope with repeated signals.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(expired.size(), 3);
    }

    // A request that never gets an answer ends in the error toast and an error, not a wait.
    void hungRequestTimesOut()
    {
        // Set before the request is sent. The held answer is never released, so only this timeout
        // can end the wait.
        api->setRequestTimeout(300);
        backend->onJson("/corvale/a", {{"code", 0}});
        backend->hold("/corvale/a");
        QSignalSpy shown(toast.get(), &ToastService::shown);
        try {
            post("/corvale/a");
            QFAIL("expected an error");
        } catch (const ApiError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("timed out")), qPrintable(e.message()));
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().at(1).toString(), QStringLiteral("网络请求超时，请稍后再试"));
        QCOMPARE(shown.first().at(2).value<ToastService::Kind>(), ToastService::Error);
    }

    // A late 401 for the token of a session that was replaced ends nothing.
    void unauthorizedForAnEarlierTokenIsIgnored()
    {
        api->setToken(QStringLiteral("old-token"));
        backend->onJson("/corvale/a", {{"code", 401}});
        backend->hold("/corvale/a");
        QSignalSpy expired(api.get(), &ApiService::sessionExpired);
        auto pending = api->post("/corvale/a", {});
        // The request must have reached the server with the old token before the token changes;
        // otherwise it could go out with the new one and the 401 would be genuine.
        QTRY_COMPARE_WITH_TIMEOUT(backend->heldCount(), 1, 20000);
        api->setToken(QStringLiteral("new-token")); // signed in again meanwhile
        backend->release("/corvale/a");
        QCOMPARE(test::await(std::move(pending)).ok, false);
        QCOMPARE(expired.size(), 0);
        QCOMPARE(toast->isVisible(), false);
    }

    void unauthorizedBeforeLocalization()
    {
        // The expiry text cannot be looked up yet: the reaction stops there (and logs it),
        // the caller still gets its envelope.
        LocalizationHelper::instance()->reset();
        // Runs even when a QCOMPARE returns early, so the cases that follow find the texts loaded
        // again.
        auto restore = qScopeGuard([this] { LocalizationHelper::instance()->init(zh.get()); });
        backend->onJson("/corvale/a", {{"code", 401}});
        QSignalSpy shown(toast.get(), &ToastService::shown);
        const ApiReply reply = post("/corvale/a");
        QCOMPARE(reply.ok, false);
        QCOMPARE(shown.size(), 0);
    }
};

// Runs the cases under a QCoreApplication: the network code needs an event loop but no display.
QTEST_GUILESS_MAIN(ApiServiceTest)
#include "tst_apiservice.moc"
