// The real window and screens loaded offscreen against the scriptable backend: validation
// messages under the inputs, one request for a double press, the digits-only filter, the
// send-code control counting down on a hand-driven clock, and registration ending on "/login".
#include "AccessibleText.h"
#include "ManualClock.h"
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "TestBackend.h"

#include "TestApp.h"
#include "account/LoginPageModel.h"
#include "core/ModelRegistry.h"
#include "core/Navigator.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"
#include "platform/PasswordAccessibility.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "QmlModules.h"

using namespace quorix;
using quorix::test::TestBackend;

// Each case gets a fresh backend, app models and QML window in init(), opened on the sign-in page,
// and cleanup() takes them down again. A case sets the backend's answers first, then drives the
// screen through click() and type(), and reads the result from the labels with textOf() and from
// the backend with count(). The clock, the translations and the directory are shared by the whole
// run. Time on the screens moves only when a case advances the clock, while network answers are
// waited for with the QTRY macros.
class AccountScreensTest : public QObject
{
    Q_OBJECT

private:
    test::ManualClock clock;
    std::unique_ptr<S> zh;
    std::unique_ptr<TestBackend> backend;
    QTemporaryDir dir;
    std::unique_ptr<AppModels> app;
    // Borrowed from app, as window is from engine: both are usable only from init() to cleanup(),
    // and each init() sets them again.
    ModelRegistry *registry = nullptr;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    // Looked up anew on every use, because pages come and go within a case. Null when nothing
    // visible has the name.
    QQuickItem *item(const QString &name) { return test::findVisibleItem(window, name); }

    // A missing item records the failure and returns from this helper only; the calling case runs
    // on, so its later checks may fail as a result.
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        test::clickItem(window, target);
    }

    void type(const QString &field, const QString &text)
    {
        QQuickItem *input = item(field);
        QVERIFY2(input, qPrintable(field));
        // Cleared first, so the inserted text replaces what the field held instead of being put in
        // front of it.
        input->setProperty("text", QString());
        // insert() goes through the input's validator, as typing does.
        QMetaObject::invokeMethod(input, "insert", Q_ARG(int, 0), Q_ARG(QString, text));
    }

    QString textOf(const QString &name)
    {
        // An error label without a message is hidden, and so not found: it shows "".
        QQuickItem *i = item(name);
        return i ? i->property("text").toString() : QString();
    }

