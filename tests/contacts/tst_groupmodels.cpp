// The group list and the creation of a group over the real models and wiring, the loopback
// backend and its WebSocket, and a real cache: what the list shows for which conversations and
// searches, opening a group from it; choosing friends (toggling, the order chosen, nobody
// chosen), what creating sends (the body, the "LaunchGroup" announcement) and what it refuses
// before sending, the new group opening a second later, a refusal of the server, the choice
// kept for the next time; the new group's avatar checked, uploaded with progress and kept.
#include "ContactsFixture.h"
#include "ScriptedPicker.h"

#include "contacts/ContactFilterModel.h"
#include "contacts/ContactListModel.h"
#include "contacts/CreateGroupPageModel.h"
#include "contacts/GroupListPageModel.h"
#include "contacts/ImproveGroupInfoPageModel.h"
#include "net/AvatarUpload.h"
#include "net/ImagePicker.h"

#include <QFile>

using namespace quorix;
using namespace quorix::test;

namespace {

const QString Launch = contacts::ImproveGroupInfoPageModel::LaunchPath;
const QString Members = QStringLiteral("/corvale/imChatGroup/getChatGroupMembers");
const QString Upload = QStringLiteral("/corvale/file/upload");

// The messages of the "LaunchGroup" frames the backend's WebSocket received.
QList<QJsonObject> launchFrames(const TestBackend &backend)
{
    // Every call parses all frames received so far, so a caller can poll it until the announcement
    // arrives. A frame that is not a JSON object gives an empty object, whose missing code does
    // not match, and is skipped.
    QList<QJsonObject> out;
    for (const QString &f : backend.wsFrames()) {
        const QJsonObject o = QJsonDocument::fromJson(f.toUtf8()).object();
        if (o.value("code").toString() == QLatin1String("LaunchGroup"))
            out.append(o.value("message").toObject());
    }
    return out;
}

} // namespace

class GroupModelsTest : public QObject
{
    Q_OBJECT

    static contacts::GroupListPageModel &list(ContactsFixture &f) { return *f.app->groupList(); }
    static contacts::CreateGroupPageModel &choice(ContactsFixture &f) { return *f.app->createGroup(); }
    static contacts::ImproveGroupInfoPageModel &info(ContactsFixture &f) { return *f.app->improveGroupInfo(); }

    static QStringList labels(ContactsFixture &f)
    {
        QStringList out;
        for (const QVariant &v : list(f).groupList())
            out.append(v.toMap().value("label").toString());
        return out;
    }

    // Friends 20 ("bob") and 21 ("bea") in the directory.
    static void directory(ContactsFixture &f)
    {
        // The answer has to be in place before initContacts is awaited, because that call loads
        // the directory. Friend 22 ("wu") sits under another letter and makes three friends in
        // all, the row count an empty search must give.
        f.backend.onJson(FriendList, ContactsFixture::friendList(
                                         {{"B", QJsonArray{ContactsFixture::friendJson(1, 20, "bob", "131"),
                                                           ContactsFixture::friendJson(2, 21, "bea", "132")}},
                                          {"W", QJsonArray{ContactsFixture::friendJson(3, 22, "wu", "133")}}}));
        await(f.contacts.initContacts());
    }

    // Once the announcement went out the client begins the pause before the new group opens, a
    // delayed call on the clock; advancing the clock ends it only after that. The request seen at
    // the server, or the frame, comes before the client has read the reply; nothing else in that
    // flow schedules on the clock (a success toast is shown in the same step as the pause).
    static void awaitOpenDelay(ContactsFixture &f, int pendingBefore)
    {
        QTRY_VERIFY_WITH_TIMEOUT(f.clock.pendingCount() > pendingBefore, 20000);
    }

