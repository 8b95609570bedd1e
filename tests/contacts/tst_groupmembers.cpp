// OperateGroupMemberPageModel over a real cache, the loopback backend and a real WebSocket: the
// two lists (letters, headers, the user never in the removal list, the search), the choice and
// what a confirmed add or removal sends, announces and reads again; a refusal keeps the lists;
// a member may not remove anyone.
#include "ContactsFixture.h"

#include "chat/ChatMemberListModel.h"
#include "contacts/MemberPickListModel.h"
#include "contacts/OperateGroupMemberPageModel.h"

using namespace quorix;
using namespace quorix::test;

namespace {

using Model = contacts::OperateGroupMemberPageModel;
using Roles = contacts::MemberPickListModel;
const QString Members = QStringLiteral("/corvale/imChatGroup/getChatGroupMembers");

// The first number given to friendJson is ten times friendId, so the two ids never coincide: a
// body that carried 210 instead of 21 would fail the comparison in addSendsAnnouncesAndReloads.
// The mobile ends in friendId, so 23 gives "138000023", which the search test uses to find one
// friend.
QJsonObject addable(qint64 friendId, const QString &userName, const QString &initials)
{
    QJsonObject f =
        ContactsFixture::friendJson(friendId * 10, friendId, userName, "1380000" + QString::number(friendId));
    // insert() replaces an "initials" value already in the object, so the caller's letter wins,
    // even an empty one.
    f.insert("initials", initials);
    return f;
}

// friendName is empty and realName is the user name in capitals, so a test expecting "bob" in
// UserNameRole fails if the row shows "BOB" instead.
QJsonObject member(qint64 userId, const QString &userName)
{
    return {{"friendName", ""},
            {"realName", userName.toUpper()},
            {"userName", userName},
            {"userId", userId},
            {"headImg", ""},
            {"chatNumber", "n" + QString::number(userId)},
            {"mobile", "139" + QString::number(userId)}};
}

// The rows name Me as creator even when open() is given someone else. memberMayNotRemove therefore
// cannot pass if ownership is read from these rows instead of the group info.
QJsonArray chatMembers(std::initializer_list<qint64> ids)
{
    QJsonArray out;
    for (qint64 id : ids)
        out.append(QJsonObject{{"userId", id}, {"userName", "u" + QString::number(id)}, {"createUser", Me}});
    return out;
}

} // namespace

// Each test builds its own ContactsFixture, so nothing carries over between them. The usual order
// is open(), register the reply for a list, getMemberList(), wait for the rows, choose with
// addMember(), then sureOperate().
class GroupMembersTest : public QObject
{
    Q_OBJECT

    // Opens group g1 "Team" created by createUser, with members 7 and 9 (groupStatus not 0:
    // only its owner may send).
    static void open(ContactsFixture &f, qint64 createUser = Me, qint64 groupStatus = 0)
    {
        // Both replies have to be registered before updateChatGroupId(), which sets off the
        // requests they answer.
        f.backend.onJson(GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("g1", "Team", 1, 0, "2025-12-06 10:00:00",
                                                                           groupStatus, createUser)));
        f.backend.onJson(Members, ChatFixture::ok(chatMembers({7, 9})));
        await(f.chat.updateChatGroupId("g1"));
        QTRY_VERIFY_WITH_TIMEOUT(f.chat.memberList()->count() == 2, 20000);
        QVERIFY(f.openSocket());
        // Forgets the requests made while opening, so later counts cover the operation alone: one
        // GroupInfo after an addition, none after a refusal.
        f.backend.clearRequests();
    }

    static Model &model(ContactsFixture &f) { return *f.app->operateMembers(); }

    // Reads one role of the rows in display order. Values go through toString(), so a boolean role
    // such as ShowLetterHeaderRole comes out as "true" or "false".
    static QStringList shown(ContactsFixture &f, int role)
    {
        QStringList out;
        const auto *rows = model(f).entries();
        for (int i = 0; i < rows->rowCount(); ++i)
            out.append(rows->index(i, 0).data(role).toString());
        return out;
    }