private slots:
    void initTestCase()
    {
        Clock::setInstance(&clock);
        installPasswordAccessibility();
        // The helper is handed a plain pointer, so zh has to keep the translations alive for as
        // long as texts are looked up.
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->setAppLookup(zh.get());
    }

    void init()
    {
        test::failOnQmlWarnings();
        // The clock is not reset between cases: each starts a minute after the moment the last one
        // left it at.
        clock.advance(60'000);
        backend = std::make_unique<TestBackend>();
        // Started before the app is built, because the app is given the backend's addresses. A new
        // backend also means that answers, holds and request counts never carry over from another
        // case.
        QVERIFY(backend->start());
        app = test::makeTestApp(backend->baseUrl(), backend->wsUrl(), dir.path());
        registry = &app->registry();
        // Pushed before the window is loaded, so that the sign-in page is the one it comes up
        // with.
        registry->get<Navigator>()->push(QStringLiteral("/login"));
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->load(QUrl(QStringLiteral("qrc:/Quorix/MainWindow/qml/AppWindow.qml")));
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        QVERIFY(window);
        window->resize(480, 1000);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // From here a case can use the sign-in page at once, without a wait of its own.
        QTRY_VERIFY(item("loginButton"));
    }

    void cleanup()
    {
        // The QML goes first because its items use the models, then the models that talk to the
        // backend, and the backend last.
        engine.reset();
        app.reset();
        backend.reset();
    }

    // The rows sit on both sides of each limit: 10 and 11 digits for the number, 7, 8, 16 and 17
    // characters for the password. The first row breaks both rules and expects both messages; the
    // last breaks only the password's.
    void validationMessages_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("mobileError");
        QTest::addColumn<QString>("passwordError");
        const QString m = QStringLiteral("请输入正确的手机号");
        const QString p = QStringLiteral("请输入包含字母和数字的8-16位密码");
        QTest::newRow("10 digits, 7 chars") << "1380000000"
                                            << "abc1234" << m << p;
        QTest::newRow("11 digits, 8 chars") << "13800000000"
                                            << "abcd1234"
                                            << ""
                                            << "";
        QTest::newRow("16 chars") << "13800000000"
                                  << "abcdefgh12345678"
                                  << ""
                                  << "";
        QTest::newRow("17 chars") << "13800000000"
                                  << "abcdefgh123456789"
                                  << "" << p;
    }

    void validationMessages()
    {
        QFETCH(QString, mobile);
        QFETCH(QString, password);
        QFETCH(QString, mobileError);
        QFETCH(QString, passwordError);
        backend->onJson("/corvale/sys/login", {{"code", 500}, {"message", "密码错误"}});
        type("loginMobileField", mobile);
        type("loginPasswordField", password);
        // Nothing is checked while typing.
        QCOMPARE(textOf("loginMobileError"), QString());
        click("loginButton");
        QTRY_COMPARE(textOf("loginMobileError"), mobileError);
        // Compared without waiting. In the "17 chars" row the mobile message is expected empty, so
        // the wait above ends at once, and the password message has to be there already when
        // click() returns.
        QCOMPARE(textOf("loginPasswordError"), passwordError);
        // One message is enough to stop the request: the rows with 7 and 17 characters expect 0,
        // those with 8 and 16 expect 1.
        QTRY_COMPARE(backend->count("/corvale/sys/login"), mobileError.isEmpty() && passwordError.isEmpty() ? 1 : 0);
    }

    // A password typed into the sign-in or the registration page reads as its mask to assistive
    // technology (the field's name, value and text, and the window's whole tree), and as typed
    // once the eye shows it.
    void passwordFieldsReadMasked_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("field");
        QTest::newRow("sign-in") << ""
                                 << "loginPassword";
        QTest::newRow("registration") << "goRegisterLink"
                                      << "registerPassword";
    }

    void passwordFieldsReadMasked()
    {
        QFETCH(QString, link);
        QFETCH(QString, field);
        // The sign-in row has no link, since init() already opened that page.
        if (!link.isEmpty()) {
            click(link);
            QTRY_VERIFY(item(field + "Field"));
        }
        QQuickItem *input = item(field + "Field");
        QVERIFY(input);
        const QString secret = QStringLiteral("Tr0ub4dor8x");
        click(field + "Field");
        QTRY_VERIFY(input->hasActiveFocus());
        test::typeKeys(window, secret);
        QCOMPARE(input->property("text").toString(), secret);
        test::verifyReadMasked(window, input, secret, QStringLiteral("密码"));
        // A failed check inside verifyReadMasked() returns only from there, so the case has to
        // stop itself before using the field further.
        if (QTest::currentTestFailed())
            return;

        // Taken once and read after the toggle, so the same interface has to follow the change of
        // echo mode.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(input);
        click(field + "Toggle");
        QTRY_COMPARE(input->property("echoMode").toInt(), 0); // TextInput.Normal
        QCOMPARE(a->text(QAccessible::Value), secret);
        QVERIFY(!a->state().passwordEdit);
        click(field + "Toggle");
        QTRY_COMPARE(input->property("echoMode").toInt(), 2); // TextInput.Password
        test::verifyReadMasked(window, input, secret, QStringLiteral("密码"));
    }

    void digitsOnly()
    {
        type("loginMobileField", "13a8b00");
        // Both checks hold whether the field drops the letters or refuses the whole insert; what
        // matters is that no letter gets in.
        QVERIFY(textOf("loginMobileField") != QStringLiteral("13a8b00"));
        QVERIFY(!textOf("loginMobileField").contains('a'));
    }

    void doublePressSendsOneRequest()
    {
        backend->onJson("/corvale/sys/login", {{"code", 500}, {"message", "密码错误"}});
        // Held back so that the first request is still open when the second press comes. With a
        // quick answer, the second press could be a new attempt and rightly send again.
        backend->hold("/corvale/sys/login");
        type("loginMobileField", "13800000000");
        type("loginPasswordField", "abcd1234");
        click("loginButton");
        click("loginButton");
        QTRY_COMPARE(backend->heldCount(), 1);
        backend->release("/corvale/sys/login");
        QTRY_COMPARE(textOf("toastText"), QStringLiteral("密码错误"));
        // Counted again after the answer was shown, so a second request sent late would be noticed
        // too.
        QCOMPARE(backend->count("/corvale/sys/login"), 1);
    }

    void countdownAndRegistration()
    {
        backend->onJson("/corvale/sys/checkMobile", {{"code", 0}});
        backend->onJson("/corvale/sys/senMobileSMS", {{"code", 0}, {"message", "验证码已发送"}});
        backend->onJson("/corvale/sys/register", {{"code", 0}});
        click("goRegisterLink");
        QTRY_VERIFY(item("registerButton"));
        QCOMPARE(textOf("sendCodeLabel"), QStringLiteral("发送验证码"));

        type("registerMobileField", "13800000000");
        click("sendCodeControl");
        // Waited for because a request comes first; the later labels are compared directly, since
        // advancing the clock moves the countdown at once.
        QTRY_COMPARE(textOf("sendCodeLabel"), QStringLiteral("60s"));
        clock.advance(1000);
        QCOMPARE(textOf("sendCodeLabel"), QStringLiteral("59s"));
        click("sendCodeControl"); // counting: nothing more is sent
        // 61 seconds have now passed since the label read "60s", so the countdown is over and the
        // label offers sending again.
        clock.advance(60'000);
        QCOMPARE(textOf("sendCodeLabel"), QStringLiteral("发送验证码"));
        QCOMPARE(backend->count("/corvale/sys/senMobileSMS"), 1);

        type("registerNicknameField", "小红");
        type("registerPasswordField", "abcd1234");
        type("registerCodeField", "123456");
        click("registerButton");
        QTRY_COMPARE(backend->count("/corvale/sys/register"), 1);
        QTRY_COMPARE(textOf("toastText"), QStringLiteral("注册成功"));
        // The page goes back to sign-in on the hand-driven clock, so without this step the wait
        // below would run out.
        clock.advance(2000);
        QTRY_VERIFY(item("loginButton"));
        QCOMPARE(registry->get<Navigator>()->currentRoute(), QStringLiteral("/login"));
    }

    // A sign-in page built again (a session ended) comes with a new model: the fields and the
    // model it sends from are both empty, never a filled model behind empty fields.
    void rebuiltSignInPageShowsItsModel()
    {
        type("loginMobileField", "13800000000");
        type("loginPasswordField", "abcd1234");
        auto *navigator = registry->get<Navigator>();
        navigator->resetTo(QStringLiteral("/"));
        // The old page has to be gone first, or the next wait would be met by its button before
        // the new page exists.
        QTRY_VERIFY(!item("loginButton"));
        navigator->resetTo(QStringLiteral("/login"));
        QTRY_VERIFY(item("loginButton"));
        // Fetched only after the rebuild: a pointer taken before resetTo() could be the old page's
        // model.
        auto *model = registry->get<LoginPageModel>();
        for (const char *field : {"mobile", "password"})
            QCOMPARE(model->property(field).toString(), QString());
        QCOMPARE(textOf("loginMobileField"), QString());
        QCOMPARE(textOf("loginPasswordField"), QString());
    }

    void confirmDialog()
    {
        // showConfirmDialog without a title; "取消" closes it without running confirm.
        QQmlComponent probe(engine.get());
        // The dialog is opened from QML because its confirm callback is a script function;
        // counting in a property lets the test read how often it ran.
        probe.setData("import QtQuick\nimport Quorix.Ui\nQtObject {\n"
                      "  property int confirmed: 0\n"
                      "  function open() { return Dialogs.showConfirmDialog(\"删除吗\", function() { confirmed++ }) }\n"
                      "}\n",
                      QUrl());
        std::unique_ptr<QObject> host(probe.create());
        QVERIFY2(host, qPrintable(probe.errorString()));
        QVariant dialog;
        QMetaObject::invokeMethod(host.get(), "open", Q_RETURN_ARG(QVariant, dialog));
        auto *popup = dialog.value<QObject *>();
        QVERIFY(popup);
        QCOMPARE(popup->property("title").toString(), QStringLiteral("提示"));
        QTRY_VERIFY(popup->property("opened").toBool());
        click("confirmCancel");
        // Waits for the first dialog to go, so that the "confirmOk" found later belongs to the
        // second.
        QTRY_VERIFY(!item("confirmCancel"));
        QCOMPARE(host->property("confirmed").toInt(), 0);

        QMetaObject::invokeMethod(host.get(), "open", Q_RETURN_ARG(QVariant, dialog));
        QTRY_VERIFY(item("confirmOk"));
        click("confirmOk");
        // The count was still 0 after the cancel, so 1 means that confirm ran for the second
        // dialog only.
        QTRY_COMPARE(host->property("confirmed").toInt(), 1);
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Declared after the application, so it is destroyed before it, along with anything a case
    // left behind.
    AccountScreensTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_accountscreens.moc"
