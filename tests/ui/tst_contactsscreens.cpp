// The contacts screens in the real window, offscreen, over the real models and the loopback
// backend: the directory with its letter headers, search and empty state, the request badge of
// the "新的朋友" entry, the profile beside the directory, the new-friends dialog with its three
// kinds of rows, the "+" menu, the search dialog (empty field, a user found) and the send-request
// dialog, and the profile dialog a chat opens.
#include "ContactsFixture.h"
#include "HostileText.h"
#include "QmlWarnings.h"
#include "QuickItems.h"

#include "contacts/CreateGroupPageModel.h"
#include "core/ModelRegistry.h"
#include "core/Navigator.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "QmlModules.h"

using namespace quorix;
using namespace quorix::test;

// QtTest calls init before and cleanup after each test slot and each hostileFriend row, so a test
// starts with a new fixture, engine and window. Tests set canned replies on the fixture's backend,
// act on items found by name, then check item properties, model state and the requests the backend
// recorded. A reply has to be set before the step that triggers its request.
class ContactsScreensTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ContactsFixture> fx;
    // Declared after fx so that it is destroyed before fx: the QML objects it owns work on the
    // fixture's models.
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Not owned: it is the engine's root object and dies with the engine, so it is valid between
    // init and cleanup.
    QQuickWindow *window = nullptr;

    // Gives null when no visible item has the name, which the tests use to check that something is
    // gone, as in !item("newFriendEntryBadge").
    QQuickItem *item(const QString &name) { return findVisibleItem(window, name); }
    // A failed QVERIFY2 marks the test failed but returns from this helper alone; the calling test
    // goes on with its next line. Wait for the item with QTRY_VERIFY first, because click looks
    // once and does not retry.
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        clickItem(window, target);
    }
    // The marker "<absent>" keeps an item that is not there apart from one with an empty text. It
    // also lets QTRY_COMPARE poll for an item that has yet to appear, without touching a null
    // pointer.
    QString textOf(const QString &name)
    {
        QQuickItem *i = item(name);
        return i ? i->property("text").toString() : QStringLiteral("<absent>");
    }
    // Adds to what the field holds, since focusing does not clear it: typing "哥" into a field
    // showing "wu" gives "wu哥". Tests that need another text send Backspace first.
    void typeInto(const QString &name, const QString &text)
    {
        QQuickItem *field = item(name);
        QVERIFY2(field, qPrintable(name));
        field->forceActiveFocus();
        // Typed as the window receives it: a key event carrying the text of each character.
        for (const QChar c : text) {
            // The key code is 0 and the text alone carries the character, so characters without a
            // Qt::Key, such as Chinese ones, go the same way. Each QChar is its own event, so a
            // character outside the basic plane would arrive as two halves.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            // sendEvent delivers before it returns, so the events can live on the stack and the
            // characters arrive in order.
            QGuiApplication::sendEvent(window, &press);
            QGuiApplication::sendEvent(window, &release);
        }
    }

    // The default data for the tests: four friends under three letters and three requests in
    // different states. A test that needs other data sets its own reply for the same request
    // before it opens the contacts.
    void serveDirectory()
    {
        // B has two friends, so a header per letter can be told from a header per row. User 21
        // carries "老友" besides the name "bea", to show which of the two a row displays.
        fx->backend.onJson(FriendList,
                           ContactsFixture::friendList(
                               {{"B", QJsonArray{ContactsFixture::friendJson(1, 20, "bob", "131"),
                                                 ContactsFixture::friendJson(2, 21, "bea", "132", "老友", "BEA")}},
                                {"W", QJsonArray{ContactsFixture::friendJson(3, 22, "wu", "133")}},
                                {"#", QJsonArray{ContactsFixture::friendJson(4, 23, "8ball", "134")}}}));
        // The states 0, 1 and 2 give the three kinds of rows: 30 can be accepted or rejected, 31
        // reads "已通过" and 32 reads "等待验证".
        fx->backend.onJson(FriendApply,
                           ContactsFixture::ok(QJsonArray{ContactsFixture::applyJson(30, "30_7", 0, false, "carl"),
                                                          ContactsFixture::applyJson(31, "31_7", 1, true, "dora"),
                                                          ContactsFixture::applyJson(32, "7_32", 2, false, "eve")}));
    }