private slots:
    void addListByLetter()
    {
        ContactsFixture f;
        open(f);
        // The friends arrive unsorted. The letters get ordered, while bob stays before ben as
        // sent: names within one letter are not sorted.
        f.backend.onJson(
            Model::AddListPath,
            ChatFixture::ok(QJsonArray{addable(21, "zed", "z"), addable(22, "bob", "B"), addable(23, "amy", "A"),
                                       addable(24, "ben", "B"), addable(25, "x", "")}));
        model(f).getMemberList(Model::Plus);
        QTRY_COMPARE_WITH_TIMEOUT(model(f).entries()->rowCount(), 5, 20000);
        QCOMPARE(f.backend.requests(Model::AddListPath).first().json(), (QJsonObject{{"chatGroupId", "g1"}}));
        // A lower-case or empty "initials" is filed under "#", which comes last.
        QCOMPARE(shown(f, Roles::UserNameRole), (QStringList{"amy", "bob", "ben", "zed", "x"}));
        QCOMPARE(shown(f, Roles::FirstLetterRole), (QStringList{"A", "B", "B", "#", "#"}));
        // A header belongs to the first row of its letter: bob opens B and ben follows without
        // one; zed opens "#" and x follows.
        QCOMPARE(shown(f, Roles::ShowLetterHeaderRole), (QStringList{"true", "true", "false", "true", "false"}));
        QCOMPARE(model(f).letterList(), (QStringList{"A", "B", "#"}));

        // The search keeps a header over the first row shown of each letter.
        model(f).updateSearchText(" BEN ");
        // The search text is trimmed and compared without regard to case, so " BEN " finds "ben".
        QCOMPARE(shown(f, Roles::UserNameRole), QStringList{"ben"});
        // In the full list ben had no header because bob came first under B. With bob hidden the
        // header moves to ben, so it depends on the rows shown, not on the loaded list.
        QCOMPARE(shown(f, Roles::ShowLetterHeaderRole), QStringList{"true"});
        model(f).updateSearchText("138000023"); // by mobile
        QCOMPARE(shown(f, Roles::UserNameRole), QStringList{"amy"});
    }

    // A member may invite too, and the invitation line reaches the group even where only its
    // owner may send.
    void addSendsAnnouncesAndReloads_data()
    {
        QTest::addColumn<qint64>("groupStatus");
        QTest::newRow("every member may send") << qint64(0);
        QTest::newRow("only the owner may send") << qint64(1);
    }

    void addSendsAnnouncesAndReloads()
    {
        QFETCH(qint64, groupStatus);
        ContactsFixture f;
        // User 9 is the creator, which makes the signed-in user a plain member in both data rows.
        open(f, 9, groupStatus);
        // Makes sure the restriction is really in force in the second row; without it, the
        // announcement getting through would prove nothing.
        QCOMPARE(f.chat.restrictedToOwner(), groupStatus != 0);
        f.backend.onJson(Model::AddListPath,
                         ChatFixture::ok(QJsonArray{addable(21, "amy", "A"), addable(22, "bob", "B")}));
        model(f).getMemberList(Model::Plus);
        QTRY_COMPARE_WITH_TIMEOUT(model(f).entries()->rowCount(), 2, 20000);

        QCOMPARE(model(f).confirmationText(), QString()); // nothing chosen: nothing to confirm
        model(f).addMember(21, "amy");
        model(f).addMember(22, "bob");
        model(f).addMember(21, "amy"); // a second click takes it back
        model(f).addMember(21, "amy");
        // The choice goes [21], [21, 22], [22], [22, 21]: choosing again appends at the end
        // instead of returning to the old place. Names move in step with ids, since the request
        // sends them as two parallel arrays.
        QCOMPARE(model(f).selectedIds(), (QList<qint64>{22, 21}));
        QCOMPARE(model(f).selectedNames(), (QStringList{"bob", "amy"}));
        QCOMPARE(model(f).confirmationText(), QStringLiteral("是否确定添加成员"));

        f.backend.onJson(Model::AddPath, ChatFixture::ok(QJsonValue()));
        // Has to be in place before sureOperate(), which reads the members again; the old reply
        // would leave the count at 2.
        f.backend.onJson(Members, ChatFixture::ok(chatMembers({7, 9, 21, 22})));
        QVERIFY(await(model(f).sureOperate()));
        QCOMPARE(f.backend.requests(Model::AddPath).first().json(),
                 (QJsonObject{{"chatGroupId", "g1"},
                              {"currentUserId", Me},
                              {"memberNames", QJsonArray{"bob", "amy"}},
                              {"members", QJsonArray{22, 21}}}));
        // The frame reaches the backend over the socket, possibly after sureOperate() has
        // finished, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), 1, 20000);
        QCOMPARE(f.sentChatFrames().first().value("content").toObject(),
                 (QJsonObject{{"text", "alice 邀请了2位成员: bob,amy"}, {"sysMsgType", "joinGroupMember"}}));
        QCOMPARE(f.sentChatFrames().first().value("messageType").toInt(), 0);
        // The group, its members and the list are read again; the choice is emptied.
        QCOMPARE(f.backend.count(GroupInfo), 1);
        // Checked without waiting: the new members must be loaded by the time sureOperate()
        // completes. The pick list may follow later, so its second request is waited for.
        QCOMPARE(f.chat.memberList()->count(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.count(Model::AddListPath), 2, 20000);
        QVERIFY(model(f).selectedIds().isEmpty());
        QVERIFY(model(f).selectedNames().isEmpty());
        QVERIFY(!f.overlay.isShown());
    }

    void removalListAndRemove()
    {
        ContactsFixture f;
        open(f);
        f.backend.onJson(Model::DelListPath,
                         ChatFixture::ok(QJsonArray{member(Me, "alice"), member(9, "bob"), member(11, "cat")}));
        model(f).getMemberList("delete");
        QTRY_COMPARE_WITH_TIMEOUT(model(f).entries()->rowCount(), 2, 20000);
        QCOMPARE(shown(f, Roles::UserNameRole), (QStringList{"bob", "cat"})); // never the user
        QVERIFY(model(f).letterList().isEmpty());

        model(f).addMember(9, "bob");
        model(f).addMember(11, "cat");
        QCOMPARE(model(f).confirmationText(), QStringLiteral("是否确定删除成员"));
        f.backend.onJson(Model::DeletePath, ChatFixture::ok(QJsonValue()));
        // Leaves one member where open() had two, so the final count of 1 shows that the list was
        // read again.
        f.backend.onJson(Members, ChatFixture::ok(chatMembers({7})));
        QVERIFY(await(model(f).sureOperate()));
        QCOMPARE(f.backend.requests(Model::DeletePath).first().json(),
                 (QJsonObject{{"chatGroupId", "g1"},
                              {"currentUserId", Me},
                              {"memberNames", QJsonArray{"bob", "cat"}},
                              {"members", QJsonArray{9, 11}}}));
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), 1, 20000);
        QCOMPARE(f.sentChatFrames().first().value("content").toObject(),
                 (QJsonObject{{"text", "管理员剔除了2位成员: bob,cat"}, {"sysMsgType", "deleteGroupMember"}}));
        QCOMPARE(f.chat.memberList()->count(), 1);
    }

    void refusalKeepsListsAndSendsNothing()
    {
        ContactsFixture f;
        open(f);
        f.backend.onJson(Model::DelListPath, ChatFixture::ok(QJsonArray{member(9, "bob")}));
        model(f).getMemberList("delete");
        QTRY_COMPARE_WITH_TIMEOUT(model(f).entries()->rowCount(), 1, 20000);
        model(f).addMember(9, "bob");
        // The refusal is carried by "code" in the body, and its "message" becomes the toast after
        // the "err:" prefix.
        f.backend.onJson(Model::DeletePath, QJsonObject{{"code", 404}, {"message", "该用户不在群中"}});
        QVERIFY(!await(model(f).sureOperate()));
        QCOMPARE(f.toasts.last(), QStringLiteral("err:该用户不在群中"));
        QCOMPARE(model(f).entries()->rowCount(), 1);
        QVERIFY(f.sentChatFrames().isEmpty());
        QCOMPARE(f.backend.count(GroupInfo), 0);
        QVERIFY(model(f).selectedIds().isEmpty()); // a refused operation empties the choice too
        QVERIFY(!f.overlay.isShown());
    }

    void memberMayNotRemove()
    {
        ContactsFixture f;
        open(f, 9);
        model(f).getMemberList("delete");
        model(f).addMember(11, "cat");
        QVERIFY(!await(model(f).sureOperate()));
        // The client itself refuses: no delete request goes out, and the toast text comes from no
        // reply registered here.
        QCOMPARE(f.backend.count(Model::DeletePath), 0);
        QCOMPARE(f.toasts.last(), QStringLiteral("err:只有群主有权限修改"));
    }

    void switchingListsDropsTheOldChoiceAndRows()
    {
        ContactsFixture f;
        open(f);
        f.backend.onJson(Model::AddListPath, ChatFixture::ok(QJsonArray{addable(21, "amy", "A")}));
        model(f).getMemberList(Model::Plus);
        QTRY_COMPARE_WITH_TIMEOUT(model(f).entries()->rowCount(), 1, 20000);
        model(f).addMember(21, "amy");
        model(f).cancelOperate();
        QVERIFY(model(f).selectedIds().isEmpty());

        // Holds the reply back until release(), so the state while loading can be examined.
        f.backend.hold(Model::DelListPath);
        f.backend.onJson(Model::DelListPath, ChatFixture::ok(QJsonArray{member(9, "bob")}));
        model(f).getMemberList("delete");
        // Checked straight after the call: the old rows go when the list is switched, not when the
        // new reply arrives.
        QCOMPARE(model(f).entries()->rowCount(), 0); // not the friends while the members load
        QVERIFY(model(f).loading());
        f.backend.release(Model::DelListPath);
        QTRY_COMPARE_WITH_TIMEOUT(shown(f, Roles::UserNameRole), QStringList{"bob"}, 20000);
        QVERIFY(!model(f).loading());
    }
};

// Runs with a QCoreApplication, which supplies the event loop the sockets and waits need without a
// display.
QTEST_GUILESS_MAIN(GroupMembersTest)
#include "tst_groupmembers.moc"