    // The server creates group "g9" and answers for it when it opens.
    static void serveLaunch(ContactsFixture &f, const QString &name, qint64 members)
    {
        // The id answered here has to match the one in the group info below, since the opened chat
        // is checked for "g9". The member list is empty, so the number in the title "Team(3)"
        // cannot come from counting that list.
        f.backend.onJson(Launch, ContactsFixture::ok(QJsonObject{{"groupId", "g9"}}));
        f.backend.onJson(GroupInfo, ContactsFixture::ok(ContactsFixture::groupInfo(
                                        "g9", name, 1, 0, "2025-12-06 10:00:00", 0, Me, members)));
        f.backend.onJson(Members, ContactsFixture::ok(QJsonArray{}));
    }

private slots:
    void groupList_data()
    {
        QTest::addColumn<QStringList>("conversations"); // "name:type"
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("noConversation");
        QTest::newRow("no conversation at all") << QStringList{} << "" << QStringList{} << true;
        QTest::newRow("only one-to-one chats: an empty area")
            << QStringList{"bob:0", "bea:0"} << "" << QStringList{} << false;
        QTest::newRow("a group among chats")
            << QStringList{"bob:0", "abc:1"} << "" << QStringList{"abc【群组】"} << false;
        // Blanks around the search text and its case do not count, so " B " finds "abc". "bob"
        // contains the letter too but has type 0 and stays out, and "xyz" does not contain it.
        QTest::newRow("found by an upper-case letter")
            << QStringList{"bob:0", "abc:1", "xyz:1"} << " B " << QStringList{"abc【群组】"} << false;
        // A search without a match sets noConversation although a group exists, whereas the
        // one-to-one row above expects false with an equally empty list. The flag therefore cannot
        // be derived from the labels alone.
        QTest::newRow("nothing matches") << QStringList{"abc:1"} << "zz" << QStringList{} << true;
    }
    void groupList()
    {
        QFETCH(QStringList, conversations);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        QFETCH(bool, noConversation);
        ContactsFixture f;
        qint64 t = 1000;
        for (const QString &c : conversations) {
            // For "abc:1", p[0] is the name and also forms the id "id-abc", and p[1] is the type
            // handed to the row.
            const QStringList p = c.split(':');
            f.store.updateMsg(*f.row("id-" + p[0], p[0], t++, "0", false, false, p[1].toLongLong()));
        }
        list(f).updateGroupList();
        list(f).updateSearchText(search);
        QCOMPARE(labels(f), shown);
        QCOMPARE(list(f).noConversation(), noConversation);
    }

    void groupOpensFromTheList()
    {
        ContactsFixture f;
        f.store.updateMsg(*f.row("g1", "abc", 1000, "2"));
        f.backend.onJson(GroupInfo, ContactsFixture::ok(ContactsFixture::groupInfo("g1", "abc", 1, 0)));
        f.backend.onJson(Members, ContactsFixture::ok(QJsonArray{}));
        f.showMenu(MainLayoutPageModel::MenuContacts);
        list(f).updateGroupList();
        QSignalSpy requested(&list(f), &contacts::GroupListPageModel::groupChatRequested);
        list(f).goGroupChat("g1");
        QCOMPARE(requested.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f.chatTitle(), QStringLiteral("abc(3)"), 20000);
        QCOMPARE(f.menuKey(), MainLayoutPageModel::MenuMsg);
        QCOMPARE(f.chat.chatGroupId(), QStringLiteral("g1"));
        QTRY_COMPARE_WITH_TIMEOUT(f.store.getMessage("g1")->unReadNum, QStringLiteral("0"), 20000);
    }

    void choosingFriends()
    {
        ContactsFixture f;
        directory(f);
        auto &c = choice(f);
        // Only display names are searched.
        c.updateSearchText("13");
        // "13" is the start of "131", "132" and "133" given to the three friends, so a search
        // looking beyond names would return three rows here.
        QCOMPARE(c.filtered()->rowCount(), 0);
        c.updateSearchText(" BE");
        // The leading blank is dropped and case ignored: "be" matches "bea" but not "bob".
        QCOMPARE(c.filtered()->rowCount(), 1);
        c.updateSearchText("");
        QCOMPARE(c.filtered()->rowCount(), 3);

        // Nobody chosen: "完成" does not go on, and says why.
        QVERIFY(!c.finish());
        QCOMPARE(c.problem(), QStringLiteral("请至少选择一位好友"));
        c.addChatGroupId(21);
        QVERIFY(c.problem().isEmpty());
        c.addChatGroupId(20);
        // The ids stay in the order of choosing, 21 before 20, rather than sorted by number.
        QCOMPARE(c.selectedIds(), (QList<qint64>{21, 20}));
        // The same friend twice: deselected.
        c.addChatGroupId(21);
        QCOMPARE(c.selectedIds(), QList<qint64>{20});
        QVERIFY(c.isSelected(20) && !c.isSelected(21));
        QVERIFY(c.finish());
    }