private slots:
    void init()
    {
        // Comes before the engine exists, so that warnings raised while the QML loads count as
        // well.
        test::failOnQmlWarnings();
        fx = std::make_unique<ContactsFixture>();
        // The helper is one shared instance, so each test has to point it at its own fixture's
        // texts, and before the QML that looks them up is loaded.
        LocalizationHelper::instance()->setAppLookup(fx->texts);
        // Set before the window loads, so that a request sent as early as startup already finds
        // its reply.
        serveDirectory();
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->load(QUrl(QStringLiteral("qrc:/Quorix/MainWindow/qml/AppWindow.qml")));
        // A QML file that fails to load leaves no root object; stopping here avoids calling
        // first() on an empty list.
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        // A fixed size keeps the layout the same from run to run. A list view creates rows for
        // about its visible area, so a much lower window could leave rows uncreated that the tests
        // look up by name.
        window->resize(1250, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // An exposed window may not have its page yet; the tests click right away, so init waits
        // for the main page.
        QTRY_VERIFY(item("mainLayoutPage"));
    }

    void cleanup()
    {
        // The engine goes first, while the models its items are bound to still exist. That also
        // destroys the window, hence the null before the fixture is released.
        engine.reset();
        window = nullptr;
        fx.reset();
    }

    void directoryWithHeadersSearchAndBadge()
    {
        click("contactsButton");
        QTRY_VERIFY(item("contactRow_134"));
        // Three requests are served but the badge counts one, so it is not the length of the list.
        QTRY_COMPARE(textOf("newFriendEntryBadgeText"), QStringLiteral("1"));
        QStringList headers;
        // Walks the items of the list view's content and collects the headers that are visible.
        // Bob and bea share B, so four friends give three headers.
        for (QQuickItem *i : item("contactsDirectory")->property("contentItem").value<QQuickItem *>()->childItems())
            if (QQuickItem *h = findVisibleItem(i, "letterHeader"))
                headers.append(h->property("text").toString());
        // The order of child items need not be the order on screen, so the headers are sorted
        // before comparing. "#" sorts before letters, which is why it is first here but last in
        // letterList below.
        std::sort(headers.begin(), headers.end());
        QCOMPARE(headers, (QStringList{"#", "B", "W"}));
        // User 21 is called "bea", yet the row has to show the remark.
        QCOMPARE(findVisibleItem(item("contactRow_132"), "contactName")->property("text").toString(),
                 QStringLiteral("老友"));

        // No served friend matches "zzz", so the directory empties and the label takes its place.
        typeInto("contactsSearchField", "zzz");
        QTRY_VERIFY(item("noFriendLabel"));
        QCOMPARE(item("contactsDirectory")->property("count").toInt(), 0);
        QVERIFY(item("letterBar")); // all letters stay
        QCOMPARE(fx->contacts.letterList(), (QStringList{"B", "W", "#"}));

        // Sets the count on the model directly, without a request. At zero the badge has to
        // vanish, not read "0".
        fx->home.updateContactsBadge(0);
        QTRY_VERIFY(!item("newFriendEntryBadge"));
    }

    void rowShowsTheProfileHighlighted()
    {
        // The profile is filled from a user search. The true in this reply goes with the "send
        // message" button; searchAndSendRequest serves false and gets the "add" button instead.
        fx->backend.onJson(SearchUser,
                           ContactsFixture::ok(QJsonArray{ContactsFixture::userJson(22, "133", true, "wu")}));
        click("contactsButton");
        QTRY_VERIFY(item("contactRow_133"));
        click("contactRow_133");
        QTRY_VERIFY(item("friendProfilePane"));
        QTRY_COMPARE(textOf("profileName"), QStringLiteral("wu"));
        // Friend 22 is served without a remark, so the profile shows the placeholder text.
        QCOMPARE(textOf("profileRemark"), QStringLiteral("未设置"));
        QVERIFY(item("sendMessageButton"));
        QVERIFY(!item("addToAddressBookButton"));
        // Checked on two rows, so that a highlight on every row would fail too.
        QCOMPARE(item("contactRow_133")->property("selected").toBool(), true);
        QCOMPARE(item("contactRow_131")->property("selected").toBool(), false);
    }

    void newFriendsDialog()
    {
        fx->backend.onJson(RejectApply, ContactsFixture::ok(QJsonValue()));
        click("contactsButton");
        QTRY_VERIFY(item("newFriendEntry"));
        // Waits for the model to hold the three requests, so the dialog opens on loaded data.
        QTRY_COMPARE(fx->contacts.friendApplyList()->rowCount(), 3);
        click("newFriendEntry");
        QTRY_VERIFY(item("friendApplyRow_30"));
        // The last request first; waiting rows have the two buttons, the others a status text.
        QVERIFY(item("friendApplyRow_32")->y() < item("friendApplyRow_30")->y());
        QVERIFY(findVisibleItem(item("friendApplyRow_30"), "passButton"));
        QCOMPARE(findVisibleItem(item("friendApplyRow_31"), "applyStatus")->property("text").toString(),
                 QStringLiteral("已通过"));
        QCOMPARE(findVisibleItem(item("friendApplyRow_32"), "applyStatus")->property("text").toString(),
                 QStringLiteral("等待验证"));
        QVERIFY(!findVisibleItem(item("friendApplyRow_32"), "passButton"));
        clickItem(window, findVisibleItem(item("friendApplyRow_30"), "rejectButton"));
        QTRY_COMPARE(fx->backend.count(RejectApply), 1);
        // The answer names the user, 30, and not the request's own id "30_7".
        QCOMPARE(fx->backend.requests(RejectApply).first().json().value("unapplyUserId").toInteger(), 30);
        click("dialogCloseButton");
        QTRY_VERIFY(!item("newFriendsDialogFrame"));
    }

    // A request from a user whose id does not fit 32 bits is answered for that user.
    void requestOfALargeIdIsAnsweredForIt()
    {
        // Above 2^32, so 32 bits cannot hold it, and far below 2^53, so it stays exact even where
        // a JSON number is kept as a double.
        const qint64 big = 5'000'000'007;
        // Takes the place of the three requests set in init; the wait for a row count of 1
        // confirms that this reply is the one in the model.
        fx->backend.onJson(FriendApply, ContactsFixture::ok(QJsonArray{ContactsFixture::applyJson(
                                            big, QString::number(big) + "_7", 0, false, "big")}));
        fx->backend.onJson(RejectApply, ContactsFixture::ok(QJsonValue()));
        click("contactsButton");
        QTRY_COMPARE(fx->contacts.friendApplyList()->rowCount(), 1);
        click("newFriendEntry");
        // Named by the whole id (an int would have cut it to 705032711).
        QTRY_VERIFY(item("friendApplyRow_" + QString::number(big)));
        QCOMPARE(item("friendApplyRow_" + QString::number(big))->property("applyId").toLongLong(), big);
        QQuickItem *reject = findVisibleItem(item("friendApplyRow_" + QString::number(big)), "rejectButton");
        QVERIFY(reject);
        clickItem(window, reject);
        QTRY_COMPARE(fx->backend.count(RejectApply), 1);
        QCOMPARE(fx->backend.requests(RejectApply).first().json().value("unapplyUserId").toInteger(), big);
    }

    // "+" → "搜索朋友": an empty search sends nothing and the dialog stays; a user found closes it
    // and shows the profile with "添加到通讯录", which opens the request form.
    void searchAndSendRequest()
    {
        fx->backend.onJson(SearchUser,
                           ContactsFixture::ok(QJsonArray{ContactsFixture::userJson(40, "13900000040", false, "fay")}));
        fx->backend.onJson(AddFriend, ContactsFixture::ok(QJsonValue()));
        click("contactsButton");
        QTRY_VERIFY(item("addMenuButton"));
        click("addMenuButton");
        QTRY_VERIFY(item("addFriendMenuCard"));
        QVERIFY(item("addFriendMenu_createGroupChat"));
        click("addFriendMenu_searchFriend");
        QTRY_VERIFY(item("searchFriendDialogFrame"));
        QVERIFY(!item("addFriendMenuCard"));
        click("searchButton");
        // That nothing was sent cannot be polled for: a count of 0 is true at once. The pause
        // gives a wrongly sent request time to reach the backend.
        QTest::qWait(50);
        QCOMPARE(fx->backend.count(SearchUser), 0);
        QVERIFY(item("searchFriendDialogFrame"));

        // Typed with country code and spaces; the request must carry the bare number,
        // "13900000040".
        typeInto("searchNumberField", "+86 139 0000 0040");
        click("searchButton");
        QTRY_VERIFY(!item("searchFriendDialogFrame"));
        QCOMPARE(fx->backend.requests(SearchUser).last().json().value("keyWord").toString(),
                 QStringLiteral("13900000040"));
        QTRY_VERIFY(item("friendProfilePane"));
        QTRY_COMPARE(textOf("profileName"), QStringLiteral("fay"));
        QVERIFY(!item("sendMessageButton"));
        click("addToAddressBookButton");
        QTRY_VERIFY(item("applyFriendDialogFrame"));
        // The greeting is filled in by the dialog and left untouched here, so the same text must
        // come back as "description" in the request.
        QCOMPARE(textOf("greetingField"), QStringLiteral("我是 alice"));
        // Typing adds to the field, so "F" alone in the request also shows that the remark started
        // empty.
        typeInto("applyRemarkField", "F");
        click("sendApplyButton");
        QTRY_VERIFY(!item("applyFriendDialogFrame"));
        const QJsonObject body = fx->backend.requests(AddFriend).first().json();
        QCOMPARE(body.value("friendId").toInteger(), 40);
        QCOMPARE(body.value("friendTag").toString(), QStringLiteral("F"));
        QCOMPARE(body.value("description").toString(), QStringLiteral("我是 alice"));
    }

    // The one-field dialogs start from the person in front of them: the search field empty
    // (not the last number), the remark from this friend's name; Enter confirms the remark.
    void dialogsStartFromThePersonInFrontOfThem()
    {
        click("contactsButton");
        QTRY_VERIFY(item("addMenuButton"));
        click("addMenuButton");
        QTRY_VERIFY(item("addFriendMenuCard"));
        click("addFriendMenu_searchFriend");
        QTRY_VERIFY(item("searchFriendDialogFrame"));
        typeInto("searchNumberField", "139");
        click("dialogCloseButton");
        QTRY_VERIFY(!item("searchFriendDialogFrame"));
        click("addMenuButton");
        QTRY_VERIFY(item("addFriendMenuCard"));
        click("addFriendMenu_searchFriend");
        QTRY_VERIFY(item("searchFriendDialogFrame"));
        // An absent field would read "<absent>", so this passes only for a field that is there and
        // empty, although "139" was typed before closing.
        QCOMPARE(textOf("searchNumberField"), QString());
        click("dialogCloseButton");
        QTRY_VERIFY(!item("searchFriendDialogFrame"));

        fx->backend.onJson(SearchUser,
                           ContactsFixture::ok(QJsonArray{ContactsFixture::userJson(22, "133", true, "wu")}));
        fx->backend.onJson(SetRemark, ContactsFixture::ok(QJsonValue()));
        QTRY_VERIFY(item("contactRow_133"));
        // Leaves another friend's text in the model, as an earlier visit would; opening the dialog
        // for wu has to replace it.
        fx->app->friendSet()->setRemarkText(QStringLiteral("typed for bob"));
        click("contactRow_133");
        QTRY_COMPARE(textOf("profileName"), QStringLiteral("wu"));
        click("setRemarkAction");
        QTRY_VERIFY(item("remarkField"));
        QCOMPARE(textOf("remarkField"), QStringLiteral("wu"));
        // Checked before typeInto, which forces the focus itself and would hide a dialog that does
        // not focus its field.
        QTRY_VERIFY(item("remarkField")->hasActiveFocus());
        typeInto("remarkField", "哥");
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(fx->backend.count(SetRemark), 1);
        QCOMPARE(fx->backend.requests(SetRemark).first().json().value("friendName").toString(), QStringLiteral("wu哥"));
        QTRY_VERIFY(!item("remarkField"));
    }

    void profileDialogFromAChat()
    {
        // This test does not open the contacts screen, so it puts the friend into the store
        // itself. The 20 passed to goFriendInfo is this friend's user id.
        fx->store.updateContactsList(ContactsFixture::listed(ContactsFixture::friendJson(1, 20, "bob", "131"), "B"));
        fx->chat.goFriendInfo(20);
        QTRY_VERIFY(item("friendProfileDialogFrame"));
        QTRY_COMPARE(textOf("profileName"), QStringLiteral("bob"));
        QVERIFY(item("deleteFriendAction"));
        click("dialogCloseButton");
        QTRY_VERIFY(!item("friendProfileDialogFrame"));
    }

    // A hostile friend (name, remark, request) and a hostile user found by search, and a hostile
    // group name, in every contacts screen that draws them: the directory, the profile, the
    // new-friends dialog, the group list, the create-group dialog and the search result. Nothing
    // in them is fetched, linked or styled.
    void hostileFriend_data() { hostileRows(); }

// A macro because its return has to leave the test function: a failed check inside verifyScreen
// returns from verifyScreen alone. It uses the local h, so it works only where that name is in
// scope; do/while makes it a single statement.
#define SCREEN(where, atLeast)                                                                                         \
    do {                                                                                                               \
        verifyScreen(*engine, window, fx->backend, h, where, atLeast);                                                 \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

    void hostileFriend()
    {
        QFETCH(QString, hostile);
        // The text is built with the loopback backend's own address, and verifyScreen is given
        // that same backend along with the window.
        const HostileText h = hostileText(fx->backend.baseUrl(), hostile.toLatin1().constData());
        serveTrap(fx->backend);
        fx->backend.onJson(FriendList,
                           ContactsFixture::friendList(
                               {{"H", QJsonArray{ContactsFixture::friendJson(1, 20, h.text, "131", h.text, h.text)}}}));
        fx->backend.onJson(FriendApply,
                           ContactsFixture::ok(QJsonArray{ContactsFixture::applyJson(30, "30_7", 0, false, h.text)}));
        fx->backend.onJson(
            SearchUser, ContactsFixture::ok(QJsonArray{ContactsFixture::userJson(40, "13900000040", false, h.text)}));
        // Group names reach the group list through the stored conversations, so the hostile name
        // goes in as a conversation row.
        fx->store.updateMsg(*fx->row("g1", h.text, 1000));

        click("contactsButton");
        QTRY_VERIFY(item("contactRow_131"));
        SCREEN("directory", 1);

        click("contactRow_131");
        QTRY_VERIFY(item("friendProfilePane"));
        // The label must hold the raw text, character for character.
        QTRY_COMPARE(textOf("profileName"), h.text);
        SCREEN("profile", 2);

        click("newFriendEntry");
        QTRY_VERIFY(item("friendApplyRow_30"));
        SCREEN("friend requests", 1);
        click("dialogCloseButton");
        QTRY_VERIFY(!item("newFriendsDialogFrame"));

        click("groupChatEntry");
        QTRY_VERIFY(item("groupLabel"));
        SCREEN("group list", 1);
        click("dialogCloseButton");
        QTRY_VERIFY(!item("groupListDialogFrame"));

        click("addMenuButton");
        QTRY_VERIFY(item("addFriendMenuCard"));
        click("addFriendMenu_createGroupChat");
        QTRY_VERIFY(item("chooseRow_20"));
        SCREEN("create group", 1);
        click("dialogCloseButton");
        QTRY_VERIFY(!item("createGroupDialogFrame"));

        click("addMenuButton");
        QTRY_VERIFY(item("addFriendMenuCard"));
        click("addFriendMenu_searchFriend");
        QTRY_VERIFY(item("searchFriendDialogFrame"));
        typeInto("searchNumberField", "13900000040");
        click("searchButton");
        // The friend's profile is still open from before and has the same name, so the name cannot
        // tell when the result has arrived. The add button can: it belongs to a user who is not a
        // friend.
        QTRY_VERIFY(item("addToAddressBookButton"));
        QTRY_COMPARE(textOf("profileName"), h.text);
        SCREEN("search result", 1);
    }
#undef SCREEN

    // "+" → "创建群聊" with the keyboard only: "完成" with nobody chosen says why and stays; two
    // friends chosen with Space, "完成" opens the name dialog, a name of blanks is refused there,
    // Enter in the name creates the group, which opens a second later as the dialog closes. The
    // group then shows in the group list of the "群聊" entry.
    void createGroupWithTheKeyboard()
    {
        const QString launch = QStringLiteral("/corvale/imChatGroup/launchChatGroup");
        fx->backend.onJson(launch, ContactsFixture::ok(QJsonObject{{"groupId", "g9"}}));
        fx->backend.onJson(GroupInfo, ContactsFixture::ok(ContactsFixture::groupInfo("g9", "Team", 1, 0,
                                                                                     "2025-12-06 10:00:00", 0, Me, 3)));
        // The member list is served empty, so the 3 in the title "Team(3)" is not counted from it.
        fx->backend.onJson(QStringLiteral("/corvale/imChatGroup/getChatGroupMembers"),
                           ContactsFixture::ok(QJsonArray{}));
        QVERIFY(fx->openSocket());
        click("contactsButton");
        // The friends must be loaded before the dialog opens, as they are the rows to choose from.
        QTRY_VERIFY(item("contactRow_134"));
        click("addMenuButton");
        QTRY_VERIFY(item("addFriendMenuCard"));
        auto key = [this](int k) { QTest::keyClick(window, Qt::Key(k)); };
        // Gives an empty name while nothing has focus, so that QTRY_COMPARE can keep polling as
        // dialogs open and close.
        auto focused = [this] {
            const QString name = window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString();
            // The list hands its focus to its current row.
            return name.startsWith("chooseRow_") ? QStringLiteral("createGroupFriends") : name;
        };
        key(Qt::Key_Tab);
        QTRY_COMPARE(focused(), QStringLiteral("addFriendMenu_createGroupChat"));
        key(Qt::Key_Space);
        QTRY_VERIFY(item("createGroupDialogFrame"));
        QTRY_COMPARE(focused(), QStringLiteral("createGroupSearchField"));

        // Nobody chosen: "完成" says why and the dialog stays.
        key(Qt::Key_Tab);
        QTRY_COMPARE(focused(), QStringLiteral("createGroupFriends"));
        key(Qt::Key_Tab);
        QTRY_COMPARE(focused(), QStringLiteral("finishButton"));
        key(Qt::Key_Return);
        QTRY_COMPARE(textOf("createGroupProblem"), QStringLiteral("请至少选择一位好友"));
        QVERIFY(item("createGroupDialogFrame"));

        // Two friends, chosen in the list with Space.
        key(Qt::Key_Backtab);
        QTRY_COMPARE(focused(), QStringLiteral("createGroupFriends"));
        // Space ticks the current row and Down moves to the next, so two different friends end up
        // chosen.
        key(Qt::Key_Space);
        key(Qt::Key_Down);
        key(Qt::Key_Space);
        QTRY_COMPARE(fx->app->createGroup()->selectedIds().size(), 2);
        // Goes by the ids the model holds, so the test does not depend on which friends come first
        // in the list, and checks that the rows on screen agree with the model.
        for (qint64 id : fx->app->createGroup()->selectedIds())
            QTRY_VERIFY(item("chooseRow_" + QString::number(id))->property("ticked").toBool());
        // Choosing someone must also clear the message of the refused attempt.
        QVERIFY(!item("createGroupProblem"));
        key(Qt::Key_Tab);
        QTRY_COMPARE(focused(), QStringLiteral("finishButton"));
        key(Qt::Key_Return);
        QTRY_VERIFY(item("groupInfoDialogFrame"));
        QVERIFY(!item("createGroupDialogFrame"));
        QTRY_COMPARE(focused(), QStringLiteral("groupNameInput"));

        // A name of blanks is refused in the dialog, nothing sent.
        typeInto("groupNameInput", "  ");
        key(Qt::Key_Return);
        QTRY_COMPARE(textOf("groupInfoProblem"), QStringLiteral("群名称不能只有空格"));
        QCOMPARE(fx->backend.count(launch), 0);

        // Two presses for the two blanks; without them the name would become "  Team".
        key(Qt::Key_Backspace);
        key(Qt::Key_Backspace);
        typeInto("groupNameInput", "Team");
        key(Qt::Key_Return);
        QTRY_COMPARE(fx->backend.count(launch), 1);
        // Two friends were chosen, yet three members are sent: one more is added to the selection.
        QCOMPARE(fx->backend.requests(launch).first().json().value("chatGroupMembers").toArray().size(), 3);
        QTRY_VERIFY(fx->toasts.contains("success:创建成功"));
        // Moves the fixture's clock by the second the dialog stays open, so the test does not have
        // to sleep.
        fx->clock.advance(1000);
        QTRY_VERIFY(!item("groupInfoDialogFrame"));
        QTRY_COMPARE(fx->chatTitle(), QStringLiteral("Team(3)"));
        // Creating the group also leaves the contacts: the menu has moved to the messages.
        QCOMPARE(fx->menuKey(), MainLayoutPageModel::MenuMsg);
    }

    // The "群聊" entry opens the group list: a group is listed with "【群组】", Enter opens it
    // and closes the dialog; a search matching nothing shows "暂无好友".
    void groupListWithTheKeyboard()
    {
        fx->store.updateMsg(*fx->row("g1", "abc", 1000));
        // A second conversation that is not a group, whose name shares the letter "b" with "abc"
        // for the search below.
        fx->store.updateMsg(*fx->row("p1", "bob", 900, "0", false, false, 0));
        fx->backend.onJson(GroupInfo, ContactsFixture::ok(ContactsFixture::groupInfo("g1", "abc", 1, 0)));
        fx->backend.onJson(QStringLiteral("/corvale/imChatGroup/getChatGroupMembers"),
                           ContactsFixture::ok(QJsonArray{}));
        click("contactsButton");
        QTRY_VERIFY(item("groupChatEntry"));
        click("groupChatEntry");
        QTRY_VERIFY(item("groupListDialogFrame"));
        QTRY_COMPARE(textOf("groupLabel"), QStringLiteral("abc【群组】"));
        QVERIFY(!item("noGroupLabel"));
        typeInto("groupSearchField", "zz");
        QTRY_VERIFY(item("noGroupLabel"));
        QCOMPARE(textOf("noGroupLabel"), QStringLiteral("暂无好友"));
        // Focus is still in the search field, so the keys edit it: "zz" is removed and "b" typed,
        // which "abc" contains.
        QTest::keyClick(window, Qt::Key_Backspace);
        QTest::keyClick(window, Qt::Key_Backspace);
        QTest::keyClick(window, Qt::Key_B);
        QTRY_VERIFY(item("groupLabel"));
        // Tab leaves the search field for the list, where Return opens the group.
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!item("groupListDialogFrame"));
        QTRY_COMPARE(fx->chatTitle(), QStringLiteral("abc(3)"));
    }
};

int main(int argc, char *argv[])
{
    // The application object must exist before a window is created, and is declared first so that
    // it outlives the test object.
    QGuiApplication app(argc, argv);
    ContactsScreensTest test;
    // qExec returns 0 when all tests pass, which becomes the exit code the test runner reads.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_contactsscreens.moc"
