// The real window driven by the keyboard alone against the loopback backend: sign in, find
// the conversation, open it, write a message and send it, with nothing but Tab, Shift+Tab,
// Enter, Space, the arrows, Ctrl+Enter and typed characters. Every control the focus reaches
// on the way must tell assistive technology its name and role. And the Tab order of the
// sign-in form and of the chat pane, both ways round.
#include "ChatFixture.h"
#include "ListedFriend.h"
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "RecordingWindowHost.h"
#include "TestBackend.h"

#include "TestApp.h"
#include "chat/ChatMemberListModel.h"
#include "chat/ChatPageModel.h"
#include "chat/MsgPageModel.h"
#include "contacts/OperateGroupMemberPageModel.h"
#include "core/CallPresence.h"
#include "core/ModelRegistry.h"
#include "core/Navigator.h"
#include "core/WindowUtils.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "net/StorageService.h"
#include "store/local/LocalStoreManager.h"

#include <QAccessible>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMetaEnum>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "QmlModules.h"

using namespace quorix;
using quorix::test::ChatFixture;

namespace {

// These paths are the keys for both setting a reply and counting what was sent. A test that
// expects zero requests would pass for the wrong reason if its path differed from the one the
// application uses.
const QString Login = QStringLiteral("/corvale/sys/login");
const QString UserInfo = QStringLiteral("/corvale/imUser/getUserAccountInfo");
const QString GroupList = QStringLiteral("/corvale/imChatGroup/getMyChatGroupList");
const QString GroupInfo = QStringLiteral("/corvale/imChatGroup/getChatGroupInfo");
const QString Members = QStringLiteral("/corvale/imChatGroup/getChatGroupMembers");
const QString History = QStringLiteral("/corvale/imMessageGroup/getMessageListByChatGroupId");
const QString FriendList = QStringLiteral("/corvale/imUserFriend/getMyFriendList");
const QString FriendApply = QStringLiteral("/corvale/imUserFriend/checkFriendApply");
const QString SearchUser = QStringLiteral("/corvale/imUser/searchUser");
const QString AddFriend = QStringLiteral("/corvale/imUserFriend/addFriend");

// The record's own id is the friend's id plus 1000, so friend 20 has record 1020 and the two
// cannot be confused unnoticed. The names differ in the same way: "amy" as the user name, "AMY" as
// the friend and real name.
QJsonObject friendJson(qint64 id, const QString &name, const QString &mobile)
{
    return {{"chatNumber", "c"},
            {"friendId", id},
            {"friendMobile", mobile},
            {"friendName", name.toUpper()},
            {"id", id + 1000},
            {"mobile", mobile},
            {"status", 1},
            {"updateTime", "2025-12-06"},
            {"headImg", ""},
            {"userName", name},
            {"realName", name.toUpper()},
            {"friendTag", ""},
            {"banDel", 0},
            {"systemUser", 0}};
}

// Serves as the user in the sign-in reply and as the answer to the account request, so both
// describe the same person.
QJsonObject user()
{
    return {{"balance", 12},
            {"id", test::Me},
            {"mobile", "13800000001"},
            {"userName", "alice"},
            {"realName", "Alice"},
            {"trcSdkAppId", 1400000000},
            {"userSign", "sig"},
            {"activeStatus", 1},
            {"delFlag", 0},
            {"level", 1},
            {"userDeviceId", QJsonValue::Null}};
}

// Something the user operates: a control, or a text input (those are not controls in Qt Quick),
// or an item that Tab stops at. Focus scopes (the page loaders, the window) are not.
bool isControl(QQuickItem *item)
{
    // The text inputs are tested by class name because their C++ classes are private to Qt Quick.
    // noteFocus() skips whatever gives false here, so a new kind of control must match one of
    // these conditions to have its name and role checked.
    return item->activeFocusOnTab() || item->inherits("QQuickControl") || item->inherits("QQuickTextInput")
           || item->inherits("QQuickTextEdit");
}

} // namespace

class KeyboardTest : public QObject
{
    Q_OBJECT

private:
    // Loaded once for the whole run. The localization helper gets the bare pointer, so this object
    // must live as long as texts are looked up.
    std::unique_ptr<S> zh;
    std::unique_ptr<test::TestBackend> backend;
    // Holds the application's stored data. It is new for each test, so a user id stored by one
    // test does not sign in the next.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<AppModels> app;
    // Points into app and is not owned. It is invalid once cleanup() has dropped app, until init()
    // sets it again.
    ModelRegistry *registry = nullptr;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // The window utilities keep a pointer to it, so it is a plain member that stays at one address
    // and is still there when cleanup() drops the application.
    test::RecordingWindowHost host;
    QQuickWindow *window = nullptr;

    // Each control that had the active focus, in order, as name: accessible name (role).
    QStringList trail;
    // The entries of the trail that lack a usable name or role. The tests end by requiring this to
    // be empty and print it when it is not.
    QStringList unnamed;