    void rowsShowTheChoice()
    {
        // The dialog's rows read their tick from the list's role "selected"; a tick changes
        // exactly that row, also while a search hides others.
        ContactsFixture f;
        directory(f);
        auto &c = choice(f);
        auto *rows = c.filtered();
        QVERIFY(rows->roleNames().value(contacts::ContactFilterModel::SelectedRole) == "selected");
        auto ticked = [rows] {
            QList<qint64> ids;
            for (int i = 0; i < rows->rowCount(); ++i)
                if (rows->index(i, 0).data(contacts::ContactFilterModel::SelectedRole).toBool())
                    ids.append(rows->index(i, 0).data(contacts::ContactListModel::FriendIdRole).toLongLong());
            return ids;
        };
        QSignalSpy changes(rows, &QAbstractItemModel::dataChanged);
        c.addChatGroupId(21);
        QCOMPARE(ticked(), QList<qint64>{21});
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().at(0).toModelIndex().data(contacts::ContactListModel::FriendIdRole).toLongLong(), 21);
        QCOMPARE(changes.first().at(2).value<QList<int>>(), QList<int>{contacts::ContactFilterModel::SelectedRole});

        // Filtered to "bea": her row is ticked; "bob", hidden, is ticked meanwhile and shows it
        // when the search is cleared.
        c.updateSearchText(" BE");
        QCOMPARE(rows->rowCount(), 1);
        QVERIFY(rows->index(0, 0).data(contacts::ContactFilterModel::SelectedRole).toBool());
        c.addChatGroupId(20);
        c.updateSearchText("");
        QCOMPARE(ticked(), (QList<qint64>{20, 21}));
        c.addChatGroupId(21);
        QCOMPARE(ticked(), QList<qint64>{20});
    }

    // What is refused before anything is sent: an empty name without a word, a name of blanks
    // and nobody chosen with the reason in the dialog.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty name") << "" << true << "";
        QTest::newRow("only blanks") << "   " << true << "群名称不能只有空格";
        QTest::newRow("nobody chosen") << "Team" << false << "请至少选择一位好友";
    }
    void refusedBeforeSending()
    {
        QFETCH(QString, name);
        QFETCH(bool, chosen);
        QFETCH(QString, problem);
        ContactsFixture f;
        directory(f);
        // In the "nobody chosen" row the name is valid, and in the other two a friend is chosen,
        // so each row is refused for one reason.
        if (chosen)
            choice(f).addChatGroupId(20);
        info(f).setGroupNameController(name);
        QVERIFY(!await(info(f).useLaunchChatGroup()));
        QCOMPARE(info(f).problem(), problem);
        // Local refusals show in problem() and raise no toast, unlike a server refusal, which
        // arrives as an "err:" toast. The request count of zero shows that the check comes before
        // sending.
        QVERIFY(f.toasts.isEmpty());
        QCOMPARE(f.backend.count(Launch), 0);
        QVERIFY(!info(f).isCreating());
    }

    void createWithTwoFriends()
    {
        ContactsFixture f;
        directory(f);
        QVERIFY(f.openSocket());
        serveLaunch(f, "Team", 3);
        choice(f).addChatGroupId(20);
        choice(f).addChatGroupId(21);
        info(f).setGroupNameController("Team");
        QSignalSpy created(&info(f), &contacts::ImproveGroupInfoPageModel::groupCreated);

        // The task is held, not awaited, because it ends only after a one-second delay on the
        // hand-driven clock. Awaiting it here would block before the clock could be advanced.
        auto creating = info(f).useLaunchChatGroup();
        QVERIFY(info(f).isCreating());
        // A second press while the first is on its way creates nothing more.
        QVERIFY(!await(info(f).useLaunchChatGroup()));
        QTRY_COMPARE_WITH_TIMEOUT(launchFrames(f.backend).size(), 1, 20000);
        QCOMPARE(f.backend.count(Launch), 1);
        // The creator, 7, is added after the chosen friends, so two choices give three members;
        // memberCounts in the frame below has to agree with that 3. A missing avatar is sent as an
        // empty string, not left out.
        QCOMPARE(f.backend.requests(Launch).first().json(), (QJsonObject{{"chatGroupName", "Team"},
                                                                         {"chatGroupAvatar", ""},
                                                                         {"chatGroupMembers", QJsonArray{20, 21, 7}},
                                                                         {"createUser", 7},
                                                                         {"maxCount", 500}}));
        const QJsonObject frame = launchFrames(f.backend).first();
        QCOMPARE(frame.value("chatGroupId").toString(), QStringLiteral("g9"));
        QCOMPARE(frame.value("memberCounts").toInteger(), 3);
        QCOMPARE(frame.value("messageType").toInteger(), 0);
        QCOMPARE(frame.value("contentType").toInteger(), 1);
        QCOMPARE(frame.value("groupType").toInteger(), 1);
        QCOMPARE(frame.value("groupName").toString(), QStringLiteral("Team"));
        QCOMPARE(frame.value("userName").toString(), QStringLiteral("Alice"));
        QCOMPARE(frame.value("userId").toInteger(), Me);
        QCOMPARE(frame.value("content").toObject(), (QJsonObject{{"text", "alice发起了群聊"}}));
        // The id is the frame's own timestamp written as a decimal string, so the two fields have
        // to hold the same number.
        QCOMPARE(frame.value("id").toString(), QString::number(frame.value("timestamp").toInteger()));
        // The toast has to be seen before the clock moves: the second is counted from the
        // successful creation, and an advance made too early would not count towards it.
        QTRY_COMPARE_WITH_TIMEOUT(f.toasts, QStringList{"success:创建成功"}, 20000);

        // One second later the new group opens.
        f.clock.advance(999);
        // 999 ms must not yet open the group and the 1000th must, which pins the delay to exactly
        // one second.
        QCOMPARE(created.size(), 0);
        f.clock.advance(1);
        QVERIFY(await(std::move(creating)));
        QCOMPARE(created.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f.chatTitle(), QStringLiteral("Team(3)"), 20000);
        QCOMPARE(f.menuKey(), MainLayoutPageModel::MenuMsg);
        QCOMPARE(f.chat.chatGroupId(), QStringLiteral("g9"));
        QVERIFY(!info(f).isCreating());
        // Kept for the next time the dialogs open.
        QCOMPARE(choice(f).selectedIds(), (QList<qint64>{20, 21}));
        QCOMPARE(info(f).groupNameController(), QStringLiteral("Team"));
    }

    // A chosen friend who stops being a friend (the directory no longer lists them as one)
    // leaves the choice, so the next creation goes out without them instead of being refused.
    void aFormerFriendLeavesTheChoice()
    {
        ContactsFixture f;
        directory(f);
        choice(f).addChatGroupId(21);
        choice(f).addChatGroupId(20);
        f.backend.onJson(FriendList, ContactsFixture::friendList(
                                         {{"B", QJsonArray{ContactsFixture::friendJson(1, 20, "bob", "131")}},
                                          {"W", QJsonArray{ContactsFixture::friendJson(3, 22, "wu", "133")}}}));
        await(f.contacts.initContacts());
        QTRY_COMPARE(choice(f).selectedIds(), QList<qint64>{20});
        QVERIFY(!choice(f).isSelected(21));

        QVERIFY(f.openSocket());
        serveLaunch(f, "Team", 2);
        info(f).setGroupNameController("Team");
        const int pending = f.clock.pendingCount();
        auto creating = info(f).useLaunchChatGroup();
        QTRY_COMPARE(f.backend.count(Launch), 1);
        QCOMPARE(f.backend.requests(Launch).first().json().value("chatGroupMembers").toArray(), (QJsonArray{20, 7}));
        awaitOpenDelay(f, pending);
        f.clock.advance(contacts::ImproveGroupInfoPageModel::OpenDelayMs);
        QVERIFY(await(std::move(creating)));
    }

    // The group was made but its announcement could not go out (no connection): pressing
    // "创建" again sends the announcement of that group, it makes no second one. Changing the
    // name makes another group.
    void failedAnnouncementIsRetriedNotRecreated()
    {
        ContactsFixture f;
        directory(f);
        serveLaunch(f, "Team", 2);
        choice(f).addChatGroupId(20);
        info(f).setGroupNameController("Team");
        QVERIFY(!await(info(f).useLaunchChatGroup()));
        QCOMPARE(f.backend.count(Launch), 1);
        QVERIFY(f.toasts.contains("err:发送失败，稍后再试"));
        QVERIFY(!info(f).isCreating());

        QVERIFY(f.openSocket());
        f.clock.advance(3000);
        int pending = f.clock.pendingCount();
        auto retry = info(f).useLaunchChatGroup();
        QTRY_COMPARE_WITH_TIMEOUT(launchFrames(f.backend).size(), 1, 20000);
        QCOMPARE(f.backend.count(Launch), 1);
        QCOMPARE(launchFrames(f.backend).first().value("chatGroupId").toString(), QStringLiteral("g9"));
        awaitOpenDelay(f, pending);
        f.clock.advance(contacts::ImproveGroupInfoPageModel::OpenDelayMs);
        QVERIFY(await(std::move(retry)));
        QTRY_COMPARE_WITH_TIMEOUT(f.chat.chatGroupId(), QStringLiteral("g9"), 20000);

        // Announced: the next press is a new group.
        info(f).setGroupNameController("Team 2");
        pending = f.clock.pendingCount();
        auto next = info(f).useLaunchChatGroup();
        QTRY_COMPARE(f.backend.count(Launch), 2);
        awaitOpenDelay(f, pending);
        f.clock.advance(contacts::ImproveGroupInfoPageModel::OpenDelayMs);
        QVERIFY(await(std::move(next)));
    }

    void serverRefusalKeepsTheDialog()
    {
        ContactsFixture f;
        directory(f);
        QVERIFY(f.openSocket());
        f.backend.onJson(Launch, QJsonObject{{"code", 403}, {"message", "只能邀请好友加入群聊"}});
        choice(f).addChatGroupId(20);
        info(f).setGroupNameController("Team");
        QVERIFY(!await(info(f).useLaunchChatGroup()));
        QCOMPARE(f.toasts, QStringList{"err:只能邀请好友加入群聊"});
        QVERIFY(!info(f).isCreating());
        QCOMPARE(info(f).groupNameController(), QStringLiteral("Team"));
        QCOMPARE(choice(f).selectedIds(), QList<qint64>{20});
        // The absence of a frame cannot be polled for, so a stray one gets 50 ms to arrive. The
        // socket is open, so an empty result is not due to a missing connection.
        QTest::qWait(50);
        QVERIFY(launchFrames(f.backend).isEmpty());
    }

    // The new group's avatar: refused before upload when it is no picture, otherwise uploaded
    // (with progress) and sent with the group.
    void newGroupAvatar()
    {
        ContactsFixture f;
        ScriptedPicker picker;
        f.filePicker.setPicker(&picker);
        QTemporaryDir files;
        QFile text(files.filePath("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("no picture here") > 0);
        text.close();
        QFile png(files.filePath("g.png"));
        // The length is given explicitly: 8 signature bytes plus the 6 of "-small" make 14. There
        // is no picture data after the signature, so the check before upload cannot depend on
        // decoding an image.
        QVERIFY(png.open(QIODevice::WriteOnly) && png.write(QByteArray("\x89PNG\r\n\x1a\n-small", 14)) == 14);
        png.close();
        const QString address = QStringLiteral("https://files/g9.png");
        f.backend.onJson(Upload, ContactsFixture::ok(QJsonObject{{"fullPath", address}}));

        picker.choice = QStringList{text.fileName()};
        await(info(f).pickAvatar());
        QCOMPARE(f.toasts, QStringList{"err:请选择图片文件（PNG、JPEG、GIF、WebP 或 BMP）"});
        QCOMPARE(f.backend.count(Upload), 0);
        QVERIFY(info(f).groupAvatar().isEmpty());

        f.toasts.clear();
        f.clock.advance(3000); // past the suppression of a second toast
        picker.choice = QStringList{png.fileName()};
        // The upload may be over when pickAvatar finishes, so the flag is latched from the change
        // signal and stays true once uploading() has been seen.
        bool seenUploading = false;
        AvatarUpload *upload = info(f).avatarUpload();
        QObject::connect(upload, &AvatarUpload::uploadChanged, upload,
                         [&] { seenUploading = seenUploading || upload->uploading(); });
        await(info(f).pickAvatar());
        QVERIFY(seenUploading);
        QCOMPARE(f.toasts, QStringList{"success:上传成功"});
        QCOMPARE(info(f).groupAvatar(), address);
        QVERIFY(!f.overlay.isShown());
        QCOMPARE(f.backend.requests(Upload).first().query.queryItemValue("dir"), QStringLiteral("userAvatars"));

        directory(f);
        choice(f).addChatGroupId(22);
        info(f).setGroupNameController("Hike");
        // A refusal is enough here, since only the request body is checked. It also lets the await
        // end without the success path's one-second delay and without an open socket.
        f.backend.onJson(Launch, QJsonObject{{"code", 500}, {"message", "稍后再试"}});
        await(info(f).useLaunchChatGroup());
        QCOMPARE(f.backend.requests(Launch).first().json().value("chatGroupAvatar").toString(), address);
    }
};

QTEST_GUILESS_MAIN(GroupModelsTest)
#include "tst_groupmodels.moc"
