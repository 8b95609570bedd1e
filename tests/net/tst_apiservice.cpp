// ApiService against the scriptable backend on loopback: the envelope, the headers sent,
// undecodable replies, network failures and the 401 reaction (also with several requests
// failing at once).
#include "Await.h"
#include "TestBackend.h"
#include "ManualClock.h"

#include "core/Navigator.h"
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

class ApiServiceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestBackend> backend;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<ToastService> toast;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<S> zh;
    test::ManualClock clock;

    QVariantMap post(const QString &path, const QVariantMap &body = {})
    {
        return test::await(api->post(path, body));
    }

private slots:
    void initTestCase()
    {
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->init(zh.get());
        Clock::setInstance(&clock);
    }

    void init()
    {
        backend = std::make_unique<TestBackend>();
        QVERIFY(backend->start());
        storage = std::make_unique<StorageService>(std::make_unique<MemorySettingsBackend>(), nullptr,
                                                   QStringLiteral("userToken"));
        toast = std::make_unique<ToastService>(nullptr);
        navigator = std::make_unique<Navigator>();
        navigator->push(QStringLiteral("/"));
        api = std::make_unique<ApiService>(storage.get(), toast.get(), navigator.get());
        api->setBaseUrl(backend->baseUrl());
        clock.advance(60'000); // every case starts outside the previous toast's window
    }

    void cleanup()
    {
        api.reset();
        backend.reset();
    }

    void envelope_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<QVariant>("message");

        QTest::newRow("code 200") << 200 << QByteArray(R"({"code":200,"data":{"id":7},"message":"ok"})") << true
                                  << QVariant(QVariantMap{{"id", 7}}) << QVariant("ok");
        QTest::newRow("code 0") << 200 << QByteArray(R"({"code":0,"data":[1,2]})") << true
                                << QVariant(QVariantList{1, 2}) << QVariant();
        QTest::newRow("code as text") << 200 << QByteArray(R"({"code":"200","data":1,"message":"m"})") << false
                                      << QVariant(1) << QVariant("m");
        QTest::newRow("other code") << 200 << QByteArray(R"({"code":500,"message":"账号已存在"})") << false
                                    << QVariant() << QVariant(QStringLiteral("账号已存在"));
        QTest::newRow("members missing") << 200 << QByteArray("{}") << false << QVariant() << QVariant();
        QTest::newRow("status ignored") << 500 << QByteArray(R"({"code":0,"data":"x"})") << true << QVariant("x")
                                        << QVariant();
        QTest::newRow("null data") << 200 << QByteArray(R"({"code":200,"data":null})") << true
                                   << QVariant::fromValue(nullptr) << QVariant();
    }

    void envelope()
    {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        QFETCH(bool, result);
        QFETCH(QVariant, data);
        QFETCH(QVariant, message);
        backend->on("/corvale/x", {httpStatus, body});

        const QVariantMap envelope = post("/corvale/x");
        QCOMPARE(envelope.keys(), (QStringList{"data", "message", "result"}));
        QCOMPARE(envelope.value("result").toBool(), result);
        QCOMPARE(envelope.value("data"), data);
        QCOMPARE(envelope.value("message"), message);
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/"));
    }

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

        post("/corvale/sys/login", {{"mobile", "13800000000"}, {"byBearToken", false}});

        QCOMPARE(backend->count("/corvale/sys/login"), 1);
        const auto request = backend->requests("/corvale/sys/login").first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("TOKEN_IM"), sentToken);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.json(), (QJsonObject{{"mobile", "13800000000"}, {"byBearToken", false}}));
    }

    void getSendsQueryAndNoBody()
    {
        api->setToken(QStringLiteral("t"));
        backend->onJson("/corvale/notice/details", {{"code", 200}, {"data", "html"}});
        const QVariantMap envelope = test::await(api->get("/corvale/notice/details", {{"id", 42}}));
        QVERIFY(envelope.value("result").toBool());
        const auto request = backend->requests("/corvale/notice/details").first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.query.queryItemValue("id"), QStringLiteral("42"));
        QVERIFY(request.body.isEmpty());
        QCOMPARE(request.header("TOKEN_IM"), QByteArray("t"));
    }

    void baseWithTrailingSlash()
    {
        api->setBaseUrl(QUrl(backend->baseUrl().toString() + "/"));
        backend->onJson("/corvale/a", {{"code", 0}});
        post("/corvale/a");
        QCOMPARE(backend->count("/corvale/a"), 1);
    }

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
        QCOMPARE(toast->isVisible(), false);
    }

    void networkErrorThrows()
    {
        const QUrl dead = backend->baseUrl();
        backend.reset(); // nothing listens on that port any more
        api->setBaseUrl(dead);
        try {
            post("/corvale/x");
            QFAIL("expected an error");
        } catch (const ApiError &e) {
            QVERIFY2(!e.message().startsWith(QStringLiteral("解析错误")), qPrintable(e.message()));
        }
    }

    void unauthorizedEndsSession()
    {
        test::await(storage->setItem(StorageService::TokenKey, "old-token"));
        api->setToken(QStringLiteral("old-token"));
        backend->onJson("/corvale/imUser/getUserAccountInfo", {{"code", 401}, {"message", "token expired"}});
        QSignalSpy shown(toast.get(), &ToastService::shown);
        QSignalSpy expired(api.get(), &ApiService::sessionExpired);

        const QVariantMap envelope = post("/corvale/imUser/getUserAccountInfo");

        QCOMPARE(envelope.value("result").toBool(), false);
        QCOMPARE(envelope.value("message").toString(), QStringLiteral("token expired"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().at(1).toString(), QStringLiteral("登录过期，请重新登录"));
        QCOMPARE(shown.first().at(2).toString(), QStringLiteral("err"));
        QCOMPARE(expired.size(), 1);
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/login"));
        QCOMPARE(navigator->depth(), 2); // opened on top, "/" stays below
        QTRY_VERIFY(!test::await(storage->getItem(StorageService::TokenKey)).has_value());
    }

    void unauthorizedConcurrent()
    {
        backend->onJson("/corvale/a", {{"code", 401}});
        backend->hold("/corvale/a");
        QSignalSpy shown(toast.get(), &ToastService::shown);

        auto t1 = api->post("/corvale/a", {});
        auto t2 = api->post("/corvale/a", {});
        auto t3 = api->post("/corvale/a", {});
        QTRY_COMPARE_WITH_TIMEOUT(backend->heldCount(), 3, 20000);
        backend->release("/corvale/a");

        for (auto *task : {&t1, &t2, &t3})
            QCOMPARE(test::await(std::move(*task)).value("result").toBool(), false);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(navigator->depth(), 2);
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/login"));
    }

    void unauthorizedOnLoginRoute_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("plain") << "/login";
        QTest::newRow("with query") << "/login?reason=expired";
    }

    void unauthorizedOnLoginRoute()
    {
        QFETCH(QString, route);
        navigator->push(route);
        backend->onJson("/corvale/a", {{"code", 401}});
        post("/corvale/a");
        QCOMPARE(navigator->depth(), 2);
        QCOMPARE(navigator->currentRoute(), route);
    }

    void unauthorizedBeforeLocalization()
    {
        // The expiry text cannot be looked up yet: the reaction stops there (and logs it),
        // the caller still gets its envelope.
        LocalizationHelper::instance()->reset();
        auto restore = qScopeGuard([this] { LocalizationHelper::instance()->init(zh.get()); });
        backend->onJson("/corvale/a", {{"code", 401}});
        QSignalSpy shown(toast.get(), &ToastService::shown);
        const QVariantMap envelope = post("/corvale/a");
        QCOMPARE(envelope.value("result").toBool(), false);
        QCOMPARE(shown.size(), 0);
    }
};

QTEST_GUILESS_MAIN(ApiServiceTest)
#include "tst_apiservice.moc"