    QQuickItem *item(const QString &name) { return test::findVisibleItem(window, name); }
    QQuickItem *focused() { return window->activeFocusItem(); }
    QString focusedName() { return focused() ? focused()->objectName() : QStringLiteral("<none>"); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window, key, modifiers);
    }
    void tab() { press(Qt::Key_Tab); }
    // Shift+Tab reaches a window as the Backtab key with Shift held, so both are needed here.
    void backtab() { press(Qt::Key_Backtab, Qt::ShiftModifier); }
    // Does not move the focus, so the text also proves that the focus is where the test believes
    // it is. It sends one key per byte and is therefore limited to ASCII.
    void type(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(window, *c);
    }

    // Whether the keyboard focus mark is drawn on the item.
    bool ringShown(QQuickItem *control)
    {
        // Looks only inside the given control, so a ring on another row does not count.
        return test::findVisibleItem(control, QStringLiteral("focusRing")) != nullptr;
    }

    // Runs at each change of the active focus. A control visited twice is listed twice, and focus
    // scopes passed on the way are left out.
    void noteFocus()
    {
        QQuickItem *item = focused();
        if (!item || !isControl(item))
            return;
        // An item without an accessible interface is treated as having neither name nor role, so
        // it ends up in the unnamed list instead of being skipped.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
        const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
        const QAccessible::Role role = accessible ? accessible->role() : QAccessible::NoRole;
        // Without an object name the class name at least tells the reader of a failure what kind
        // of item it was.
        const QString label =
            item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
        trail.append(label + ": " + name + " (" + QMetaEnum::fromType<QAccessible::Role>().valueToKey(role) + ")");
        // A name of blanks counts as missing. The role Client counts as missing too, because it is
        // too general to tell the user what the control does.
        if (name.trimmed().isEmpty() || role == QAccessible::NoRole || role == QAccessible::Client)
            unnamed.append(trail.last());
    }

    void loadWindow(const QString &route)
    {
        registry->get<Navigator>()->push(route);
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->load(QUrl(QStringLiteral("qrc:/Quorix/MainWindow/qml/AppWindow.qml")));
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        QVERIFY(window);
        connect(window, &QQuickWindow::activeFocusItemChanged, this, &KeyboardTest::noteFocus);
        noteFocus(); // the page may have focused something while it loaded
        window->resize(1250, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    // Both conversations have an unread message, so the catch-up after the sign-in lists them.
    void serveGroups()
    {
        // "g1" is a day newer than "g2", so it comes first in the list. The arrow key steps in the
        // sign-in test rely on that order.
        backend->onJson(GroupList, ChatFixture::ok(QJsonArray{
                                       ChatFixture::groupInfo("g1", "Team", 1, 1, "2025-12-06 10:00:00"),
                                       ChatFixture::groupInfo("g2", "Family", 1, 1, "2025-12-05 10:00:00")}));
        serveHistory();
        // Each page of history asked for is a new message.
        connect(backend.get(), &test::TestBackend::requestReceived, this, [this](const QString &path) {
            // Prepares the answer for the next request each time one arrives. With a fixed answer,
            // the catch-up of the second conversation would get a message id that the first one
            // already used.
            if (path == History)
                serveHistory();
        });
        backend->onJson(GroupInfo,
                        ChatFixture::ok(ChatFixture::groupInfo("g1", "Team", 1, 0, "2025-12-06 10:00:00", 0, 9, 3)));
        QJsonArray members;
        // Two members, the signed-in user and user 9. The chat counts as loaded in the tests once
        // the first of them is in the member list.
        for (qint64 id : {test::Me, qint64(9)})
            members.append(QJsonObject{{"userId", id}, {"userName", "u" + QString::number(id)}, {"createUser", 9}});
        backend->onJson(Members, ChatFixture::ok(members));
    }

    void serveHistory()
    {
        // The id follows the number of history requests so far: "h1" when there were none, "h2"
        // after one.
        const QString id = "h" + QString::number(backend->count(History) + 1);
        backend->onJson(History, ChatFixture::ok(QJsonArray{ChatFixture::history(id, 9, "2025-12-06 09:00:00")}));
    }

    // Signed in, with conversation g1 in the cache holding `messages` messages (others' and the
    // user's in turn, a minute apart, the newest `unread` of them unread), opened.
    void openLongChat(int messages, int unread = 0)
    {
        test::await(app->storage()->setItem(StorageService::UserIdKey, QString::number(test::Me)));
        app->currentUser()->set(SessionUser{test::Me, QStringLiteral("alice"), QStringLiteral("Alice"), QString(),
                                            QStringLiteral("13800000001")});
        const qint64 start = QDateTime::currentMSecsSinceEpoch() - qint64(messages) * 60'000;
        for (int i = 0; i < messages; ++i)
            app->cache()->updateChatMsg(*ChatFixture::message(QString::number(1000 + i), QStringLiteral("g1"),
                                                              i % 2 ? test::Me : 9, start + qint64(i) * 60'000));
        store::MsgListModel row;
        row.groupId = QStringLiteral("g1");
        row.groupName = QStringLiteral("Team");
        row.groupType = 1;
        row.ownerId = test::Me;
        row.unReadNum = QString::number(unread);
        row.lastMsgTime = start + qint64(messages) * 60'000;
        row.msgListKey = QStringLiteral("g1_7");
        app->cache()->updateMsg(row);
        // The server has nothing newer than the cache.
        backend->onJson(History, ChatFixture::ok(QJsonArray{}));
        loadWindow(QStringLiteral("/"));
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(item("conversationRow_g1"));
        app->msgs()->goChat(QStringLiteral("g1"));
        QTRY_VERIFY(item("messageList"));
        QTRY_VERIFY(item("messageList")->property("count").toInt() > 0);
    }

    // Whether the message item is wholly or partly on the list's screen.
    static bool onScreen(QQuickItem *list, QQuickItem *message)
    {
        if (!message || !message->isVisible())
            return false;
        const QRectF area = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF box = message->mapRectToScene(QRectF(0, 0, message->width(), message->height()));
        return area.intersects(box);
    }

private slots:
    // Runs once before all tests, so the texts are in place before any application or window is
    // created.
    void initTestCase()
    {
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->setAppLookup(zh.get());
    }

    void init()
    {
        test::failOnQmlWarnings();
        trail.clear();
        unnamed.clear();
        backend = std::make_unique<test::TestBackend>();
        QVERIFY(backend->start());
        dir = std::make_unique<QTemporaryDir>();
        app = test::makeTestApp(backend->baseUrl(), backend->wsUrl(), dir->path());
        registry = &app->registry();
        host = {};
        registry->get<WindowUtils>()->setHost(&host);
        serveGroups();
    }

    void cleanup()
    {
        // Goes from the outside in: the window with its bindings, the application with its models,
        // then the folder and the server that the application uses. Dropping the folder or the
        // server earlier would take them away from an application still running.
        engine.reset();
        window = nullptr;
        app.reset();
        dir.reset();
        backend.reset();
    }

    void signInOpenAChatAndSendWithTheKeyboardOnly()
    {
        backend->onJson(Login, {{"code", 200}, {"data", QJsonObject{{"token", "tok-7"}, {"userInfo", user()}}}});
        backend->onJson(UserInfo, ChatFixture::ok(user()));
        loadWindow(QStringLiteral("/login"));
        if (QTest::currentTestFailed())
            return;

        // The form opens with the mobile input focused. Enter (here the keypad's) validates at
        // once: no password yet, so the message shows and nothing is sent.
        QTRY_COMPARE(focusedName(), QStringLiteral("loginMobileField"));
        type("13800000001");
        press(Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(item("loginPasswordError"));
        QCOMPARE(backend->count(Login), 0);
        tab();
        QCOMPARE(focusedName(), QStringLiteral("loginPasswordField"));
        type("abcd1234");
        press(Qt::Key_Return);
        QTRY_COMPARE(registry->get<Navigator>()->currentRoute(), QStringLiteral("/"));
        QCOMPARE(backend->requests(Login).first().json().value("password").toString(), QStringLiteral("abcd1234"));

        // Signed in, the focus is in the conversations' search field. The catch-up lists both
        // conversations; Tab goes on into the list, where the newest conversation holds the focus.
        QTRY_VERIFY2(item("conversationRow_g1") && item("conversationRow_g2"), qPrintable([this] {
                         QStringList paths;
                         for (const auto &r : backend->requests())
                             paths.append(r.path + " " + QString::fromUtf8(r.body));
                         return paths.join("\n");
                     }()));
        QTRY_COMPARE(focusedName(), QStringLiteral("conversationSearchField"));
        tab();
        QCOMPARE(focusedName(), QStringLiteral("conversationRow_g1"));
        QVERIFY(ringShown(focused()));
        // The arrows move between rows without opening them.
        press(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("conversationRow_g2"));
        QVERIFY(ringShown(focused()));
        QVERIFY(!ringShown(item("conversationRow_g1")));
        press(Qt::Key_Up);
        QCOMPARE(focusedName(), QStringLiteral("conversationRow_g1"));
        auto *chat = registry->get<chat::ChatPageModel>();
        QCOMPARE(chat->chatGroupId(), QString());
        press(Qt::Key_Return);
        QCOMPARE(chat->chatGroupId(), QStringLiteral("g1"));
        QTRY_VERIFY(item("chatPane"));
        // The user may write once the chat is loaded and the connection is up.
        QTRY_VERIFY(chat->memberList()->contains(test::Me));
        QTRY_VERIFY(backend->wsOpenCount() > 0);

        // From the row Tab goes to the messages (one stop, whatever avatars they show) and on to
        // the message being written. Enter makes a new line, Ctrl+Enter sends.
        tab();
        QCOMPARE(focusedName(), QStringLiteral("messageList"));
        tab();
        QCOMPARE(focusedName(), QStringLiteral("messageInput"));
        type("hi");
        press(Qt::Key_Return);
        type("there");
        QCOMPARE(focused()->property("text").toString(), QStringLiteral("hi\nthere"));
        press(Qt::Key_Return, Qt::ControlModifier);
        const auto sent = [this] { return ChatFixture::chatFrames(*backend); };
        QTRY_COMPARE(sent().size(), 1);
        QCOMPARE(sent().first().value("chatGroupId").toString(), QStringLiteral("g1"));
        QCOMPARE(sent().first().value("content").toObject().value("text").toString(), QStringLiteral("hi\nthere"));
        QTRY_COMPARE(item("messageInput")->property("text").toString(), QString());

        // The send button comes next and Space presses it; the picture button is after it.
        type("again");
        tab();
        QCOMPARE(focusedName(), QStringLiteral("sendButton"));
        QVERIFY(ringShown(focused()));
        press(Qt::Key_Space);
        QTRY_COMPARE(sent().size(), 2);
        QCOMPARE(sent().last().value("content").toObject().value("text").toString(), QStringLiteral("again"));
        tab();
        QCOMPARE(focusedName(), QStringLiteral("selectImageButton"));

        // The focus was followed from the first input to the last button.
        const auto reached = [this](const QString &name) {
            return std::any_of(trail.cbegin(), trail.cend(),
                               [&](const QString &t) { return t.startsWith(name + ":"); });
        };
        QVERIFY2(reached("loginMobileField") && reached("conversationRow_g2") && reached("selectImageButton"),
                 qPrintable(trail.join("\n")));
        QVERIFY2(unnamed.isEmpty(), qPrintable("Controls without an accessible name or role:\n" + unnamed.join("\n")));
    }

    // The contacts pane with the keyboard only: Tab through it, arrows and a letter key in the
    // directory, Enter on a row opens the profile; the "+" menu, the search dialog and the request
    // form, each with Enter, Space and typed text.
    void contactsWithTheKeyboardOnly()
    {
        // Signs the user in without the form: the id goes into the storage and the user into the
        // model. Both happen before the window is loaded, so the main page opens for that user.
        // The write is asynchronous and has to finish first.
        test::await(app->storage()->setItem(StorageService::UserIdKey, QString::number(test::Me)));
        app->currentUser()->set(SessionUser{test::Me, QStringLiteral("alice"), QStringLiteral("Alice"), QString(),
                                            QStringLiteral("13800000001")});
        // Two friends under A and one under W, so Down can be tested within a letter and the W key
        // as a jump to another.
        QJsonArray a{friendJson(20, "amy", "131"), friendJson(21, "ann", "132")};
        QJsonArray w{friendJson(22, "wu", "133")};
        backend->onJson(FriendList, ChatFixture::ok(QJsonObject{
                                        {"myFriendList", QJsonArray{QJsonObject{{"firstLetter", "A"}, {"friends", a}},
                                                                    QJsonObject{{"firstLetter", "W"}, {"friends", w}}}},
                                        {"myFriendsIndexList", QJsonArray{"A", "W"}}}));
        backend->onJson(FriendApply, ChatFixture::ok(QJsonArray{}));
        backend->onJson(SearchUser, ChatFixture::ok(QJsonArray{QJsonObject{
                                        {"id", 40}, {"userName", "fay"}, {"mobile", "139"}, {"isFriend", false}}}));
        backend->onJson(AddFriend, ChatFixture::ok(QJsonValue()));
        loadWindow(QStringLiteral("/"));
        if (QTest::currentTestFailed())
            return;

        // The focus is placed by hand with the Tab reason, so the control treats it as coming from
        // the keyboard, as the focus mark requires.
        item(QStringLiteral("contactsButton"))->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        QTRY_VERIFY(item("contactRow_133"));
        // The directory is a single stop: Tab enters it at the first row, and the arrows move
        // inside. The Tab after opening the profile therefore leads to the profile's actions and
        // not to the next row.
        const QStringList order{"contactsSearchField", "addMenuButton", "newFriendEntry", "groupChatEntry",
                                "contactRow_131"};
        item(order.first())->forceActiveFocus(Qt::TabFocusReason);
        for (qsizetype i = 1; i < order.size(); ++i) {
            tab();
            QCOMPARE(focusedName(), order.at(i));
        }
        press(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("contactRow_132"));
        // Jumps from the letter A to the first friend under W. The focus was on row 132, so the
        // key has to work from inside the list.
        press(Qt::Key_W);
        QCOMPARE(focusedName(), QStringLiteral("contactRow_133"));
        press(Qt::Key_Return);
        QTRY_VERIFY(item("friendProfilePane"));
        QCOMPARE(registry->get<MainLayoutPageModel>()->currentFriendMobile(), QStringLiteral("133"));
        tab();
        QCOMPARE(focusedName(), QStringLiteral("setRemarkAction"));
        tab();
        QCOMPARE(focusedName(), QStringLiteral("deleteHistoryAction"));

        // "+" → "搜索朋友" → a number → Enter: the found user's profile; "添加到通讯录" → the form.
        item(QStringLiteral("addMenuButton"))->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        // Opening the menu with Return puts the focus on an entry at once, so a second Return
        // chooses it without Tab.
        QTRY_COMPARE(focusedName(), QStringLiteral("addFriendMenu_searchFriend"));
        press(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("searchNumberField"));
        type("139");
        press(Qt::Key_Return);
        QTRY_VERIFY2(!item("searchFriendDialogFrame"),
                     qPrintable(QString::number(backend->count(SearchUser))
                                + " searches: " + backend->requests(SearchUser).last().body));
        QTRY_VERIFY(item("addToAddressBookButton"));
        item(QStringLiteral("addToAddressBookButton"))->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        // The form takes the focus to its first field when it opens. The test moves on from there
        // with Tab alone.
        QTRY_COMPARE(focusedName(), QStringLiteral("greetingField"));
        tab();
        QCOMPARE(focusedName(), QStringLiteral("applyRemarkField"));
        type("F");
        tab();
        QCOMPARE(focusedName(), QStringLiteral("sendApplyButton"));
        press(Qt::Key_Space);
        // The request travels over the network after the key press, so it is waited for before
        // first() is read below.
        QTRY_COMPARE(backend->count(AddFriend), 1);
        QCOMPARE(backend->requests(AddFriend).first().json().value("friendTag").toString(), QStringLiteral("F"));
        QTRY_VERIFY(!item("applyFriendDialogFrame"));
        QVERIFY2(unnamed.isEmpty(), qPrintable("Controls without an accessible name or role:\n" + unnamed.join("\n")));
    }

    void tabOrder_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("order"); // a full round, starting and ending at the first
        QTest::newRow("sign-in form") << "/login"
                                      << QStringList{"loginMobileField", "loginPasswordField",  "loginButton",
                                                     "goRegisterLink",   "loginPasswordToggle", "minimizeButton",
                                                     "closeButton",      "loginMobileField"};
        QTest::newRow("chat pane") << "/"
                                   << QStringList{"conversationSearchField",
                                                  "conversationRow_g1",
                                                  "messageList",
                                                  "messageInput",
                                                  "sendButton",
                                                  "selectImageButton",
                                                  "chatSearchButton",
                                                  "chatMoreButton",
                                                  "minimizeButton",
                                                  "maximizeButton",
                                                  "closeButton",
                                                  "messagesButton",
                                                  "contactsButton",
                                                  "momentsButton",
                                                  "settingsButton",
                                                  "conversationSearchField"};
    }

    void tabOrder()
    {
        QFETCH(QString, route);
        QFETCH(QStringList, order);
        // The chat pane needs a user and a conversation before the window is loaded, while the
        // sign-in form needs neither.
        if (route == QLatin1String("/")) {
            // Signed in with one conversation in the cache, open.
            test::await(app->storage()->setItem(StorageService::UserIdKey, QString::number(test::Me)));
            app->currentUser()->set(SessionUser{test::Me, QStringLiteral("alice"), QStringLiteral("Alice"), QString(),
                                                QStringLiteral("13800000001")});
            store::MsgListModel row;
            row.groupId = QStringLiteral("g1");
            row.groupName = QStringLiteral("Team");
            row.groupType = 1;
            row.ownerId = test::Me;
            row.lastMsgTime = QDateTime::currentMSecsSinceEpoch();
            row.msgListKey = QStringLiteral("g1_7");
            // The row has to be in the cache before the window is loaded, so that the list can
            // show it and goChat() has a conversation to open.
            app->cache()->updateMsg(row);
        }
        loadWindow(route);
        if (QTest::currentTestFailed())
            return;
        // The second half of the preparation needs the window. The chat is opened through the
        // model, and the message field is waited for because the stops of the chat pane do not
        // exist before it.
        if (route == QLatin1String("/")) {
            QTRY_VERIFY(item("conversationRow_g1"));
            app->msgs()->goChat(QStringLiteral("g1"));
            QTRY_VERIFY(item("messageInput"));
        }
        QQuickItem *first = item(order.first());
        QVERIFY(first);
        first->forceActiveFocus(Qt::TabFocusReason);
        // Starts at 1 because the first stop was focused by hand. The last step must come back to
        // that first stop.
        for (qsizetype i = 1; i < order.size(); ++i) {
            tab();
            QCOMPARE(focusedName(), order.at(i));
        }
        // The focus is now on the last entry, which is the first stop again, so going back starts
        // one before it. For the sign-in form that is index 6, "closeButton", down to index 0, the
        // mobile field.
        for (qsizetype i = order.size() - 2; i >= 0; --i) {
            backtab();
            QCOMPARE(focusedName(), order.at(i));
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable("Controls without an accessible name or role:\n" + unnamed.join("\n")));
    }

    // The message list read with the keyboard alone: what each key does to the view, from the
    // newest messages or from a page further up.
    void messageListKeys_data()
    {
        QTest::addColumn<int>("pageUpsFirst");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("effect");
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("PageUp scrolls a page up") << 0 << int(Qt::Key_PageUp) << none << "up a page";
        QTest::newRow("PageDown scrolls a page down") << 2 << int(Qt::Key_PageDown) << none << "down a page";
        QTest::newRow("PageDown stops at the newest") << 1 << int(Qt::Key_PageDown) << none << "newest";
        QTest::newRow("Up scrolls a line up") << 0 << int(Qt::Key_Up) << none << "up a line";
        QTest::newRow("Down scrolls a line down") << 1 << int(Qt::Key_Down) << none << "down a line";
        QTest::newRow("Down at the newest stays") << 0 << int(Qt::Key_Down) << none << "unmoved";
        QTest::newRow("Ctrl+Home goes to the oldest loaded") << 0 << int(Qt::Key_Home) << ctrl << "oldest";
        QTest::newRow("Home too") << 0 << int(Qt::Key_Home) << none << "oldest";
        QTest::newRow("Ctrl+End goes to the newest") << 3 << int(Qt::Key_End) << ctrl << "newest";
        QTest::newRow("End too") << 3 << int(Qt::Key_End) << none << "newest";
    }

    void messageListKeys()
    {
        QFETCH(int, pageUpsFirst);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, effect);
        openLongChat(124);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *list = item("messageList");
        // The view has settled at the newest message, with a page loaded above the screen.
        QTRY_VERIFY(list->property("atYEnd").toBool());
        QTRY_VERIFY(list->property("contentHeight").toReal() > 3 * list->height());
        item("conversationRow_g1")->forceActiveFocus(Qt::TabFocusReason);
        tab();
        QCOMPARE(focusedName(), QStringLiteral("messageList"));
        for (int i = 0; i < pageUpsFirst; ++i)
            press(Qt::Key_PageUp);
        QVERIFY(pageUpsFirst == 0 || !list->property("atYEnd").toBool());

        const qreal before = list->property("contentY").toReal();
        const qreal page = list->property("pageStep").toReal();
        const qreal line = list->property("lineStep").toReal();
        const int oldestRow = list->property("count").toInt() - 1;
        press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        const qreal moved = list->property("contentY").toReal() - before;

        if (effect == QLatin1String("up a page"))
            QCOMPARE(qRound(moved), -qRound(page));
        else if (effect == QLatin1String("down a page"))
            QCOMPARE(qRound(moved), qRound(page));
        else if (effect == QLatin1String("up a line"))
            QCOMPARE(qRound(moved), -qRound(line));
        else if (effect == QLatin1String("down a line"))
            QCOMPARE(qRound(moved), qRound(line));
        else if (effect == QLatin1String("unmoved"))
            QCOMPARE(qRound(moved), 0);
        else if (effect == QLatin1String("newest"))
            QTRY_VERIFY(list->property("atYEnd").toBool());
        else if (effect == QLatin1String("oldest")) // reaching it may load the next page above it
            QTRY_VERIFY(onScreen(
                list,
                test::findVisibleItem(list, "message_" + app->chat()->messages()->messages().at(oldestRow)->msgKey)));
        // The keys scroll the messages; the focus stays on them.
        QCOMPARE(focusedName(), QStringLiteral("messageList"));
    }

    // The avatars are one Tab stop: the arrows move the mark among them, Enter opens the
    // sender's profile; Tab goes on to the input box, whatever the number of avatars shown.
    void avatarsAreOneTabStop()
    {
        openLongChat(30);
        if (QTest::currentTestFailed())
            return;
        app->cache()->updateContactsList(test::ListedFriend{.friendId = 9,
                                                            .userName = "bob",
                                                            .realName = "Bob",
                                                            .mobile = "13900000009",
                                                            .friendName = "Bob",
                                                            .letter = "B"});
        QQuickItem *list = item("messageList");
        QTRY_VERIFY(list->property("atYEnd").toBool());
        QSignalSpy profile(app->chat(), &chat::ChatPageModel::friendProfileRequested);
        item("conversationRow_g1")->forceActiveFocus(Qt::TabFocusReason);
        tab();
        QCOMPARE(focusedName(), QStringLiteral("messageList"));
        QCOMPARE(list->property("avatarRow").toInt(), -1);
        // The newest message is the user's own (row 0); Left marks it, then the one above.
        press(Qt::Key_Left);
        QCOMPARE(list->property("avatarRow").toInt(), 0);
        press(Qt::Key_Left);
        QCOMPARE(list->property("avatarRow").toInt(), 1);
        press(Qt::Key_Left);
        press(Qt::Key_Right);
        QCOMPARE(list->property("avatarRow").toInt(), 1);
        QVERIFY(ringShown(test::findVisibleItem(list, "message_" + app->chat()->messages()->messages().at(1)->msgKey)));
        press(Qt::Key_Return);
        QCOMPARE(profile.size(), 1);
        QCOMPARE(profile.first().first().toString(), QStringLiteral("13900000009"));
        // Enter on one's own avatar opens nothing.
        press(Qt::Key_Right);
        press(Qt::Key_Space);
        QCOMPARE(profile.size(), 1);
        tab();
        QCOMPARE(focusedName(), QStringLiteral("messageInput"));
        backtab();
        QCOMPARE(focusedName(), QStringLiteral("messageList"));
    }

    // A chat opened with more unread messages than a page: "跳到第一条未读" is offered, reads
    // older pages until the first unread one and brings the "以下为新消息" line on screen; then
    // it goes.
    void jumpToTheFirstUnread()
    {
        openLongChat(124, 70);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *list = item("messageList");
        QTRY_VERIFY(list->property("atYEnd").toBool());
        QTRY_VERIFY(item("jumpToFirstUnreadButton"));
        QCOMPARE(item("jumpToFirstUnreadButton")->property("text").toString(), QStringLiteral("跳到第一条未读"));
        QCOMPARE(app->chat()->messages()->firstUnreadRow(), -1); // not in the first page
        item("jumpToFirstUnreadButton")->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        const int row = app->chat()->messages()->firstUnreadRow();
        QCOMPARE(row, 69);
        QTRY_VERIFY(onScreen(list, item("newMessagesMarker")));
        QTRY_VERIFY(!item("jumpToFirstUnreadButton"));
    }

    // The window's own keys: Ctrl+/ lists the shortcuts, Ctrl+Q asks before quitting (saying
    // so when a call goes on), Escape closes the question, the settings pop-up follows the
    // arrows round its rows.
    void windowKeys()
    {
        openLongChat(3);
        if (QTest::currentTestFailed())
            return;
        QSignalSpy quit(engine.get(), &QQmlEngine::quit);
        item("conversationRow_g1")->forceActiveFocus(Qt::TabFocusReason);

        press(Qt::Key_Slash, Qt::ControlModifier);
        QTRY_VERIFY(item("shortcutListTitle"));
        for (const char *shortcut : {"shortcut_Ctrl+Q", "shortcut_Ctrl+Enter", "shortcut_PageUp / PageDown",
                                     "shortcut_Ctrl+Home", "shortcut_Ctrl+F", "shortcut_Ctrl+/"})
            QVERIFY2(item(QString::fromLatin1(shortcut)), shortcut);
        press(Qt::Key_Escape);
        QTRY_VERIFY(!item("shortcutListTitle"));
        QTRY_COMPARE(focusedName(), QStringLiteral("conversationRow_g1"));

        press(Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(item("confirmTitle"));
        QCOMPARE(item("confirmTitle")->property("text").toString(), QStringLiteral("退出程序"));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!item("confirmTitle"));
        QCOMPARE(quit.size(), 0);
        QTRY_COMPARE(focusedName(), QStringLiteral("conversationRow_g1"));

        app->callPresence()->begin(QStringLiteral("call-1"));
        press(Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(item("confirmTitle"));
        bool warned = false;
        for (QQuickItem *text : item("confirmTitle")->parentItem()->childItems())
            warned =
                warned || text->property("text").toString().contains(QStringLiteral("正在通话中，退出程序将挂断通话"));
        QVERIFY(warned);
        for (int i = 0; i < 4 && focusedName() != QLatin1String("confirmOk"); ++i)
            tab();
        QCOMPARE(focusedName(), QStringLiteral("confirmOk"));
        press(Qt::Key_Space);
        QTRY_COMPARE(quit.size(), 1);
        app->callPresence()->clear();

        // The settings pop-up: Down goes to the next row, Up from the first to the last.
        QTRY_VERIFY(!item("confirmTitle"));
        item("settingsButton")->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        QTRY_VERIFY(item("settingsRow_personalInfo"));
        item("settingsRow_personalInfo")->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("settingsRow_accountAndSecurity"));
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        QCOMPARE(focusedName(), QStringLiteral("settingsRow_quit"));
        press(Qt::Key_Space);
        QTRY_VERIFY(item("confirmTitle"));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!item("confirmTitle"));
        QCOMPARE(quit.size(), 1);
    }

    // The chat settings of a group the user is a member of: the "more" button opens them, Tab
    // goes through the members and the rows, Space turns a switch.
    void chatSettingsWithTheKeyboard()
    {
        // The answer to the change of the mute setting that Space triggers further down.
        backend->onJson(QStringLiteral("/corvale/imGroupUser/updateMyGroupSet"), ChatFixture::ok(QJsonValue()));
        test::await(app->storage()->setItem(StorageService::UserIdKey, QString::number(test::Me)));
        app->currentUser()->set(SessionUser{test::Me, QStringLiteral("alice"), QStringLiteral("Alice"), QString(),
                                            QStringLiteral("13800000001")});
        store::MsgListModel row;
        row.groupId = QStringLiteral("g1");
        row.groupName = QStringLiteral("Team");
        row.groupType = 1;
        row.ownerId = test::Me;
        row.lastMsgTime = QDateTime::currentMSecsSinceEpoch();
        row.msgListKey = QStringLiteral("g1_7");
        app->cache()->updateMsg(row);
        loadWindow(QStringLiteral("/"));
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(item("conversationRow_g1"));
        app->msgs()->goChat(QStringLiteral("g1"));
        QTRY_VERIFY(item("messageInput"));
        // The settings are opened once the member list has arrived, because the tiles in the Tab
        // order below are made from it.
        QTRY_VERIFY(app->chat()->memberList()->contains(test::Me));

        item("chatMoreButton")->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        QTRY_VERIFY(item("memberTile_9"));
        const QStringList order{"chatMoreButton",  "memberTile_7",   "memberTile_9",  "addMemberTile",
                                "groupNameRow",    "groupAvatarRow", "muteRow",       "pinRow",
                                "clearHistoryRow", "exitGroupRow",   "minimizeButton"};
        for (qsizetype i = 1; i < order.size(); ++i) {
            tab();
            QCOMPARE(focusedName(), order.at(i));
        }
        // Only counts steps: from "minimizeButton" at index 10, four steps back pass 9, 8 and 7
        // and stop at index 6, "muteRow". Inserting a row before it in the list means changing the
        // 6.
        for (qsizetype i = order.size() - 2; i >= 6; --i)
            backtab();
        QCOMPARE(focusedName(), QStringLiteral("muteRow"));
        QVERIFY(ringShown(focused()));
        press(Qt::Key_Space);
        // The change has to reach both places, the cached conversation and the switch on screen.
        // getMessage() finds the row because it was put into the cache at the start of the test.
        QTRY_VERIFY(app->cache()->getMessage("g1")->isMuted);
        QTRY_VERIFY(item("muteRow")->property("checked").toBool());

        // The plus tile opens the member dialog: typing searches, Tab reaches the list, Space
        // ticks the current friend, arrows move; Escape closes it and drops the choice.
        auto friendJson = [](qint64 id, const QString &name, const QString &initials) {
            // Hides the function of the same name above for the rest of this test and adds the
            // initials. The record id is ten times the friend id, so 3 has 30, and the selection
            // checked below shows that the friend id is the one used.
            return QJsonObject{{"chatNumber", "n" + QString::number(id)},
                               {"friendId", id},
                               {"friendMobile", "1390000000" + QString::number(id)},
                               {"friendName", name},
                               {"id", id * 10},
                               {"mobile", "1390000000" + QString::number(id)},
                               {"status", 1},
                               {"updateTime", "2025-12-06 10:00:00"},
                               {"headImg", ""},
                               {"userName", name},
                               {"realName", name},
                               {"friendTag", ""},
                               {"banDel", 0},
                               {"systemUser", 0},
                               {"initials", initials}};
        };
        backend->onJson(contacts::OperateGroupMemberPageModel::AddListPath,
                        ChatFixture::ok(QJsonArray{friendJson(3, "amy", "A"), friendJson(4, "bob", "B")}));
        item("addMemberTile")->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        QTRY_COMPARE(focusedName(), QStringLiteral("memberSearchField"));
        // The friends come from the backend, so the last row is waited for. Tab would otherwise
        // reach a list that is still empty.
        QTRY_VERIFY(item("memberPickRow_4"));
        tab();
        // The list may hand the focus to its current row. hasActiveFocus() is also true for a
        // focus scope whose child holds the focus, so it is asked instead of comparing names.
        QVERIFY(item("memberPickList")->hasActiveFocus());
        auto &members = *app->operateMembers();
        // Space ticks friend 3, Down moves to friend 4 and the second Space ticks that one, which
        // gives 3 and 4 in this order.
        press(Qt::Key_Space);
        press(Qt::Key_Down);
        QVERIFY(item("memberPickList")->hasActiveFocus());
        press(Qt::Key_Space);
        QCOMPARE(members.selectedIds(), (QList<qint64>{3, 4}));
        QTRY_VERIFY(item("memberPickRow_4")->property("ticked").toBool());
        tab();
        QCOMPARE(focusedName(), QStringLiteral("memberSureButton"));
        // Pressed on the confirming button itself, so Escape must cancel from there too. The empty
        // selection afterwards shows that the two ticks were dropped and will not be there when
        // the dialog is opened again.
        press(Qt::Key_Escape);
        QTRY_VERIFY(!item("memberPickList"));
        QVERIFY(members.selectedIds().isEmpty());
        QVERIFY2(unnamed.isEmpty(), qPrintable("Controls without an accessible name or role:\n" + unnamed.join("\n")));
    }
};

// The application object comes first, since the fixtures, the accessibility interfaces and the
// window need it. It also outlives the test object, which is destroyed before it at the end of
// main.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    KeyboardTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_keyboard.moc"
