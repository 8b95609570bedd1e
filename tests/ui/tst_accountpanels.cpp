// The account panels and the notice pane in the real window offscreen, over the program's
// models and the loopback backend, driven by the keyboard: each settings row opens its panel
// with the focus on its first control and every control the Tab key reaches named for
// assistive technology; the
// name dialog, the sign-out button, the password fields with their eyes, the confirmations of
// cancelling the account and clearing the history; the notice cards laid out from the bottom
// and a bulletin opening its details panel.
#include "AccessibleText.h"
#include "Await.h"
#include "HostileText.h"
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "TestApp.h"
#include "TestBackend.h"
#include "core/LoadingOverlayState.h"

#include "account/SetLoginPWDPageModel.h"
#include "account/UserInfoModel.h"
#include "core/CallPresence.h"
#include "core/ModelRegistry.h"
#include "core/Navigator.h"
#include "core/ToastService.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "net/ApiService.h"
#include "net/StorageService.h"
#include "platform/PasswordAccessibility.h"
#include "realtime/PushHandler.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "QmlModules.h"

using namespace quorix;

// Every test function, and every data row, gets its own backend, cache folder, program and window
// from init(), so nothing done in one carries over to the next; only the Chinese texts are shared.
// The helpers look items up by objectName each time they are called, because panels come and go. A
// check that fails inside a helper returns from that helper only, not from the test function that
// called it.
class AccountPanelsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<S> zh;
    std::unique_ptr<test::TestBackend> backend;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<AppModels> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Belongs to the engine, so it is valid only between init() and cleanup().
    QQuickWindow *window = nullptr;

    // Null for an item that is hidden as well as for one that does not exist, which is why the
    // tests use !item(...) to mean that a panel has closed.
    QQuickItem *item(const QString &name) { return test::findVisibleItem(window, name); }
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        test::clickItem(window, target);
    }
    // Empty both when nothing has the focus and when the focused item has no objectName.
    QString focusedName() const
    {
        QQuickItem *focused = window->activeFocusItem();
        return focused ? focused->objectName() : QString();
    }
    // Tabs through the open panel: every control reached has a name and a role.
    QStringList tabThrough(int presses)
    {
        QStringList seen;
        for (int i = 0; i < presses; ++i) {
            // The control is looked at before Tab is pressed, so the first entry is the one that
            // already had the focus. Five presses therefore list that control and the four after
            // it, and leave the focus one further on.
            QQuickItem *focused = window->activeFocusItem();
            QAccessibleInterface *a = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
            const QString name = a ? a->text(QAccessible::Name) : QString();
            // Entries read "objectName=accessible name", the form callers search for, such as
            // "logoutButton=退出登录".
            seen.append(focused ? focused->objectName() + "=" + name : QString());
            if (name.trimmed().isEmpty() || !a || a->role() == QAccessible::NoRole)
                qWarning() << "unnamed control" << (focused ? focused->metaObject()->className() : "none");
            // QVERIFY2 leaves with a bare return, which does not compile in a function that
            // returns a list, so it is wrapped in a lambda. A failure then leaves only the lambda:
            // the walk goes on and warns about each unnamed control.
            [&] { QVERIFY2(!name.trimmed().isEmpty(), qPrintable(seen.join(" | "))); }();
            QTest::keyClick(window, Qt::Key_Tab);
        }
        return seen;
    }
    // Tab until the control has the focus, then press it with Space.
    void activate(const QString &name)
    {
        // No Tab is sent when the control already has the focus. The limit of 12 makes a control
        // that Tab cannot reach fail the comparison below instead of looping for ever.
        for (int i = 0; i < 12 && focusedName() != name; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(focusedName(), name);
        QTest::keyClick(window, Qt::Key_Space);
    }
    QString textOf(const QString &name)
    {
        // A missing item gives an empty text, so a comparison fails with a readable message
        // instead of crashing on a null pointer.
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    // Every text the open confirmation shows.
    QString confirmText()
    {
        QStringList texts;
        // A std::function because the lambda calls itself. Text items are recognised by class
        // name, as QQuickText has no public header; labels derive from it and are found too.
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *at) {
            if (at->isVisible() && at->inherits("QQuickText"))
                texts.append(at->property("text").toString());
            for (QQuickItem *child : at->childItems())
                collect(child);
        };
        // The dialog is a pop-up, not an item: its texts are the title's siblings.
        if (QQuickItem *title = item("confirmTitle"))
            collect(title->parentItem());
        return texts.join('\n');
    }
    // Opens the settings card with the mouse and the row with the keyboard. It returns once the
    // card has gone; the caller still has to wait for the panel it expects.
    void openSettingsRow(const QString &row)
    {
        click("settingsButton");
        QTRY_VERIFY(item("settingsRow_" + row));
        // Chosen with the keyboard: Tab to the row, then Space.
        for (int i = 0; i < 6 && focusedName() != "settingsRow_" + row; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(focusedName(), "settingsRow_" + row);
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(!item("settingsCard"));
    }
    void pushNotice(qint64 id, int type, const QString &title, const QString &text = QStringLiteral("内容"))
    {
        // The creation time grows with the id, so a higher id is a newer notice: id 1 gives 1001
        // and id 4 gives 1004.
        const QJsonObject content{{"noticeId", id},
                                  {"noticeType", type},
                                  {"noticeTitle", title},
                                  {"noticeContent", text},
                                  {"createTime", 1000 + id}};
        // The frame goes straight to the push handler as text, with no WebSocket in between, so
        // the notice does not depend on a connection being open.
        app->push()->handleFrame(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"code", "SystemNotice"}, {"message", QJsonObject{{"content", content}}}})
                .toJson()));
    }

