// The chat screens loaded offscreen over the real conversation and chat models (loopback
// backend, cache in a temporary folder, user 7): conversation rows with their badges, titles
// and previews; the red-envelope, transfer and system lines; avatars; the image viewer's
// arrows; older pages loaded by scrolling to the top without moving what is on screen; the
// input box's Enter and the send button's colour.
#include "ChatFixture.h"
#include "ListedFriend.h"

#include "ChatPanesHarness.h"
#include "HostileText.h"
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "account/UserInfoModel.h"
#include "chat/ChatSetPageModel.h"
#include "contacts/MemberPickListModel.h"
#include "contacts/OperateGroupMemberPageModel.h"

#include "core/AvatarLook.h"
#include "core/ModelRegistry.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "i18n/S.h"
#include "mainwindow/HomePageModel.h"
#include "mainwindow/MainLayoutPageModel.h"

#include <QAccessible>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMetaEnum>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "QmlModules.h"

using namespace quorix;
using namespace quorix::test;

// Helpers that verify end the test function too when they fail.
#define SHOW_WINDOW()                                                                                                  \
    do {                                                                                                               \
        showWindow();                                                                                                  \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)
// A failed check inside openChat() returns from openChat() alone, and the slot would go on with
// null items. The macro therefore asks QtTest whether the test has failed and returns from the
// slot itself, so it fits only in functions that return void.
#define OPEN_CHAT(key)                                                                                                 \
    do {                                                                                                               \
        openChat(key);                                                                                                 \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

namespace {

// Asked for when a chat is opened; openChat() counts the requests to this path to know that the
// opening has got that far.
const QString GroupInfo = QStringLiteral("/corvale/imChatGroup/getChatGroupInfo");
const QString Members = QStringLiteral("/corvale/imChatGroup/getChatGroupMembers");

// Builds the member reply from bare ids: 7 becomes userId 7 with the name "u7". createUser is 9 in
// each entry, whatever creator serveGroup() is given, so ownership in these tests comes from the
// group info and not from here.
QJsonArray membersOf(std::initializer_list<qint64> ids)
{
    QJsonArray out;
    for (qint64 id : ids)
        out.append(QJsonObject{{"userId", id}, {"userName", "u" + QString::number(id)}, {"createUser", 9}});
    return out;
}

} // namespace

class ChatScreensTest : public QObject
{
    Q_OBJECT

private:
    // LocalizationHelper is handed this as a raw pointer, so it has to stay alive for the whole
    // run and is not rebuilt per test.
    std::unique_ptr<S> zh;
    // The store, the fake backend, the clock and the models of one test. It has to outlive the
    // engine, whose QML items show these models.
    std::unique_ptr<ChatFixture> fx;
    // Declared after fx, so that even without cleanup() it would be destroyed first.
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Set by showHarness() and not owned here; it is null until showWindow() has run and again
    // after cleanup().
    QQuickWindow *window = nullptr;
    // Entries read "profile <mobile>" or "apply <user id>", in the order the signals came, so one
    // comparison checks the kind, the argument and the number of requests.
    QStringList opened; // dialogs the chat asked for

    // Gives null when no visible item has the name, so !item(...) means absent or hidden. Names
    // such as messageAvatar repeat in each message; pass the row as within to get that row's own
    // item instead of another's.
    QQuickItem *item(const QString &name, QQuickItem *within = nullptr)
    {
        return within ? findVisibleItem(within, name) : findVisibleItem(window, name);
    }

    // Returns "<absent>" for a missing item, which keeps it apart from an item with empty text and
    // avoids a null dereference. The data tables use the same word where no badge is expected.
    QString textOf(const QString &name, QQuickItem *within = nullptr)
    {
        QQuickItem *i = item(name, within);
        return i ? i->property("text").toString() : QStringLiteral("<absent>");
    }

    // A null target fails the test here but returns only from click(); the calling slot runs on to
    // its next check. Wait for the item with QTRY_VERIFY first if it may come late.
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        clickItem(window, target);
    }

    // Looked up anew on each call, and null while no chat is open, since the list belongs to the
    // chat pane.
    QQuickItem *list() { return item("messageList"); }

    // Key presses to the focused item (there is no keyClicks for a QWindow).
    void typeKeys(const char *text)
    {
        // Goes through the char overload of keyClick, so the text must be plain ASCII. The keys go
        // to whatever has the focus, so give the field the focus before calling.
        for (const char *c = text; *c; ++c)
            QTest::keyClick(window, *c);
    }

    // Stores a conversation row for group g.
    void addRow(const QString &groupId, const QString &name, qint64 groupType, const QString &unread, bool muted,
                const QString &lastUser = QStringLiteral("bob"), const QString &content = QStringLiteral("hi"))
    {
        // The last message is 30 seconds old on the fixture's clock, which the row shows as "刚刚".
        // The sender and content are set on the row before it is stored; for a group they make up
        // the preview "Anna: hello", for a one-to-one chat just "hello".
        auto r = fx->row(groupId, name, fx->clock.nowMs() - 30'000, unread, false, muted, groupType);
        r->lastMsgUserName = lastUser;
        r->lastMsgContent = content;
        fx->store.updateMsg(*r);
    }

    // Call it after the store has been filled and the replies set, and through SHOW_WINDOW, so
    // that a failure in here ends the test as well.
    void showWindow()
    {
        showHarness(engine, ChatPanesHarness, QUrl(QStringLiteral("qrc:/chatscreens/Harness.qml")), &window);
        // showHarness() may have failed its own checks and left no window; searching in a null
        // window is avoided by leaving early.
        if (!window)
            return;
        QTRY_VERIFY(item("conversationListPane"));
    }

    // The group-info reply for g1: a group (or one-to-one chat with user 12) created by creator.
    void serveGroup(qint64 groupType = 1, qint64 groupStatus = 0, qint64 creator = 9)
    {
        // Calling this again replaces the reply set by init(), which works as long as it happens
        // before the chat is opened. The 3 is the count seen in the title "Team(3)", although the
        // member reply below lists two users; 12 is the partner's id in a one-to-one chat.
        fx->backend.onJson(GroupInfo,
                           ChatFixture::ok(ChatFixture::groupInfo("g1", "Team", groupType, 0, "2025-12-06 10:00:00",
                                                                  groupStatus, creator, 3, 12)));
        // User 7 is the one signed in and 9 is the sender of most test messages; the settings pane
        // draws them as memberTile_7 and memberTile_9.
        fx->backend.onJson(Members, ChatFixture::ok(membersOf({7, 9})));
    }

    // Opens g1 by clicking its row and waits for the newest message to be drawn.
    void openChat(const QString &newestKey)
    {
        // The row has to be drawn before it can be clicked, and the list may fill a little after
        // the pane appears.
        QTRY_VERIFY(item("conversationRow_g1"));
        click(item("conversationRow_g1"));
        QTRY_VERIFY(item("chatPane"));
        // The key is the message id and the user id joined by an underscore: message 5 for user 7
        // is "5_7". Pass an empty key when the chat has no messages, or the wait would time out.
        if (!newestKey.isEmpty())
            QTRY_VERIFY(item("message_" + newestKey));
        // The count tells only that the request has reached the backend.
        QTRY_VERIFY(fx->backend.count(GroupInfo) > 0);
        // The reply is handled later than it is counted, so the model is waited for too; tests
        // that follow read the title, the group type and the right to send from it.
        QTRY_VERIFY(fx->chat.currentChat());
    }

    // Builds a line of group g1 without storing it. The id also sets the time: id 5 is 59,995 ms
    // old and id 6 is 59,994 ms old, so a higher id is newer. Give a numeric id, because toInt()
    // yields 0 for other text and the order would be lost.
    std::shared_ptr<store::ChatMsgModel> systemLine(const QString &id, qint64 contentType, const QJsonObject &body)
    {
        auto m = fx->message(id, "g1", 9, fx->clock.nowMs() - 60'000 + id.toInt(), contentType);
        // Type 0 is what makes it a system line; with type 1 the same message would be drawn as
        // one sent by user 9.
        m->messageType = 0;
        m->content = store::boxValueFromJson(body);
        return m;
    }

private slots:
    void initTestCase()
    {
        // The expected texts in the tests are the Chinese ones, so the language is fixed here and
        // does not depend on the machine's locale.
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        // Only the pointer is passed on; zh keeps the ownership.
        LocalizationHelper::instance()->setAppLookup(zh.get());
        // As the window's page frame does before the first page: models' toasts read it.
        LocalizationHelper::instance()->init(zh.get());
    }

    void init()
    {
        test::failOnQmlWarnings();
        opened.clear();
        fx = std::make_unique<ChatFixture>();
        connect(&fx->chat, &chat::ChatPageModel::friendProfileRequested, this,
                [this](const QString &mobile) { opened.append("profile " + mobile); });
        connect(&fx->chat, &chat::ChatPageModel::friendApplyRequested, this,
                [this](qint64 id) { opened.append("apply " + QString::number(id)); });
        serveGroup();
    }

    void cleanup()
    {
        // The order matters: the QML items go first while the models they are bound to still
        // exist, then the pointer into them is cleared, and the fixture goes last.
        engine.reset();
        window = nullptr;
        fx.reset();
    }

    void conversationRows_data()
    {
        // The numeric columns are qint64, and QFETCH needs exactly the same type, which is why the
        // rows spell out qint64(0) instead of 0.
        QTest::addColumn<qint64>("groupType");
        QTest::addColumn<QString>("unread");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("badge"); // "<absent>" for none
        QTest::addColumn<QString>("badgeColour");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("preview");
        // The upper edge of the plain number: 99 is shown as it is, while 100 below becomes "99+".
        QTest::newRow("99 unread") << qint64(0) << "99" << false << "99"
                                   << "#f44336"
                                   << "Team"
                                   << "hello";
        // Muting leaves the count in place and changes the badge's colour from red to grey.
        QTest::newRow("120 unread, muted") << qint64(0) << "120" << true << "99+"
                                           << "#bbbbbb"
                                           << "Team"
                                           << "hello";
        QTest::newRow("100 unread") << qint64(0) << "100" << false << "99+"
                                    << "#f44336"
                                    << "Team"
                                    << "hello";
        // The colour stays empty because it is not compared when there is no badge.
        QTest::newRow("none unread") << qint64(0) << "0" << false << "<absent>"
                                     << ""
                                     << "Team"
                                     << "hello";
        // Group type 1 adds the 【群组】 mark to the title and the sender's name to the preview; type
        // 0 shows neither.
        QTest::newRow("group") << qint64(1) << "3" << false << "3"
                               << "#f44336"
                               << "Team 【群组】"
                               << "Anna: hello";
        // The tags have to come out as typed characters: a name chosen by another user must not
        // style the list.
        QTest::newRow("markup stays text") << qint64(0) << "0" << false << "<absent>"
                                           << ""
                                           << "<b>Team</b>"
                                           << "hello";
    }

    void conversationRows()
    {
        QFETCH(qint64, groupType);
        QFETCH(QString, unread);
        QFETCH(bool, muted);
        QFETCH(QString, badge);
        QFETCH(QString, badgeColour);
        QFETCH(QString, title);
        QFETCH(QString, preview);
        // The expected title is not always the stored name: "Team 【群组】" carries a mark that the
        // pane adds, so the row is stored as "Team". Only the markup row's title is itself the
        // name to store.
        const QString name = title.startsWith("<b>") ? title : QStringLiteral("Team");
        addRow("g1", name, groupType, unread, muted, "Anna", "hello");
        SHOW_WINDOW(); // the pane reads the cache when it is first shown
        QTRY_VERIFY(item("conversationRow_g1"));
        QQuickItem *row = item("conversationRow_g1");
        // Searched inside the row, as are the checks below, so that another part of the window
        // with the same item name cannot answer.
        QCOMPARE(textOf("unreadBadgeText", row), badge);
        // Skipping a missing badge hides nothing: the comparison above has already failed if one
        // was expected.
        if (QQuickItem *b = item("unreadBadge", row))
            QCOMPARE(b->property("color").value<QColor>().name(), badgeColour);
        QCOMPARE(textOf("conversationTitle", row), title);
        QCOMPARE(textOf("conversationPreview", row), preview);
        // Checked besides the text, because the text property would hold "<b>Team</b>" even if the
        // tags were being rendered.
        QCOMPARE(item("conversationTitle", row)->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(textOf("conversationTime", row), QStringLiteral("刚刚"));
        // Compares presence with the flag, so the mark must be there on a muted row and missing on
        // the others.
        QCOMPARE(item("mutedMark", row) != nullptr, muted);
    }

    // The unread badge sits on the picture: with one, two or three digits ("99+") the title
    // beside it is drawn exactly as in a row with no badge (a comparison of the two pictures).
    void badgesLeaveTheTitleClear()
    {
        addRow("g0", "Team", 0, "0", false);
        addRow("g1", "Team", 0, "7", false);
        addRow("g2", "Team", 0, "42", false);
        addRow("g3", "Team", 0, "150", false);
        SHOW_WINDOW();
        QTRY_VERIFY(item("conversationRow_g3"));
        const QImage shot = window->grabWindow();
        const qreal dpr = shot.devicePixelRatio();
        const auto titleArea = [&](const QString &groupId) {
            QQuickItem *title = item("conversationTitle", item("conversationRow_" + groupId));
            // From 5 px left of the title (half the gap after the picture) over its first
            // characters.
            const QPointF at = title->mapToScene(QPointF(-5, 0));
            return shot.copy(QRectF(at * dpr, QSizeF(60, title->height()) * dpr).toRect());
        };
        const QImage clear = titleArea("g0");
        for (const QString &groupId : {QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g3")}) {
            QQuickItem *badge = item("unreadBadge", item("conversationRow_" + groupId));
            QVERIFY2(badge, qPrintable(groupId));
            QCOMPARE(titleArea(groupId), clear);
        }
        QCOMPARE(textOf("unreadBadgeText", item("conversationRow_g3")), QStringLiteral("99+"));
    }

    // A hostile friend's name, group name, preview and message texts are drawn as typed in the
    // conversation list and in the open chat: nothing in them is fetched, linked or styled.
    void hostileFriend_data() { hostileRows(); }

    void hostileFriend()
    {
        QFETCH(QString, hostile);
        const HostileText h = hostileText(fx->backend.baseUrl(), hostile.toLatin1().constData());
        serveTrap(fx->backend);
        fx->backend.onJson(
            GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("g1", h.text, 1, 0, "2025-12-06 10:00:00", 0, 9, 3, 12)));
        addRow("g1", h.text, 1, "1", false, h.text, h.text);
        auto m = fx->message("5", "g1", 9, fx->clock.nowMs() - 1000);
        m->userName = h.text;
        m->groupName = h.text;
        m->content = store::boxValueFromJson(QJsonObject{{"text", h.text}});
        fx->store.updateChatMsg(*m);
        SHOW_WINDOW();
        QTRY_VERIFY(item("conversationRow_g1"));
        QCOMPARE(textOf("conversationTitle", item("conversationRow_g1")), h.text + " 【群组】");
        OPEN_CHAT("5_7");
        QTRY_VERIFY(item("bubbleText", item("message_5_7")));
        QCOMPARE(textOf("bubbleText", item("message_5_7")), h.text);
        verifyNothingFetched(*engine, window, fx->backend);
        if (QTest::currentTestFailed())
            return;
        const ShownTexts shown = scanShownTexts(window, {h});
        QVERIFY2(shown.faults.isEmpty(), qPrintable(shown.faults.join('\n')));
        // The row's title and preview, the chat's title, the sender and the message.
        QVERIFY(shown.shown >= 4);
    }

    // A hostile group name and member name in the group's side panel, its rename dialog and the
    // add-members dialog (a hostile friend to add): drawn as typed, nothing fetched.
    void hostileGroupPanels_data() { hostileRows(); }

    void hostileGroupPanels()
    {
        QFETCH(QString, hostile);
        const HostileText h = hostileText(fx->backend.baseUrl(), hostile.toLatin1().constData());
        serveTrap(fx->backend);
        fx->backend.onJson(GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("g1", h.text, 1, 0, "2025-12-06 10:00:00",
                                                                             0, Me, 2, 12)));
        fx->backend.onJson(
            Members, ChatFixture::ok(QJsonArray{QJsonObject{{"userId", Me}, {"userName", "me"}, {"createUser", Me}},
                                                QJsonObject{{"userId", 9}, {"userName", h.text}, {"createUser", Me}}}));
        fx->backend.onJson(contacts::OperateGroupMemberPageModel::AddListPath,
                           ChatFixture::ok(QJsonArray{QJsonObject{{"chatNumber", "n101"},
                                                                  {"friendId", 101},
                                                                  {"friendMobile", "139101"},
                                                                  {"friendName", h.text},
                                                                  {"id", 1010},
                                                                  {"mobile", "139101"},
                                                                  {"status", 1},
                                                                  {"updateTime", "2025-12-06 10:00:00"},
                                                                  {"headImg", ""},
                                                                  {"userName", h.text},
                                                                  {"realName", ""},
                                                                  {"friendTag", ""},
                                                                  {"banDel", 0},
                                                                  {"systemUser", 0},
                                                                  {"initials", "H"}}}));
        addRow("g1", h.text, 1, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT({});
        click(item("chatMoreButton"));
        QTRY_VERIFY(item("memberTile_9"));
        QTRY_COMPARE(textOf("settingsRowValue", item("groupNameRow")), h.text);
        verifyScreen(*engine, window, fx->backend, h, "group panel", 2);
        if (QTest::currentTestFailed())
            return;

        click(item("groupNameRow"));
        QTRY_VERIFY(item("groupNameField"));
        QCOMPARE(item("groupNameField")->property("text").toString(), h.text);
        verifyScreen(*engine, window, fx->backend, h, "rename", 1);
        if (QTest::currentTestFailed())
            return;
        click(item("confirmCancel"));
        QTRY_VERIFY(!item("groupNameField"));

        QTRY_VERIFY(item("addMemberTile"));
        click(item("addMemberTile"));
        QTRY_VERIFY(item("memberPickRow_101"));
        verifyScreen(*engine, window, fx->backend, h, "add members", 1);
    }

    // The list says when it may be incomplete: while the catch-up runs, and while a signed-in
    // user has no open connection (with the time of the last complete list).
    void connectionStatusLine()
    {
        addRow("g1", "Team", 1, "0", false);
        SHOW_WINDOW();
        // No user has been set yet, so the missing connection is not reported.
        QVERIFY(!item("connectionStatus"));
        fx->backend.onJson(QStringLiteral("/corvale/imChatGroup/getMyChatGroupList"), ChatFixture::ok(QJsonArray{}));
        // Holding the reply keeps the catch-up running for as long as the test needs to see its
        // line; otherwise it could be over before the first look.
        fx->backend.hold(QStringLiteral("/corvale/imChatGroup/getMyChatGroupList"));
        auto catchUp = fx->msgs.getMyChatGroupList();
        QTRY_COMPARE(textOf("connectionStatus"), QStringLiteral("收取中…"));
        fx->backend.release(QStringLiteral("/corvale/imChatGroup/getMyChatGroupList"));
        // Must come after the release: it waits for a call whose reply was being held back.
        await(std::move(catchUp));
        QTRY_VERIFY(!item("connectionStatus"));

        UserInfoJson me;
        me.id = Me;
        me.userName = QStringLiteral("alice");
        // This is what makes the missing connection count; the line then appears without any
        // request being made.
        fx->app->userInfo()->setUser(me); // signed in, but the connection is not open
        // Only the start is compared, since the time of the last sync follows it.
        QTRY_VERIFY(textOf("connectionStatus").startsWith(QStringLiteral("连接中… 上次同步 ")));
        QVERIFY(fx->openSocket());
        QTRY_VERIFY(!item("connectionStatus"));
    }

    void searchFiltersRowsAndClickOpens()
    {
        // "te" is found in "Team" but not in "Family", and it is typed in lower case, so the
        // search has to ignore case.
        addRow("g1", "Team", 1, "2", false);
        addRow("g2", "Family", 0, "0", false);
        SHOW_WINDOW();
        QTRY_VERIFY(item("conversationRow_g2"));
        QQuickItem *search = item("conversationSearchField");
        QCOMPARE(search->property("placeholderText").toString(), QStringLiteral("搜索"));
        search->forceActiveFocus();
        typeKeys("te");
        // The field passes the text to the model with each key, without Enter or a button; the
        // filtered list is waited for below.
        QCOMPARE(fx->msgs.searchText(), QStringLiteral("te"));
        // The list reuses its rows: a filtered-out row waits in the view's pool (culled, not
        // hidden), so what the list shows is told by its count.
        QTRY_COMPARE(item("conversationList")->property("count").toInt(), 1);
        QVERIFY(item("conversationRow_g1"));

        // No message was stored for g1, so there is no key to wait for.
        OPEN_CHAT({});
        auto *layout = &fx->layout;
        // Taken from the model and then from the drawn text, so a failure shows which of the two
        // is off.
        QCOMPARE(layout->chatTitle(), QStringLiteral("Team(3)"));
        QCOMPARE(textOf("chatTitleText"), QStringLiteral("Team(3)"));
        // The open chat's row turns light grey.
        QTRY_COMPARE(item("conversationRow_g1")->property("color").value<QColor>().name(), QStringLiteral("#ebebeb"));

        // The three dots open and close the side panel; the notice list has no dots.
        QVERIFY(!item("chatSettingsPanel"));
        click(item("chatMoreButton"));
        QTRY_VERIFY(item("chatSettingsPanel"));
        QTRY_COMPARE(item("chatSettingsPanel")->width(), 300.0);
        click(item("chatMoreButton"));
        QTRY_VERIFY(!item("chatSettingsPanel"));
        // The check that follows does not wait: the dots have to go as soon as the menu key
        // changes.
        layout->updateMenuKey("notice");
        QVERIFY(!item("chatMoreButton"));
    }

    void envelopeAndSystemLines_data()
    {
        // The message type decides how a content type is drawn: content type 7 is a red envelope
        // with type 1 and the receipt of one with type 0.
        QTest::addColumn<qint64>("messageType");
        QTest::addColumn<qint64>("contentType");
        QTest::addColumn<QJsonObject>("body");
        // The name of the item inside the message that should carry the text; the rows use three
        // different ones.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        // Exactly 20 letters, the longest name shown in full; n25 below is the same with five
        // more.
        const QString n20 = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
        const QString n25 = n20 + QStringLiteral("UVWXY");
        QTest::newRow("red envelope") << qint64(1) << qint64(7) << QJsonObject{{"redId", 1}} << "placeholderLine"
                                      << "收到红包，请在手机上查看";
        QTest::newRow("transfer") << qint64(1) << qint64(13) << QJsonObject{{"tradeRecord", QJsonObject{}}}
                                  << "placeholderLine"
                                  << "收到转账，请在手机上查看";
        QTest::newRow("receipt: the user took bob's")
            << qint64(0) << qint64(7)
            << QJsonObject{{"receiveUserId", 7}, {"receiveUser", "alice"}, {"fromUserId", 9}, {"fromUserName", "bob"}}
            << "receiptText"
            << "你的领取了bob";
        // The ids decide, not the names: fromUserId 7 is the signed-in user, so "你的" stands where
        // "alice" would.
        QTest::newRow("receipt: bob took the user's")
            << qint64(0) << qint64(7)
            << QJsonObject{{"receiveUserId", 9}, {"receiveUser", "bob"}, {"fromUserId", 7}, {"fromUserName", "alice"}}
            << "receiptText"
            << "bob领取了你的";
        // Neither 9 nor 12 is the user, so both names are written out, and at 20 characters
        // neither is shortened.
        QTest::newRow("receipt: 20-character names")
            << qint64(0) << qint64(7)
            << QJsonObject{{"receiveUserId", 9}, {"receiveUser", n20}, {"fromUserId", 12}, {"fromUserName", n20}}
            << "receiptText" << n20 + "领取了" + n20;
        // The two names are shortened differently. The taker's is cut to 20 letters with no dots,
        // ending in T; the sender's is cut to its first 10 and gets dots, "ABCDEFGHIJ...".
        QTest::newRow("receipt: 25-character names")
            << qint64(0) << qint64(7)
            << QJsonObject{{"receiveUserId", 9}, {"receiveUser", n25}, {"fromUserId", 12}, {"fromUserName", n25}}
            << "receiptText" << n20 + "领取了" + n20.left(10) + "...";
        QTest::newRow("system line") << qint64(0) << qint64(1) << QJsonObject{{"text", "bob加入了群聊"}}
                                     << "systemLineText"
                                     << "bob加入了群聊";
    }

    void envelopeAndSystemLines()
    {
        QFETCH(qint64, messageType);
        QFETCH(qint64, contentType);
        QFETCH(QJsonObject, body);
        QFETCH(QString, label);
        QFETCH(QString, text);
        // Exactly a minute old, which the separator at the end of the test shows as "1分钟前".
        auto m = fx->message("5", "g1", 9, fx->clock.nowMs() - 60'000, contentType);
        m->messageType = messageType;
        // Replaces the content the fixture gave the message, so that the line is drawn from the
        // table's body alone.
        m->content = store::boxValueFromJson(body);
        fx->store.updateChatMsg(*m);
        addRow("g1", "Team", 1, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT("5_7");
        QQuickItem *line = item("message_5_7");
        // Searched inside the message: if another kind of line is drawn, textOf() gives "<absent>"
        // and the comparison names it.
        QCOMPARE(textOf(label, line), text);
        // Stand-in lines have no avatar, no name and no bubble.
        QVERIFY(!item("messageAvatar", line));
        QVERIFY(!item("senderName", line));
        QVERIFY(!item("messageBubble", line));
        // The words "红包" are an item of their own beside the receipt, which is why the expected
        // texts in the table do not contain them.
        if (label == QLatin1String("receiptText"))
            QCOMPARE(textOf("receiptRedBag", line), QStringLiteral("红包"));
        // The oldest shown message carries the time separator.
        QCOMPARE(textOf("timeSeparator", line), QStringLiteral("1分钟前"));
    }

    void friendRequestLink()
    {
        // The code "440" brings the link; the second line is of the same type but has no code and
        // must stay plain text.
        fx->store.updateChatMsg(*systemLine("5", 1, QJsonObject{{"text", "对方不是你的好友"}, {"code", "440"}}));
        fx->store.updateChatMsg(*systemLine("6", 1, QJsonObject{{"text", "你们已经是好友了"}}));
        addRow("g1", "bob", 0, "0", false);
        // Replaces the group reply from init(). With type 0 the info names user 12 as the partner,
        // and that is the id the link has to ask for.
        serveGroup(0); // one-to-one with user 12
        SHOW_WINDOW();
        OPEN_CHAT("6_7");
        QCOMPARE(textOf("systemLineText", item("message_6_7")), QStringLiteral("你们已经是好友了"));
        QVERIFY(!item("friendApplyLink", item("message_6_7")));
        QQuickItem *link = item("friendApplyLink", item("message_5_7"));
        QVERIFY(link);
        QCOMPARE(link->property("text").toString(), QStringLiteral("发送好友验证"));
        // The partner's id comes with the group info, after the messages may already be drawn; a
        // click before that would have no id to send.
        QTRY_VERIFY(fx->chat.friendUserId().has_value());
        click(link);
        // 12 is the chat partner; the line's own sender is 9, so taking the id from the message
        // would show here.
        QCOMPARE(opened, QStringList{"apply 12"});
    }

    void avatarsAndInputFocus()
    {
        fx->store.updateContactsList(test::ListedFriend{.friendId = 9,
                                                        .userName = "bob",
                                                        .realName = "Bob",
                                                        .mobile = "13800000002",
                                                        .friendName = "Bob",
                                                        .letter = "B"});
        fx->store.updateChatMsg(*fx->message("1", "g1", 9, fx->clock.nowMs() - 2000));
        fx->store.updateChatMsg(*fx->message("2", "g1", Me, fx->clock.nowMs() - 1000));
        addRow("g1", "Team", 1, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT("2_7");
        QQuickItem *input = item("messageInput");
        QQuickItem *own = item("message_2_7");
        QQuickItem *other = item("message_1_7");
        // Own messages at the right with no name; others' at the left with the name in a group.
        QVERIFY(item("messageAvatar", own)->mapToScene({}).x() > item("messageBubble", own)->mapToScene({}).x());
        QVERIFY(item("messageAvatar", other)->mapToScene({}).x() < item("messageBubble", other)->mapToScene({}).x());
        QVERIFY(!item("senderName", own));
        QCOMPARE(textOf("senderName", other), QStringLiteral("bob"));
        QCOMPARE(item("textBubble", own)->property("color").value<QColor>().name(), QStringLiteral("#09c05c"));
        QCOMPARE(item("textBubble", other)->property("color").value<QColor>().name(), QStringLiteral("#aaaaaa"));
        // Message bodies are never read as markup.
        QCOMPARE(item("bubbleText", other)->property("textFormat").toInt(), int(Qt::PlainText));

        input->forceActiveFocus();
        QVERIFY(input->hasActiveFocus());
        click(item("messageAvatar", own));
        QTRY_VERIFY(!input->hasActiveFocus());
        QVERIFY(opened.isEmpty()); // the user's own avatar opens nothing

        input->forceActiveFocus();
        click(item("messageAvatar", other));
        QTRY_VERIFY(!input->hasActiveFocus());
        QCOMPARE(opened, QStringList{"profile 13800000002"});

        // A click on the list (here on a bubble) takes the focus too.
        input->forceActiveFocus();
        click(item("textBubble", other));
        QTRY_VERIFY(!input->hasActiveFocus());
    }

    void imageViewerArrows()
    {
        // Content type 2 is a picture. The times rise by 1 ms with the id, so messages 1, 2 and 3
        // take the indexes 0, 1 and 2 in the viewer.
        for (int i = 1; i <= 3; ++i)
            fx->store.updateChatMsg(*fx->message(QString::number(i), "g1", 9, fx->clock.nowMs() - 10'000 + i, 2));
        addRow("g1", "Team", 1, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT("3_7");
        QCOMPARE(fx->chat.images()->paths().size(), 3);
        // The middle one, so that there is a picture to step to on both sides.
        click(item("imageBubble", item("message_2_7")));
        QTRY_VERIFY(item("imageViewerContent"));
        QQuickItem *pages = item("imageViewerPages");
        QCOMPARE(fx->chat.images()->index(), 1);
        QTRY_COMPARE(pages->property("currentIndex").toInt(), 1);
        // A swipe shows another page but leaves imgIndex: the arrows step from where they were.
        pages->setProperty("currentIndex", 0);
        QCOMPARE(fx->chat.images()->index(), 1);
        // From index 1 to 2. Had the arrow counted from the page on show, 0, it would have stopped
        // at 1.
        click(item("imageViewerNext"));
        QCOMPARE(fx->chat.images()->index(), 2);
        QTRY_COMPARE(pages->property("currentIndex").toInt(), 2);
        // Already at the last picture: the index stays at 2 and does not wrap round to 0.
        click(item("imageViewerNext"));
        QCOMPARE(fx->chat.images()->index(), 2);
        click(item("imageViewerPrevious"));
        QCOMPARE(fx->chat.images()->index(), 1);
        QTRY_COMPARE(pages->property("currentIndex").toInt(), 1);
        // A click on the picture closes the viewer.
        QVERIFY(item("imageViewerContent"));
        // The middle of the window lies on the picture and away from the arrows.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() / 2, window->height() / 2));
        QTRY_VERIFY(!item("imageViewerContent"));
    }

    void networkImage_data()
    {
        QTest::addColumn<QString>("path"); // "" for no address; served by the backend otherwise
        QTest::addColumn<bool>("served");
        QTest::addColumn<QString>("shown"); // what the picture loads in the end
        QTest::addColumn<bool>("errorMark");
        QTest::newRow("no address: the fallback") << "" << false << "qrc:/Quorix/Ui/assets/images/notice.png" << false;
        QTest::newRow("loaded") << "/files/a.png" << true << "/files/a.png" << false;
        QTest::newRow("not found: the error mark") << "/files/missing.png" << false << "/files/missing.png" << true;
    }

    void networkImage()
    {
        QFETCH(QString, path);
        QFETCH(bool, served);
        QFETCH(QString, shown);
        QFETCH(bool, errorMark);
        SHOW_WINDOW();
        QImage png(8, 8, QImage::Format_RGB32);
        png.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
        if (served)
            fx->backend.on(path, TestBackend::Reply{200, bytes, "image/png"});
        else
            fx->backend.on(path, TestBackend::Reply{404, "no", "text/plain"});
        fx->backend.hold(path);
        const QString base = fx->backend.baseUrl().toString(QUrl::StripTrailingSlash);
        const QString url = path.isEmpty() ? QString() : base + path;

        QQmlComponent component(engine.get());
        component.setData("import Quorix.Ui\nNetworkImage { width: 40; height: 40; "
                          "fallback: \"qrc:/Quorix/Ui/assets/images/notice.png\" }",
                          QUrl(QStringLiteral("qrc:/chatscreens/Probe.qml")));
        std::unique_ptr<QObject> object(component.createWithInitialProperties({{"source", url}}));
        auto *image = qobject_cast<QQuickItem *>(object.get());
        QVERIFY2(image, qPrintable(component.errorString()));
        image->setParentItem(window->contentItem());
        if (!path.isEmpty()) {
            // The spinner turns while the answer is held back.
            QTRY_VERIFY(item("networkImageSpinner", image));
            fx->backend.release(path);
        }
        QTRY_VERIFY(!item("networkImageSpinner", image));
        QCOMPARE(item("networkImagePicture", image)->property("source").toUrl().toString(),
                 path.isEmpty() ? shown : base + shown);
        QTRY_COMPARE(item("networkImageError", image) != nullptr, errorMark);
        QCOMPARE(image->property("status").toInt(), errorMark ? 3 : 1); // Image.Error, Image.Ready
    }

    // With no picture set, an avatar is the name's first character on the id's colour, drawn
    // as plain text at the size shown; with one, the picture and no tile.
    void avatarTile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("seed");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("initial"); // "" for the person outline
        QTest::newRow("Latin, small") << "alice"
                                      << "7" << 36 << "A";
        QTest::newRow("Chinese, large") << QString::fromUtf8("张三") << "8" << 80 << QString::fromUtf8("张");
        QTest::newRow("emoji") << QString::fromUtf8("🎉 party") << "9" << 40 << QString::fromUtf8("🎉");
        QTest::newRow("markup is not read") << "<b>Eve</b>"
                                            << "10" << 40 << "<";
        QTest::newRow("empty name") << ""
                                    << "11" << 40 << "";
        QTest::newRow("no id: colour from the name") << "bob"
                                                     << "" << 40 << "B";
    }

    void avatarTile()
    {
        QFETCH(QString, name);
        QFETCH(QString, seed);
        QFETCH(int, size);
        QFETCH(QString, initial);
        SHOW_WINDOW();
        QQmlComponent component(engine.get());
        component.setData("import Quorix.Ui\nAvatar { x: 20; y: 20 }",
                          QUrl(QStringLiteral("qrc:/chatscreens/Avatar.qml")));
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{"name", name}, {"seed", seed}, {"width", size}, {"height", size}}));
        auto *avatar = qobject_cast<QQuickItem *>(object.get());
        QVERIFY2(avatar, qPrintable(component.errorString()));
        avatar->setParentItem(window->contentItem());

        QVERIFY(item("avatarTile", avatar));
        QVERIFY(!item("avatarPicture", avatar));
        const QColor expected(AvatarLook::colour(seed.isEmpty() ? name : seed));
        QCOMPARE(item("avatarTile", avatar)->property("color").value<QColor>(), expected);
        QQuickItem *letter = item("avatarInitial", avatar);
        QCOMPARE(letter != nullptr, !initial.isEmpty());
        if (letter) {
            QCOMPARE(letter->property("text").toString(), initial);
            QCOMPARE(letter->property("textFormat").toInt(), int(Qt::PlainText));
            // Drawn for the box it fills: large enough to read, inside the tile.
            const qreal glyph = letter->property("contentHeight").toReal();
            QVERIFY2(glyph > size * 0.4 && glyph < size, qPrintable(QString::number(glyph)));
        }
        // The tile is painted: its left edge, clear of the glyph and the rounded corners,
        // has the colour.
        const QImage shot = window->grabWindow();
        const qreal dpr = shot.devicePixelRatio();
        const QColor edge = shot.pixelColor(QPoint(int((20 + 2) * dpr), int((20 + size / 2) * dpr)));
        QCOMPARE(edge.rgb(), expected.rgb());

        // A picture set replaces the tile.
        avatar->setProperty("source", fx->backend.baseUrl().toString() + QStringLiteral("/files/a.png"));
        QVERIFY(!item("avatarTile", avatar));
        QVERIFY(item("avatarPicture", avatar));
    }

    void olderPagesKeepTheScreenStill()
    {
        // Ids 101 to 145, one second apart, the newest 55 seconds old. With pages of 20 this makes
        // 20, 20 and 5 messages.
        for (int i = 1; i <= 45; ++i)
            fx->store.updateChatMsg(
                *fx->message(QString::number(100 + i), "g1", 9, fx->clock.nowMs() - 100'000 + i * 1000));
        addRow("g1", "Team", 1, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT("145_7");
        auto *messages = fx->chat.messages();
        QQuickItem *view = list();
        QVERIFY(view);
        QCOMPARE(view->property("atYEnd").toBool(), true); // starts at the bottom

        // The view asks for the next older page as its oldest rows come near (fetchMore); what
        // is on screen does not move while they are added above.
        QQuickItem *marker = item("message_140_7");
        // The sixth newest, so it is on screen from the start while the list stands at its bottom.
        QVERIFY(marker);
        // Measured in the scene, not in the list: the item's own y may change when rows are added
        // above, and what counts is where the user sees it.
        const qreal before = marker->mapToScene({}).y();
        // Nothing has been scrolled here; the second page has to come by itself.
        QTRY_VERIFY(messages->rowCount() >= 40);
        // Gives the view time to lay out the added rows, so that a late jump would be seen by the
        // checks below.
        QTest::qWait(50);
        QCOMPARE(marker->mapToScene({}).y(), before);
        QCOMPARE(view->property("atYEnd").toBool(), true);

        // Scrolled up to the top: the last 5 come, then nothing; the marker moves only by what
        // was scrolled.
        auto originY = [&] { return view->property("originY").toReal(); };
        // Both are read afresh on each call, because the view changes them when rows are added at
        // the top.
        auto contentY = [&] { return view->property("contentY").toReal(); };
        QQuickItem *upper = item("message_125_7");
        // Whether message 125 is already on screen depends on the row heights; if it is not, the
        // list is moved up by 800 pixels to bring it in.
        if (!upper) {
            view->setProperty("contentY", contentY() - 800);
            QTRY_VERIFY(item("message_125_7"));
            upper = item("message_125_7");
        }
        // The scroll may have started a load of its own, so the position is measured after things
        // have settled.
        QTest::qWait(50);
        const qreal upperBefore = upper->mapToScene({}).y();
        const qreal scrolledFrom = contentY();
        // The top of a ListView is originY, not 0: rows added above move it, and often to a
        // negative value.
        view->setProperty("contentY", originY());
        QTRY_COMPARE(messages->rowCount(), 45);
        QTest::qWait(50);
        // An item moves down by as much as contentY falls. If contentY goes from 900 to 400, an
        // item at y 100 must stand at 600. contentY() is read again here because the view may have
        // corrected it when the last 5 rows came in.
        QCOMPARE(upper->mapToScene({}).y(), upperBefore + scrolledFrom - contentY());
        // Pages count from 0: messages 145 to 126 are page 0, 125 to 106 page 1 and 105 to 101
        // page 2.
        QCOMPARE(fx->chat.currentPage(), 2);
        QVERIFY(!messages->canFetchMore({}));
        // The last 5 rows have moved the top up, so the earlier position is no longer the top; one
        // more scroll reaches message 101.
        view->setProperty("contentY", originY());
        QTRY_VERIFY(item("message_101_7"));
    }

    // Opened with 3 unread: the line "以下为新消息" stands above the oldest of them. Scrolled up,
    // two arrivals show on the jump button, which brings the newest back.
    void newMessagesMarkerAndJumpToBottom()
    {
        // Ids 101 to 130, one second apart, so message 130 is the newest.
        for (int i = 1; i <= 30; ++i)
            fx->store.updateChatMsg(
                *fx->message(QString::number(100 + i), "g1", 9, fx->clock.nowMs() - 100'000 + i * 1000));
        addRow("g1", "Team", 1, "3", false);
        SHOW_WINDOW();
        OPEN_CHAT("130_7");
        QQuickItem *marker = item("newMessagesMarker");
        QVERIFY(marker);
        // Three unread counted back from the newest are 130, 129 and 128, so the line belongs to
        // message 128. It is a child of that message's item, which is how its place is checked.
        QCOMPARE(marker->parentItem()->objectName(), QStringLiteral("message_128_7"));
        QVERIFY(!item("jumpToBottomButton"));

        QQuickItem *view = list();
        // Far enough from the end for the button to appear; new messages then add to its count
        // instead of pulling the list down.
        view->setProperty("contentY", view->property("contentY").toReal() - 600);
        QTRY_VERIFY(item("jumpToBottomButton"));
        // Stamped after the clock's present time, so they sort behind the 30 that are already
        // there.
        for (int i = 1; i <= 2; ++i)
            fx->store.updateChatMsg(*fx->message(QString::number(200 + i), "g1", 9, fx->clock.nowMs() + i));
        QTRY_COMPARE(item("jumpToBottomButton")->property("text").toString(), QStringLiteral("2条新消息"));
        click(item("jumpToBottomButton"));
        // Message 202 is the newer arrival; to draw it the list has to be back at its end.
        QTRY_VERIFY(item("message_202_7"));
        QTRY_VERIFY(!item("jumpToBottomButton"));
        QTRY_COMPARE(view->property("atYEnd").toBool(), true);
    }

    // The line "以下为新消息" goes once the user has replied, or has seen it and scrolled on
    // past it; scrolling a little with the line still in view keeps it.
    void newMessagesMarkerGoes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("replied") << "reply";
        QTest::newRow("scrolled past it") << "past";
        QTest::newRow("scrolled a little") << "little";
    }
    void newMessagesMarkerGoes()
    {
        QFETCH(QString, how);
        for (int i = 1; i <= 30; ++i)
            fx->store.updateChatMsg(
                *fx->message(QString::number(100 + i), "g1", 9, fx->clock.nowMs() - 100'000 + i * 1000));
        addRow("g1", "Team", 1, "3", false);
        SHOW_WINDOW();
        OPEN_CHAT("130_7");
        QTRY_VERIFY(item("newMessagesMarker"));
        QQuickItem *view = list();
        const qreal bottom = view->property("contentY").toReal();
        if (how == "reply") {
            fx->store.updateChatMsg(*fx->message("300", "g1", Me, fx->clock.nowMs() + 5));
            QTRY_VERIFY(item("message_300_7"));
        } else {
            view->setProperty("contentY", bottom - (how == "past" ? 1500 : 20));
            QTest::qWait(50);
            view->setProperty("contentY", bottom);
        }
        QTest::qWait(50);
        QCOMPARE(fx->chat.messages()->firstUnreadKey().isEmpty(), how != "little");
        QCOMPARE(bool(item("newMessagesMarker")), how == "little");
    }

    void shortPagesLoadUntilTheViewIsFull()
    {
        // 25 one-line system messages: the first 20 do not fill the view, and a list that cannot
        // be scrolled would never reach its top; the older 5 come at once.
        for (int i = 1; i <= 25; ++i)
            fx->store.updateChatMsg(*systemLine(QString::number(100 + i), 1, QJsonObject{{"text", "line"}}));
        addRow("g1", "Team", 1, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT("125_7");
        // No scrolling is done in this test, so the last 5 can only come because the view asked
        // for them itself.
        QTRY_COMPARE(fx->chat.messages()->rowCount(), 25);
        QTest::qWait(50);
        // Page 1 is the second page: 20 messages and then 5.
        QCOMPARE(fx->chat.currentPage(), 1);
        QTRY_VERIFY(item("message_101_7"));
    }

    void enterMakesALineBreakOnlyTheButtonSends()
    {
        addRow("g1", "Team", 1, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT({});
        // With the connection open a frame could really go out, so the check below that none did
        // means something.
        QVERIFY(fx->openSocket());
        QTRY_VERIFY(!fx->chat.memberList()->members().isEmpty()); // a group member may send
        QQuickItem *input = item("messageInput");
        // Measured while the box is empty, to be compared once it holds three lines.
        const qreal twoLines = item("messageInputScroll")->height();
        input->forceActiveFocus();
        typeKeys("ab");
        // Return is the main key and Enter the one on the number pad; each must add one line
        // break, which gives the two between "ab" and "c".
        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClick(window, Qt::Key_Enter);
        typeKeys("c");
        QCOMPARE(input->property("text").toString(), QStringLiteral("ab\n\nc"));
        // The model holds the same text as the field, and the send button sends what the model
        // has.
        QCOMPARE(fx->chat.inputText(), QStringLiteral("ab\n\nc"));
        // A frame sent by a key press would arrive a little later; checking at once could miss it.
        QTest::qWait(100);
        QVERIFY(fx->sentChatFrames().isEmpty());
        QCOMPARE(item("messageInputScroll")->height(), twoLines); // the box does not grow; it scrolls

        click(item("sendButton"));
        QTRY_COMPARE(fx->sentChatFrames().size(), 1);
        QCOMPARE(fx->sentChatFrames().first().value("content").toObject().value("text").toString(),
                 QStringLiteral("ab\n\nc"));
        // The field is emptied by the sending, so a second click would not repeat the message.
        QTRY_COMPARE(input->property("text").toString(), QString());
    }

    // Pictures come in by dropping files on the chat and by Ctrl+V of an image: a preview asks
    // first, then they are uploaded and sent in order like the picture button's; a file that
    // is not a picture is refused with a message, and a text on the clipboard pastes as text.
    void picturesByDropAndPaste()
    {
        addRow("g1", "Team", 1, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT({});
        QVERIFY(fx->openSocket());
        QTRY_VERIFY(fx->chat.sendAllowed());
        // Both pictures get the same address in reply, so their order is read from the upload
        // requests and not from the frames.
        fx->backend.onJson("/corvale/file/upload", ChatFixture::ok(QJsonObject{{"fullPath", "https://img/x.png"}}));
        QTemporaryDir files;
        // Writes PNG data whatever the name says, so second.jpg is a PNG inside. It is accepted,
        // while notes.png, which holds text, is refused: the content decides and not the ending.
        auto picture = [&](const QString &name, QColor colour) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(colour);
            image.save(files.filePath(name), "PNG");
            return QUrl::fromLocalFile(files.filePath(name));
        };
        const QUrl first = picture("first.png", Qt::red), second = picture("second.jpg", Qt::blue);
        QFile notes(files.filePath("notes.png")); // a picture by name only
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("not a picture") > 0);
        // Closing writes the text out to the disk before the drop makes the chat read the file.
        notes.close();

        // Dropped on the message list: two pictures and a text file.
        QMimeData dropped;
        // The refused file stands between the two pictures, so it must neither stop the one behind
        // it nor be counted in the title.
        dropped.setUrls({first, QUrl::fromLocalFile(notes.fileName()), second});
        // The events go to the window, so the middle of the list is converted to scene
        // coordinates.
        const QPoint at = list()->mapToScene(QPointF(list()->width() / 2, list()->height() / 2)).toPoint();
        // Qt Quick gives a drop to the item that accepted the drag before, so the enter event has
        // to be sent first.
        QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QTRY_VERIFY(item("pictureSendDialogFrame"));
        QCOMPARE(item("pictureSendTitle")->property("text").toString(), QStringLiteral("发送2张图片？"));
        QVERIFY(fx->toasts.contains(QStringLiteral("err:只能发送图片")));
        click(item("pictureSendOk"));
        // Uploaded first, then sent 500 ms apart (on the test's clock, moved on while waiting:
        // the last upload's reply may still be on its way when the server has counted it).
        QTRY_COMPARE(fx->backend.count("/corvale/file/upload"), 2);
        // The comma expression moves the clock on by 100 ms at each poll and then checks, so the
        // 500 ms gap passes in about five polls. The outer parentheses keep the macro from reading
        // the comma as a second argument.
        QTRY_VERIFY((fx->clock.advance(100), fx->sentChatFrames().size() == 2));
        // The starting point for the paste checks below, which look at how many uploads are added.
        const int uploads = fx->backend.count("/corvale/file/upload");
        const auto requests = fx->backend.requests("/corvale/file/upload");
        // The file names in the request bodies show that the pictures went up in the order they
        // were dropped.
        QVERIFY(requests.at(0).body.contains("first.png") && requests.at(1).body.contains("second.jpg"));

        // Pasted: an image from the clipboard, after a confirmation.
        QQuickItem *input = item("messageInput");
        input->forceActiveFocus();
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        // The clipboard belongs to the application and keeps the image, so the second Ctrl+V below
        // finds it again.
        QGuiApplication::clipboard()->setImage(image);
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(item("pictureSendDialogFrame"));
        QTest::keyClick(window, Qt::Key_Escape); // cancelled: nothing goes out
        QTRY_VERIFY(!item("pictureSendDialogFrame"));
        // Same count as before the paste: the upload waits for the confirmation.
        QCOMPARE(fx->backend.count("/corvale/file/upload"), uploads);
        // The dialog had the keyboard while it was open, so the field needs the focus again for
        // the next Ctrl+V to reach it.
        input->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(item("pictureSendDialogFrame"));
        click(item("pictureSendOk"));
        QTRY_COMPARE(fx->backend.count("/corvale/file/upload"), uploads + 1);
        QTRY_VERIFY((fx->clock.advance(100), fx->sentChatFrames().size() == 3));
        // Content type 2 marks the frame as a picture and not a text with an address in it.
        QCOMPARE(fx->sentChatFrames().last().value("contentType").toInteger(), 2);

        // A text on the clipboard is pasted as text.
        QGuiApplication::clipboard()->setText(QStringLiteral("plain words"));
        input->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        // The field was empty before, so the text must match as a whole.
        QTRY_COMPARE(input->property("text").toString(), QStringLiteral("plain words"));
        QVERIFY(!item("pictureSendDialogFrame"));
    }

    void sendButtonColour_data()
    {
        QTest::addColumn<qint64>("groupStatus");
        QTest::addColumn<qint64>("creator");
        QTest::addColumn<QString>("colour");
        // Status 0 allows sending; 1 forbids it to everyone but the creator, which the third row
        // shows with user 7.
        QTest::newRow("sending allowed") << qint64(0) << qint64(9) << "#09c05c";
        QTest::newRow("sending disabled") << qint64(1) << qint64(9) << "#bbbbbb";
        QTest::newRow("disabled, but the user created the group") << qint64(1) << qint64(7) << "#09c05c";
    }

    void sendButtonColour()
    {
        QFETCH(qint64, groupStatus);
        QFETCH(qint64, creator);
        QFETCH(QString, colour);
        serveGroup(1, groupStatus, creator);
        addRow("g1", "Team", 1, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT({});
        QTRY_COMPARE(item("sendButton")->property("color").value<QColor>().name(), colour);
        // Grey says why beside the picture button.
        const bool grey = colour == QLatin1String("#bbbbbb");
        QTRY_COMPARE(item("sendRestrictedHint") != nullptr, grey);
        if (grey)
            QCOMPARE(textOf("sendRestrictedHint"), QStringLiteral("仅群主可发言"));
        // A push that disables sending turns it grey for everyone but the creator.
        fx->chat.updateChatGroupStatus(true);
        QTRY_COMPARE(item("sendButton")->property("color").value<QColor>().name(),
                     creator == Me ? QStringLiteral("#09c05c") : QStringLiteral("#bbbbbb"));
        QTRY_COMPARE(item("sendRestrictedHint") != nullptr, creator != Me);
    }

    // A conversation opened from elsewhere (here as a notification or a search hit opens it)
    // is the list's selected row, and the keyboard goes on from it.
    void openedElsewhereIsTheSelectedRow()
    {
        serveGroup();
        addRow("g1", "Team", 1, "0", false);
        addRow("g2", "Other", 1, "0", false);
        addRow("g3", "Third", 1, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT({});
        QTRY_VERIFY(item("conversationRow_g3"));
        fx->backend.onJson(
            GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("g3", "Third", 1, 0, "2025-12-06 10:00:00", 0, 9, 3)));
        fx->msgs.openConversation(QStringLiteral("g3"));
        QTRY_VERIFY(item("conversationRow_g3")->property("selected").toBool());
        QVERIFY(!item("conversationRow_g1")->property("selected").toBool());
        auto *list = item("conversationList");
        const int row = fx->msgs.filtered()->rowOf(QStringLiteral("g3"));
        QVERIFY(row >= 0);
        QCOMPARE(list->property("currentIndex").toInt(), row);
        QCOMPARE(fx->chatTitle(), QStringLiteral("Third(3)"));
    }

    void settingsPaneRows_data()
    {
        QTest::addColumn<qint64>("groupType");
        QTest::addColumn<qint64>("creator");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // Rows that do not depend on the kind of chat or on who created it.
        const QStringList always{"muteRow", "pinRow", "clearHistoryRow"};
        // The creator can dismiss the group and turn off sending, and for that reason has no row
        // for leaving it.
        QTest::newRow("group owner") << qint64(1) << Me
                                     << always + QStringList{"groupNameRow",    "groupAvatarRow", "disableSendRow",
                                                             "dismissGroupRow", "memberTile_7",   "memberTile_9"}
                                     << QStringList{"exitGroupRow", "chatPartnerTile"};
        // The group's name and avatar rows are shown to a member as well; that a member may not
        // change the name is checked in settingsPaneActions().
        QTest::newRow("group member") << qint64(
            1) << qint64(9) << always + QStringList{"groupNameRow", "groupAvatarRow", "exitGroupRow", "memberTile_9"}
                                      << QStringList{"disableSendRow", "dismissGroupRow", "chatPartnerTile"};
        // The user counts as the creator here too, yet the owner's rows stay away: the kind of
        // chat comes before ownership.
        QTest::newRow("one-to-one") << qint64(0) << Me << always + QStringList{"chatPartnerTile"}
                                    << QStringList{"groupNameRow",    "groupAvatarRow", "disableSendRow",
                                                   "dismissGroupRow", "exitGroupRow",   "memberTile_9"};
    }

    void settingsPaneRows()
    {
        QFETCH(qint64, groupType);
        QFETCH(qint64, creator);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        serveGroup(groupType, 0, creator);
        addRow("g1", "Team", groupType, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT({});
        QVERIFY(!item("chatSettingsPanel"));
        click(item("chatMoreButton"));
        QTRY_VERIFY(item("chatSettingsPanel"));
        QCOMPARE(item("chatSettingsPanel")->width(), 300.0);
        // The tiles appear when the member reply has been handled, and the checks below do not
        // wait. A one-to-one chat has no such tile, so waiting for it would time out.
        if (groupType == 1)
            QTRY_VERIFY(item("memberTile_9"));
        // The name is passed as the message, so a failure inside the loop says which row is
        // missing.
        for (const QString &name : shown)
            QVERIFY2(item(name), qPrintable(name));
        // Checked after the panel has filled, so a row that is absent here is not just late.
        for (const QString &name : hidden)
            QVERIFY2(!item(name), qPrintable(name));
        if (groupType == 1)
            QCOMPARE(textOf("settingsRowValue", item("groupNameRow")), QStringLiteral("Team"));
    }

    void settingsPaneActions()
    {
        fx->store.updateContactsList(test::ListedFriend{.friendId = 9,
                                                        .userName = "bob",
                                                        .realName = "Bob",
                                                        .mobile = "13800000009",
                                                        .friendName = "Bob",
                                                        .letter = "B"});
        fx->backend.onJson(chat::ChatSetPageModel::MyGroupSetPath, ChatFixture::ok(QJsonValue()));
        // The profile reads the contact again when it opens (and, a friend, their moments: not
        // answered here).
        fx->backend.onJson("/corvale/imUser/searchUser",
                           ChatFixture::ok(QJsonArray{QJsonObject{
                               {"id", 9}, {"userName", "bob"}, {"mobile", "13800000009"}, {"isFriend", true}}}));
        fx->backend.hold("/corvale/imFriendCircle/getCircleDataList2");
        fx->store.updateChatMsg(*fx->message("1", "g1", 9, fx->clock.nowMs() - 1000));
        addRow("g1", "Team", 1, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT("1_7");
        click(item("chatMoreButton"));
        QTRY_VERIFY(item("memberTile_9"));
        // The tiles and the rows under them in place.
        QTRY_VERIFY(item("memberTile_9")->x() > 0 && item("chatMemberView")->height() >= 62);
        QTRY_VERIFY(item("muteRow")->y() > 0);

        // A member's tile opens the profile; the user's own does nothing.
        click(item("memberTile_7"));
        click(item("memberTile_9"));
        QCOMPARE(opened, QStringList{"profile 13800000009"});

        // The switch shows the model's state and the row the conversation list's; assistive
        // technology reads each switch as a checkable control with that state.
        QQuickItem *mute = item("muteRow");
        QCOMPARE(mute->property("checked").toBool(), false);
        const auto readAs = [](QQuickItem *row) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(row);
            return a ? QStringLiteral("%1 %2 %3 %4")
                           .arg(a->text(QAccessible::Name))
                           .arg(QMetaEnum::fromType<QAccessible::Role>().valueToKey(a->role()))
                           .arg(a->state().checkable ? "checkable" : "-")
                           .arg(a->state().checked ? "checked" : "unchecked")
                     : QString();
        };
        QCOMPARE(readAs(mute), QStringLiteral("消息免打扰 CheckBox checkable unchecked"));
        QCOMPARE(readAs(item("pinRow")), QStringLiteral("聊天置顶 CheckBox checkable unchecked"));
        click(mute);
        QTRY_COMPARE(mute->property("checked").toBool(), true);
        QVERIFY(fx->store.getMessage("g1")->isMuted);
        QCOMPARE(readAs(mute), QStringLiteral("消息免打扰 CheckBox checkable checked"));
        QTRY_VERIFY(!fx->overlay.isShown());
        // The state shown stays the model's: the model says off again, the switch follows.
        fx->app->chatSet()->changeMutedState();
        QTRY_COMPARE(mute->property("checked").toBool(), false);

        // A member asked to rename: the owner's message, and no dialog.
        click(item("groupNameRow"));
        QCOMPARE(fx->toasts, QStringList{"err:只有群主有权限修改"});
        QVERIFY(!item("confirmDialog") && !item("confirmTitle"));

        // Clearing the history asks first; cancelling keeps it.
        click(item("clearHistoryRow"));
        QTRY_VERIFY(item("confirmOk"));
        QCOMPARE(textOf("confirmTitle"), QStringLiteral("提示"));
        click(item("confirmCancel"));
        QTRY_VERIFY(!item("confirmOk"));
        QVERIFY(item("message_1_7"));
        click(item("clearHistoryRow"));
        QTRY_VERIFY(item("confirmOk"));
        click(item("confirmOk"));
        QTRY_VERIFY(!item("message_1_7"));
        QVERIFY(item("conversationRow_g1"));

        // Leaving asks first too.
        click(item("exitGroupRow"));
        QTRY_VERIFY(item("confirmOk"));
        click(item("confirmCancel"));
        QTRY_VERIFY(!item("confirmOk"));
        QCOMPARE(fx->backend.count(chat::ChatSetPageModel::QuitPath), 0);
    }

    // The owner renames the group through the name dialog; the title follows.
    // The member dialog's letter bar jumps through the model, also to rows the view has not
    // built yet: "Z" at the end of 78 friends.
    void memberLetterBarReachesRowsNotDrawn()
    {
        serveGroup(1, 0, Me);
        QJsonArray addable;
        for (int i = 0; i < 78; ++i) {
            const qint64 id = 100 + i;
            const QString letter = QString(QChar('A' + i / 3));
            QJsonObject f{{"chatNumber", "n" + QString::number(id)},
                          {"friendId", id},
                          {"friendMobile", "139" + QString::number(id)},
                          {"friendName", letter + "友" + QString::number(i)},
                          {"id", id * 10},
                          {"mobile", "139" + QString::number(id)},
                          {"status", 1},
                          {"updateTime", "2025-12-06 10:00:00"},
                          {"headImg", ""},
                          {"userName", letter + "友" + QString::number(i)},
                          {"realName", ""},
                          {"friendTag", ""},
                          {"banDel", 0},
                          {"systemUser", 0},
                          {"initials", letter}};
            addable.append(f);
        }
        fx->backend.onJson(contacts::OperateGroupMemberPageModel::AddListPath, ChatFixture::ok(addable));
        addRow("g1", "Team", 1, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT({});
        click(item("chatMoreButton"));
        QTRY_VERIFY(item("memberTile_9") && item("memberTile_9")->x() > 0);
        QTRY_VERIFY(item("chatMemberView")->height() >= 62);
        QTRY_VERIFY(item("addMemberTile"));
        click(item("addMemberTile"));
        QTRY_VERIFY(item("groupMemberDialogFrame"));
        QTRY_VERIFY(item("memberPickRow_100"));
        QVERIFY(!item("memberPickRow_175")); // far below: not built
        QQuickItem *bar = item("letterBar");
        QVERIFY(bar);
        QTRY_COMPARE(bar->property("letters").toStringList().size(), 26);
        const QStringList letters = bar->property("letters").toStringList();
        const int z = int(letters.indexOf("Z"));
        QVERIFY(z >= 0);
        const qreal rowHeight = bar->property("rowHeight").toReal();
        // The letters' column, and the mouse area over it, take their height when the scene is
        // next laid out (before the next frame), not when the letters arrive: a click before
        // then lands beside the bar and chooses nothing.
        QTRY_VERIFY(bar->childrenRect().height() >= letters.size() * rowHeight - 1);
        const qreal top = (bar->height() - letters.size() * rowHeight) / 2;
        const QPointF at = bar->mapToScene(QPointF(bar->width() / 2, top + (z + 0.5) * rowHeight));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at.toPoint());
        QCOMPARE(item("memberPickList")->property("currentIndex").toInt(), 75);
        QTRY_VERIFY(item("memberPickRow_175"));
    }

    void ownerRenamesTheGroup()
    {
        serveGroup(1, 0, Me);
        fx->backend.onJson(chat::ChatSetPageModel::GroupInfoPath, ChatFixture::ok(QJsonValue()));
        addRow("g1", "Team", 1, "0", false);
        SHOW_WINDOW();
        OPEN_CHAT({});
        QVERIFY(fx->openSocket());
        click(item("chatMoreButton"));
        QTRY_VERIFY(item("memberTile_9") && item("memberTile_9")->x() > 0);
        QTRY_VERIFY(item("chatMemberView")->height() >= 62);
        // Something typed earlier for another group does not stay: the field starts from this
        // group's name, and Enter confirms.
        fx->app->chatSet()->setGroupNameController(QStringLiteral("Other"));
        click(item("groupNameRow"));
        QTRY_VERIFY(item("groupNameField"));
        QCOMPARE(textOf("confirmTitle"), QStringLiteral("群聊名称"));
        QTRY_VERIFY(item("groupNameField")->hasActiveFocus());
        QCOMPARE(textOf("groupNameField"), QStringLiteral("Team"));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        typeKeys("Hikers");
        serveGroup(1, 0, Me);
        fx->backend.onJson(GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("g1", "Hikers", 1, 0)));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!item("confirmDialog"));
        QTRY_COMPARE(fx->chatTitle(), QStringLiteral("Hikers(5)"));
        QCOMPARE(fx->backend.requests(chat::ChatSetPageModel::GroupInfoPath).first().json(),
                 (QJsonObject{{"groupId", "g1"}, {"groupName", "Hikers"}}));
        QTRY_COMPARE(textOf("settingsRowValue", item("groupNameRow")), QStringLiteral("Hikers"));
        QTRY_COMPARE(fx->sentChatFrames().size(), 1);
        QCOMPARE(fx->sentChatFrames().first().value("content").toObject().value("text").toString(),
                 QStringLiteral("alice修改群名为 Hikers"));
    }
};

int main(int argc, char *argv[])
{
    // The windows, the clipboard and the events need the application object. It is created before
    // the test object and so is destroyed after it.
    QGuiApplication app(argc, argv);
    ChatScreensTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_chatscreens.moc"