private slots:
    void initTestCase()
    {
        installPasswordAccessibility();
        // The tests compare against Chinese texts, so the language is fixed here and not left to
        // the machine. The helper gets a bare pointer; zh keeps the ownership and must live as
        // long as texts are looked up.
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->setAppLookup(zh.get());
    }

    void init()
    {
        test::failOnQmlWarnings();
        backend = std::make_unique<test::TestBackend>();
        QVERIFY(backend->start());
        dir = std::make_unique<QTemporaryDir>();
        app = test::makeTestApp(backend->baseUrl(), backend->wsUrl(), dir->path());
        // A signed-in user is stored, and the save awaited, before the window exists. Later checks
        // rely on these values: the name 小明, the mobile number and the chat number Q0007.
        test::await(app->userInfo()->updateUserInfo(QVariantMap{{"balance", 0},
                                                                {"id", 7},
                                                                {"mobile", "13800000007"},
                                                                {"userName", "小明"},
                                                                {"realName", "小明"},
                                                                {"trcSdkAppId", 1},
                                                                {"userSign", "s"},
                                                                {"chatNumber", "Q0007"},
                                                                {"activeStatus", 1},
                                                                {"delFlag", 0},
                                                                {"level", 1}}));
        app->api()->setToken(QStringLiteral("tok"));
        // Pushed before the window is loaded, so there is a route to show from the start and no
        // test has to sign in. The wait at the end of init() confirms that the main page is up.
        app->navigator()->push(QStringLiteral("/"));
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->load(QUrl(QStringLiteral("qrc:/Quorix/MainWindow/qml/AppWindow.qml")));
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        window->resize(1250, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(item("mainLayoutPage"));
    }

    void cleanup()
    {
        // The order matters: the screens go first because they use the models, then the models
        // because they use the cache folder and the backend, and those two last.
        engine.reset();
        app.reset();
        dir.reset();
        backend.reset();
    }

    void personalInfoPanel()
    {
        openSettingsRow("personalInfo");
        QTRY_VERIFY(item("personalInfoPanelFrame"));
        QCOMPARE(item("personalInfoPanelFrame")->width(), 400.0);
        QCOMPARE(item("personalInfoPanelFrame")->height(), 500.0);
        // Waited for, because the focus may arrive only after the panel is already visible.
        QTRY_COMPARE(focusedName(), QStringLiteral("avatarRow"));
        QCOMPARE(item("nicknameRowValue")->property("text").toString(), QStringLiteral("小明"));
        QCOMPARE(item("mobileRowValue")->property("text").toString(), QStringLiteral("13800000007"));
        // Five stops, counted from the avatar row that has the focus now, must include the
        // sign-out button under its Chinese name.
        const QStringList seen = tabThrough(5);
        QVERIFY2(seen.join(' ').contains("logoutButton=退出登录"), qPrintable(seen.join(" | ")));

        // The name dialog: the field holds the name; Enter sends the change.
        backend->onJson("/corvale/imUser/updateUserInfo", {{"code", 200}});
        // The 401 is only in the JSON body; the HTTP status stays at onJson's default of 200.
        backend->onJson("/corvale/imUser/getUserAccountInfo", {{"code", 401}});
        activate("nicknameRow");
        QTRY_VERIFY(item("nameField"));
        QTRY_COMPARE(focusedName(), QStringLiteral("nameField"));
        QCOMPARE(item("nameField")->property("text").toString(), QStringLiteral("小明"));
        // With the cursor at the end of the name, Backspace takes the last character and z
        // replaces it: 小明 becomes 小 and then 小z, the name expected in the request.
        QTest::keyClick(window, Qt::Key_Backspace);
        QTest::keyClick(window, 'z');
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(backend->count("/corvale/imUser/updateUserInfo"), 1);
        QCOMPARE(backend->requests("/corvale/imUser/updateUserInfo").first().json().value("userName").toString(),
                 QStringLiteral("小z"));
        QTRY_VERIFY(!item("nameField"));
    }

    // Each settings panel says what it is: its title drawn at the top, and the panel read by
    // assistive technology as a dialog of that name around the control with the focus.
    void panelsHaveATitle_data()
    {
        QTest::addColumn<QString>("row");
        // The stem of two objectNames: the test adds "Frame" for the panel itself and "Title" for
        // its heading.
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("title");
        QTest::newRow("personal") << "personalInfo"
                                  << "personalInfoPanel"
                                  << "个人信息";
        QTest::newRow("security") << "accountAndSecurity"
                                  << "accountSecurityPanel"
                                  << "账号与安全";
        QTest::newRow("local") << "localSet"
                               << "localSettingsPanel"
                               << "本地设置";
    }

    void panelsHaveATitle()
    {
        QFETCH(QString, row);
        QFETCH(QString, panel);
        QFETCH(QString, title);
        openSettingsRow(row);
        QTRY_VERIFY(item(panel + "Frame"));
        QVERIFY(item(panel + "Title"));
        QCOMPARE(item(panel + "Title")->property("text").toString(), title);
        QTRY_VERIFY(window->activeFocusItem());
        QString dialog;
        // Climbs from the focused control through its parents to the nearest dialog that has a
        // name, so the check fails if the focus is outside the panel or the panel has no dialog
        // role.
        for (QQuickItem *p = window->activeFocusItem(); p && dialog.isEmpty(); p = p->parentItem()) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(p);
            if (a && a->role() == QAccessible::Dialog)
                dialog = a->text(QAccessible::Name);
        }
        QCOMPARE(dialog, title);
    }

    // A 32-character nickname is cut inside its row, right of its label, and shown whole in a
    // tooltip under the pointer.
    void longNicknameStaysInItsRow()
    {
        // Ten characters three times plus "ab" make 32. Each of these Chinese characters is a
        // single UTF-16 unit, so size() counts characters here.
        const QString nickname = QString::fromUtf8("一二三四五六七八九十").repeated(3) + QStringLiteral("ab");
        QCOMPARE(nickname.size(), 32);
        // The whole record is given again, the same as in init() except for the nickname, and
        // before the panel is opened.
        test::await(app->userInfo()->updateUserInfo(QVariantMap{{"balance", 0},
                                                                {"id", 7},
                                                                {"mobile", "13800000007"},
                                                                {"userName", nickname},
                                                                {"realName", "小明"},
                                                                {"trcSdkAppId", 1},
                                                                {"userSign", "s"},
                                                                {"chatNumber", "Q0007"},
                                                                {"activeStatus", 1},
                                                                {"delFlag", 0},
                                                                {"level", 1}}));
        openSettingsRow("personalInfo");
        QTRY_VERIFY(item("personalInfoPanelFrame"));
        QQuickItem *frame = item("personalInfoPanelFrame");
        QQuickItem *value = item("nicknameRowValue");
        QVERIFY(value);
        QCOMPARE(value->property("text").toString(), nickname);
        // The text property keeps the full nickname even when it is cut on screen; only truncated
        // tells that it was shortened.
        QTRY_VERIFY(value->property("truncated").toBool());
        // The value sits in a Row, which places it at the window's next polish.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        // Both rectangles are mapped to the scene, because the value and the frame have different
        // parents and their own coordinates cannot be compared.
        const QRectF shown = value->mapRectToScene(QRectF(0, 0, value->width(), value->height()));
        const QRectF panel = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        QVERIFY2(panel.contains(shown), qPrintable(QStringLiteral("%1..%2 outside %3..%4")
                                                       .arg(shown.left())
                                                       .arg(shown.right())
                                                       .arg(panel.left())
                                                       .arg(panel.right())));
        // Clear of the label "昵称" on the row's left.
        QQuickItem *label = item("nicknameRowLabel");
        QVERIFY(label);
        // The value must start at least 10 pixels right of where the label ends.
        QVERIFY(shown.left() >= label->mapRectToScene(QRectF(0, 0, label->width(), label->height())).right() + 10);

        // Aimed at the middle of the value as drawn, so the positions must already be final; hence
        // the wait for the polish above.
        QTest::mouseMove(window, shown.center().toPoint());
        QTRY_VERIFY(item("elidedLabelTipText"));
        QCOMPARE(item("elidedLabelTipText")->property("text").toString(), nickname);
        // Plain text, so a nickname with markup in it would show as typed in the tooltip.
        QCOMPARE(item("elidedLabelTipText")->property("textFormat").toInt(), int(Qt::PlainText));
    }

    void signOutFromThePanel()
    {
        backend->onJson("/corvale/sys/logout", {{"code", 200}});
        openSettingsRow("personalInfo");
        QTRY_VERIFY(item("logoutButton"));
        // Asked first: Escape keeps the session; with a call going on the question says so.
        activate("logoutButton");
        QTRY_VERIFY(item("confirmTitle"));
        QCOMPARE(textOf("confirmTitle"), QStringLiteral("退出登录"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!item("confirmTitle"));
        QCOMPARE(backend->count("/corvale/sys/logout"), 0);
        // Marks a call as going on without any calling kit; this alone must change the question.
        app->callPresence()->begin(QStringLiteral("call-1"));
        activate("logoutButton");
        QTRY_VERIFY(item("confirmTitle"));
        QVERIFY(confirmText().contains(QStringLiteral("正在通话中，退出登录将挂断通话")));
        // Ended once the wording has been checked, while the question is still open, so the
        // sign-out that follows runs with no call marked.
        app->callPresence()->end(QStringLiteral("call-1"));
        activate("confirmOk");
        QTRY_VERIFY(item("loginPage"));
        // The sign-in page must be the only route left, with no signed-in page below it to go back
        // to.
        QCOMPARE(app->navigator()->depth(), 1);
        QTRY_VERIFY(!item("personalInfoPanelFrame")); // the panels go with the page
        // The new sign-in screen has a model of its own (not the one freed with the old one).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(item("loginPage")->property("model").value<QObject *>());
        QVERIFY(!app->userInfo()->isLoaded());
    }

    // The three fields of the change-password panel read as their masks to assistive
    // technology, and each as typed once its eye shows it.
    void changePasswordFieldsReadMasked()
    {
        openSettingsRow("accountAndSecurity");
        QTRY_VERIFY(item("accountSecurityPanelFrame"));
        activate("changePasswordRow");
        QTRY_VERIFY(item("changePasswordPanelFrame"));
        // The stem of the field's objectName, then the name assistive technology should read for
        // it.
        const QList<std::pair<QString, QString>> fields{
            {"oldPassword", "旧密码"}, {"newPassword", "新密码"}, {"confirmPassword", "确认密码"}};
        QStringList secrets;
        for (const auto &[field, name] : fields) {
            QQuickItem *input = item(field + "Field");
            QVERIFY2(input, qPrintable(field));
            // The first three letters of the stem (old, new, con) make the three texts differ, so
            // a value read from the wrong field cannot pass.
            const QString secret = "Zq" + field.left(3) + "7word9";
            secrets.append(secret);
            input->forceActiveFocus();
            test::typeKeys(window, secret);
            QCOMPARE(input->property("text").toString(), secret);
        }
        // A second loop, so that each field is checked while all three are filled.
        for (qsizetype i = 0; i < fields.size(); ++i) {
            test::verifyReadMasked(window, item(fields.at(i).first + "Field"), secrets.at(i), fields.at(i).second);
            // The helper's failed check does not end this function, so the result is asked for
            // here.
            if (QTest::currentTestFailed())
                return;
        }
        QQuickItem *input = item("newPasswordField");
        activate("newPasswordEye");
        QTRY_COMPARE(input->property("echoMode").toInt(), 0); // TextInput.Normal
        // Index 1 is the new password, the field whose eye was just pressed.
        QCOMPARE(QAccessible::queryAccessibleInterface(input)->text(QAccessible::Value), secrets.at(1));
    }

    void accountAndPassword()
    {
        openSettingsRow("accountAndSecurity");
        QTRY_VERIFY(item("accountSecurityPanelFrame"));
        QTRY_COMPARE(focusedName(), QStringLiteral("changePasswordRow"));
        // Checks the names of three stops. The focus has moved on by then, and activate() tabs on
        // until it is back at the row.
        tabThrough(3);
        activate("changePasswordRow");
        QTRY_VERIFY(item("changePasswordPanelFrame"));
        QTRY_COMPARE(focusedName(), QStringLiteral("oldPasswordField"));
        QCOMPARE(item("chatNumberText")->property("text").toString(), QStringLiteral("Q0007"));
        // Typed key by key into the field that got the focus by itself; the comparison with the
        // model below shows that the text gets past the field.
        for (const char c : QByteArrayView("abcdefgh"))
            QTest::keyClick(window, c);
        QCOMPARE(app->password()->property("oldPWDInput").toString(), QStringLiteral("abcdefgh"));
        QCOMPARE(item("oldPasswordField")->property("echoMode").toInt(), 2); // TextInput.Password
        activate("oldPasswordEye");
        QTRY_COMPARE(item("oldPasswordField")->property("echoMode").toInt(), 0);
        const QStringList seen = tabThrough(8);
        QVERIFY2(seen.join(' ').contains("changePasswordButton=确定"), qPrintable(seen.join(" | ")));
        // The rule checked before anything is sent.
        activate("changePasswordButton");
        // Only the old password has been filled in, so the empty new one breaks the length rule.
        // The toast says so, and the zero count shows that nothing was sent.
        QTRY_COMPARE(app->toast()->text(), QStringLiteral("请输入8-16位的新密码"));
        QCOMPARE(backend->count("/corvale/imUser/updateUserPassword"), 0);
        activate("changePasswordClose");
        QTRY_VERIFY(!item("changePasswordPanelFrame"));

        // Cancelling the account asks first; "取消" sends nothing.
        activate("cancelAccountRow");
        QTRY_VERIFY(item("confirmCancel"));
        activate("confirmCancel");
        QTRY_VERIFY(!item("confirmCancel"));
        // Read after the question has closed, so a request sent on closing would be counted.
        QCOMPARE(backend->count("/corvale/sys/LogOff"), 0);
    }

    void localSettings()
    {
        openSettingsRow("localSet");
        QTRY_VERIFY(item("localSettingsPanelFrame"));
        QTRY_COMPARE(focusedName(), QStringLiteral("clearHistoryRow"));
        tabThrough(3);
        activate("clearHistoryRow");
        QTRY_VERIFY(item("confirmOk"));
        activate("confirmOk");
        // Only the start is compared, because the amount freed, which follows it, depends on what
        // was stored.
        QTRY_VERIFY2(app->toast()->text().startsWith(QStringLiteral("已清理聊天记录，释放 ")),
                     qPrintable(app->toast()->text()));
    }

    // A notification's card shows what its text reads: HTML from the server's editor loses its
    // tags, text that only looks like markup stays as sent.
    void noticeCardsReadAsText_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "今晚系统维护"
                               << "今晚系统维护";
        QTest::newRow("paragraph with bold") << "<p>今晚<b>系统</b>维护</p>"
                                             << "今晚系统维护";
        // The script's content must go as well as its tags; removing the tags alone would leave
        // "hialert(1)".
        QTest::newRow("script dropped") << "<p>hi</p><script>alert(1)</script>"
                                        << "hi";
        // Has both angle brackets but no tag, so a filter that cuts everything between < and >
        // would wrongly shorten it to "a  d".
        QTest::newRow("a comparison stays") << "a < b && c > d"
                                            << "a < b && c > d";
        QTest::newRow("an entity") << "Tom &amp; Jerry"
                                   << "Tom & Jerry";
        QTest::newRow("line break") << "第一行<br/>第二行"
                                    << "第一行\n第二行";
    }

    void noticeCardsReadAsText()
    {
        QFETCH(QString, sent);
        QFETCH(QString, shown);
        pushNotice(1, 1, QStringLiteral("通知"), sent);
        // The notice pane is reached through the layout model, by menu key and title, not by
        // clicking the menu.
        app->layout()->updateMenuKey(MainLayoutPageModel::MenuNotice);
        app->layout()->updateChatTitle(QStringLiteral("公告通知"));
        QTRY_VERIFY(item("noticeCardContent"));
        QCOMPARE(item("noticeCardContent")->property("text").toString(), shown);
    }

    void noticePane()
    {
        // Three notifications of type 1, then one bulletin of type 2. Its id 4 gives it the latest
        // creation time, so it is the newest of the four.
        for (int i = 1; i <= 3; ++i)
            pushNotice(i, 1, QStringLiteral("通知%1").arg(i));
        pushNotice(4, 2, QStringLiteral("公告一则"));
        // The path ends in the notice's id. The time is a formatted string here, not a number as
        // in the pushed frame, and the panel is expected to show it unchanged.
        backend->onJson("/corvale/sys/getNotice/4", {{"code", 200},
                                                     {"data", QJsonObject{{"noticeTitle", "公告一则"},
                                                                          {"noticeContent", "<p>正文<b>加粗</b></p>"},
                                                                          {"createTime", "2025-12-06 10:00:00"}}}});
        app->layout()->updateMenuKey(MainLayoutPageModel::MenuNotice);
        app->layout()->updateChatTitle(QStringLiteral("公告通知"));
        QTRY_VERIFY(item("noticeListPane"));
        QTRY_COMPARE(item("noticeList")->property("count").toInt(), 4);
        // Newest at the bottom: the bulletin's card is below the oldest notification's.
        QList<QQuickItem *> titles;
        // Hidden items are not collected but their children are still visited; isVisible() is also
        // false for anything below a hidden parent, so nothing unseen gets in.
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *i) {
            for (QQuickItem *c : i->childItems()) {
                if (c->isVisible() && c->objectName() == QLatin1String("noticeCardTitle"))
                    titles.append(c);
                collect(c);
            }
        };
        // The delegates are built at the view's next polish.
        QTRY_VERIFY([&] {
            // The lambda runs again on each try, so the list starts empty every time. Otherwise
            // the titles would pile up past 4 and could point to delegates that are gone.
            titles.clear();
            collect(item("noticeList"));
            return titles.size() == 4;
        }());

        QQuickItem *newest = nullptr;
        QQuickItem *oldest = nullptr;
        for (QQuickItem *t : titles) {
            if (t->property("text").toString() == QStringLiteral("公告一则"))
                newest = t;
            if (t->property("text").toString() == QStringLiteral("通知1"))
                oldest = t;
        }
        QVERIFY(newest && oldest);
        // The scene's y grows downwards, so the larger value is the lower card.
        QVERIFY(newest->mapToScene({0, 0}).y() > oldest->mapToScene({0, 0}).y());
        QVERIFY(item("noticeCardDetails"));

        // The bulletin is fetched behind the loading card, which speaks Chinese.
        backend->hold("/corvale/sys/getNotice/4");
        test::clickItem(window, newest);
        // The held request keeps the loading card up for as long as these checks need; with an
        // immediate reply it might be gone before they ran.
        QTRY_COMPARE(app->overlay()->text(), QStringLiteral("加载中…"));
        QVERIFY(app->overlay()->isShown());
        // Answers with the bulletin scripted above, since hold() leaves the table as it was.
        backend->release("/corvale/sys/getNotice/4");
        QTRY_VERIFY(item("noticeDetailsPanelFrame"));
        QCOMPARE(item("noticeDetailsPanelFrame")->width(), 500.0);
        QTRY_COMPARE(item("noticeDetailsTitle")->property("text").toString(), QStringLiteral("公告一则"));
        QCOMPARE(item("noticeDetailsTime")->property("text").toString(), QStringLiteral("2025-12-06 10:00:00"));
        QTRY_COMPARE(focusedName(), QStringLiteral("noticeDetailsClose"));
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(!item("noticeDetailsPanelFrame"));
    }

    // Notice titles and a bulletin's body carrying markup: the cards and the details panel show
    // the titles as typed, the body without the tags, and fetch nothing.
    void hostileNotices_data() { test::hostileRows(); }

    void hostileNotices()
    {
        QFETCH(QString, hostile);
        // The backend's own address goes into the text, so the backend can record a fetch that the
        // markup causes.
        const test::HostileText h = test::hostileText(backend->baseUrl(), hostile.toLatin1().constData());
        test::serveTrap(*backend);
        pushNotice(1, 1, h.text);
        pushNotice(2, 2, h.text);
        // The body is real HTML around the hostile text, while the title is the bare text, so both
        // ways of showing it are covered.
        backend->onJson("/corvale/sys/getNotice/2", {{"code", 200},
                                                     {"data", QJsonObject{{"noticeTitle", h.text},
                                                                          {"noticeContent", "<p>" + h.text + "</p>"},
                                                                          {"createTime", "2025-12-06 10:00:00"}}}});
        app->layout()->updateMenuKey(MainLayoutPageModel::MenuNotice);
        app->layout()->updateChatTitle(QStringLiteral("公告通知"));
        QTRY_VERIFY(item("noticeListPane"));
        QTRY_COMPARE(item("noticeList")->property("count").toInt(), 2);
        QTRY_VERIFY(item("noticeCardDetails"));
        test::verifyScreen(*engine, window, *backend, h, "notice cards", 2);
        // A failure inside verifyScreen() does not stop this function; without this the test would
        // go on to the details panel.
        if (QTest::currentTestFailed())
            return;
        click("noticeCardDetails");
        QTRY_VERIFY(item("noticeDetailsPanelFrame"));
        QTRY_COMPARE(item("noticeDetailsTitle")->property("text").toString(), h.text);
        // The pushed notice and the reply carry the same title, so the title alone does not prove
        // that the bulletin was asked for; the request count does.
        QTRY_VERIFY(backend->count("/corvale/sys/getNotice/2") > 0);
        test::verifyScreen(*engine, window, *backend, h, "bulletin", 1);
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the code moc makes for it is included
// below, after the full declaration.
QTEST_MAIN(AccountPanelsTest)
#include "tst_accountpanels.moc"
