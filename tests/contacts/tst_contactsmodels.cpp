// The contacts models over a real cache, the loopback backend and the program's wiring: the
// directory shown from the cache and refreshed (letters, remarks, replies of a wrong shape,
// friends no longer listed), friend requests with the badge, accepting (chat and greeting) and
// rejecting, user search, the send-request form, the profile with remark and deletions, the
// pushes and chat links that reach them, and the end of a session.
#include "ContactsFixture.h"

#include <QAbstractItemModelTester>

using namespace quorix;
using namespace quorix::test;

// Each test builds its own ContactsFixture, so cache, backend replies and toasts start afresh;
// only the Chinese texts are shared. The usual course is to set a reply, hold its path when the
// state in between matters, start the model's task, release the path and await the task. Work that
// a task starts without waiting for it is checked with the QTRY macros.
class ContactsModelsTest : public QObject
{
    Q_OBJECT

private slots:
    // The cache is shown at once; the server's list follows, with letters derived here and the
    // remark taking the place of the relation's name.
    void directoryFromCacheThenServer()
    {
        ContactsFixture f;
        // The testers stay attached for the whole test and check the models' signals and indexes
        // at every change, so a wrong insert, removal or reset fails here even when the final rows
        // are right.
        QAbstractItemModelTester tester(f.contacts.contacts(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester filterTester(f.contacts.filtered(),
                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.store.updateContactsList(ContactsFixture::listed(ContactsFixture::friendJson(1, 20, "zed", "130"), "Z"));
        // Holding the reply keeps the refresh under way, so the directory can be seen while it
        // still comes from the cache alone.
        f.backend.hold(FriendList);
        // The groups arrive as a, B, 1, Z. Neither "a" nor "1" is a capital, so "lower" and "7up"
        // share "#" and move to the end, although the server lists "lower" first.
        f.backend.on(
            FriendList,
            {200, QJsonDocument(
                      ContactsFixture::friendList(
                          {{"a", QJsonArray{ContactsFixture::friendJson(2, 21, "lower", "131")}},
                           {"B", QJsonArray{ContactsFixture::friendJson(3, 22, "bob", "132"),
                                            ContactsFixture::friendJson(4, 23, "bea", "133", "Bea", "Bea", "老友")}},
                           {"1", QJsonArray{ContactsFixture::friendJson(5, 24, "7up", "134")}},
                           {"Z", QJsonArray{ContactsFixture::friendJson(1, 20, "zed", "130")}}}))
                      .toJson()});
        // Not awaited yet: the cached rows must be there as soon as the call returns, without a
        // turn of the event loop, which the next two checks rely on.
        auto init = f.contacts.initContacts();
        QCOMPARE(f.shownNames(), QStringList{"zed"});
        QCOMPARE(f.contacts.letterList(), QStringList{"Z"});
        f.backend.release(FriendList);
        await(std::move(init));
        // B holds bob (22) and bea (23), Z holds zed, and "#" holds lower and 7up in the order of
        // the reply. bea is shown by her friendTag.
        QCOMPARE(f.shownNames(), (QStringList{"bob", "老友", "zed", "lower", "7up"}));
        QCOMPARE(f.contacts.letterList(), (QStringList{"B", "Z", "#"}));
        // The cache must agree with the list: friendTag "老友" has replaced the friendName "Bea",
        // and the derived letter is stored instead of the server's "a".
        QCOMPARE(f.store.getContactsInfoId(23)->friendName, QStringLiteral("老友"));
        QCOMPARE(f.store.getContactsInfoId(21)->firstLetter, QStringLiteral("#"));
        const auto &list = f.contacts.contactsList();
        // Headers stand on rows 0, 2 and 3, the first of B, Z and "#"; rows 1 and 4 continue a
        // letter.
        QVERIFY(list[0].showLetterHeader && !list[1].showLetterHeader && list[2].showLetterHeader);
        QVERIFY(list[3].showLetterHeader && !list[4].showLetterHeader);

        f.contacts.updateSearchText("  BO ");
        QCOMPARE(f.shownNames(), QStringList{"bob"});
        // Only the mobile of 7up contains "134", so this match does not come from a name.
        f.contacts.updateSearchText("134");
        QCOMPARE(f.shownNames(), QStringList{"7up"});
        f.contacts.updateSearchText("nobody");
        QVERIFY(f.shownNames().isEmpty());
        QCOMPARE(f.contacts.letterList(), (QStringList{"B", "Z", "#"})); // the bar keeps every letter
    }

    // A reply that does not read as the friend list changes neither the cache nor the list.
    void wrongShapeChangesNothing_data()
    {
        QTest::addColumn<QJsonValue>("data");
        // This entry is put behind a complete one for friend 28 in the same group. The reply has
        // to be refused as a whole; saving the good half would leave the cache with two records.
        QJsonObject noId = ContactsFixture::friendJson(9, 29, "x", "139");
        noId.remove("friendId");
        QJsonObject textId = ContactsFixture::friendJson(9, 29, "x", "139");
        // A number written as text is not converted, so this is a wrong shape although "9" could
        // be read as an id.
        textId.insert("id", "9");
        QTest::newRow("null data") << QJsonValue(QJsonValue::Null);
        // An empty object is a valid reply without friends, an empty list is not. Mixing up the
        // two would clear the directory.
        QTest::newRow("a list") << QJsonValue(QJsonArray{});
        QTest::newRow("friend without friendId")
            << ContactsFixture::friendList({{"X", QJsonArray{ContactsFixture::friendJson(8, 28, "y", "138"), noId}}})
                   .value("data");
        QTest::newRow("relation id as text") << ContactsFixture::friendList({{"X", QJsonArray{textId}}}).value("data");
        // The friend groups are valid and empty here. Without a check of the index list this would
        // pass as "no friends" and remove zed.
        QTest::newRow("index list of numbers")
            << QJsonValue(QJsonObject{{"myFriendList", QJsonArray{}}, {"myFriendsIndexList", QJsonArray{1}}});
    }
    void wrongShapeChangesNothing()
    {
        QFETCH(QJsonValue, data);
        ContactsFixture f;
        f.store.updateContactsList(ContactsFixture::listed(ContactsFixture::friendJson(1, 20, "zed", "130"), "Z"));
        f.backend.onJson(FriendList, ContactsFixture::ok(data));
        await(f.contacts.initContacts());
        QCOMPARE(f.shownNames(), QStringList{"zed"});
        // The record count alone proves little, because friends who are no longer listed keep
        // their records too. That isFriend is still set shows the reply was refused and not read
        // as an empty list.
        QCOMPARE(f.store.getContactsList().size(), 1);
        QVERIFY(f.store.getContactsInfoId(20)->isFriend);
        // A background refresh that cannot be read stays silent.
        QVERIFY(f.toasts.isEmpty());
    }

    // Friends the server no longer lists (the other side ended it) leave the directory; an empty
    // reply empties it. Their records stay, as not friends.
    void friendsNoLongerListedLeave()
    {
        ContactsFixture f;
        f.store.updateContactsList(ContactsFixture::listed(ContactsFixture::friendJson(1, 20, "zed", "130"), "Z"));
        f.store.updateContactsList(ContactsFixture::listed(ContactsFixture::friendJson(2, 21, "amy", "131"), "A"));
        f.backend.onJson(FriendList, ContactsFixture::friendList(
                                         {{"A", QJsonArray{ContactsFixture::friendJson(2, 21, "amy", "131")}}}));
        await(f.contacts.initContacts());
        QCOMPARE(f.shownNames(), QStringList{"amy"});
        QVERIFY(!f.store.getContactsInfoId(20)->isFriend);
        // An object without myFriendList reads as a list without friends, so amy leaves as well.
        f.backend.onJson(FriendList, ContactsFixture::ok(QJsonObject{}));
        await(f.contacts.initContacts());
        QVERIFY(f.shownNames().isEmpty());
        // getContactsList also returns those who are no longer friends: zed and amy have lost only
        // isFriend.
        QCOMPARE(f.store.getContactsList().size(), 2);
    }

    void friendRequestsAndBadge()
    {
        ContactsFixture f;
        QAbstractItemModelTester tester(f.contacts.friendApplyList(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Of the three, 9 is already a friend and "7_10" was sent by user 7, so only "11_7" waits
        // for an answer and the badge becomes 1.
        f.backend.onJson(FriendApply, ContactsFixture::ok(QJsonArray{ContactsFixture::applyJson(9, "9_7", 1, true),
                                                                     ContactsFixture::applyJson(10, "7_10", 2),
                                                                     ContactsFixture::applyJson(11, "11_7", 0)}));
        f.home.fetchBadgeCounts();
        // fetchBadgeCounts is not awaited, so the reply is polled for. Two notifications are
        // expected, the first with the badge still 0.
        QTRY_COMPARE(f.contactsBadges, (QList<int>{0, 1}));
        // The last request first.
        QCOMPARE(f.contacts.friendApplyList()->index(0, 0).data(contacts::FriendApplyListModel::ApplyIdRole), 11);

        // No list: the requests empty, the badge stays.
        f.backend.onJson(FriendApply, ContactsFixture::ok(QJsonValue()));
        await(f.contacts.checkFriendApply());
        QCOMPARE(f.contacts.friendApplyList()->rowCount(), 0);
        // Missing data empties the shown requests but is not taken as a count of zero.
        QCOMPARE(f.home.contactsBadge(), 1);

        // A refusal shows the server's message; a broken entry changes nothing.
        f.backend.onJson(FriendApply, QJsonObject{{"code", 500}, {"message", "服务繁忙"}});
        await(f.contacts.checkFriendApply());
        QCOMPARE(f.toasts, QStringList{"err:服务繁忙"});
        // Without fromWith it cannot be told who asked, so the entry does not read as a request.
        QJsonObject broken = ContactsFixture::applyJson(12, "12_7", 0);
        broken.remove("fromWith");
        f.backend.onJson(FriendApply, ContactsFixture::ok(QJsonArray{broken}));
        await(f.contacts.checkFriendApply());
        QCOMPARE(f.home.contactsBadge(), 1);
    }

    // Accepting opens the chat with the new friend and greets there; the requests and the
    // directory are read again. A second press while one runs sends nothing.
    void acceptOpensTheChatWithTheGreeting()
    {
        ContactsFixture f;
        // The greeting travels as a chat frame over the socket, so the socket has to be open
        // before the request is accepted.
        QVERIFY(f.openSocket());
        f.backend.onJson(FriendApply, ContactsFixture::ok(QJsonArray{ContactsFixture::applyJson(11, "11_7", 0)}));
        // Accepting names a row of the request list, so the list must be loaded first. Row 0 is
        // user 11.
        await(f.contacts.checkFriendApply());
        f.backend.onJson(AcceptApply, ContactsFixture::ok(QJsonValue()));
        // After accepting, the directory read brings bob in as a friend, and the two replies below
        // let the chat s11 be created and opened.
        f.backend.onJson(FriendList, ContactsFixture::friendList(
                                         {{"B", QJsonArray{ContactsFixture::friendJson(3, 11, "bob", "132")}}}));
        f.backend.onJson(CreateSingle, ContactsFixture::ok(QJsonObject{{"groupId", "s11"}}));
        f.backend.onJson(GroupInfo, ContactsFixture::ok(ChatFixture::groupInfo("s11", "bob", 0, 0,
                                                                               "2025-12-06 10:00:00", 0, 7, 2, 11)));
        // The held reply keeps the first call running while the second accept and the rejection
        // arrive; both must be dropped, not queued. Note the different arguments: accepting takes
        // a row, rejecting takes the requester's user id.
        f.backend.hold(AcceptApply);
        f.newFriend.useHandleFriendApply(0);
        f.newFriend.useHandleFriendApply(0);
        f.newFriend.useUnHandleFriendApply(11);
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QVERIFY(f.newFriend.busy());
        f.backend.release(AcceptApply);
        // The greeting comes after accepting and creating the chat, so once its frame is there the
        // request counts and bodies below can be compared without waiting.
        QTRY_COMPARE(f.sentChatFrames().size(), 1);
        QCOMPARE(f.backend.count(AcceptApply), 1);
        QCOMPARE(f.backend.count(RejectApply), 0);
        QCOMPARE(f.backend.requests(AcceptApply).first().json(), (QJsonObject{{"applyUserId", 11}, {"status", 1}}));
        const QJsonObject createBody = f.backend.requests(CreateSingle).first().json();
        // The requester stands on the "from" side of the new chat and the signed-in user on the
        // "to" side, the same direction as in the request.
        QCOMPARE(createBody.value("fromUser").toInteger(), 11);
        QCOMPARE(createBody.value("toUser").toInteger(), Me);
        QCOMPARE(createBody.value("friendName").toString(), QStringLiteral("bob"));
        const QJsonObject greeting = f.sentChatFrames().first();
        QCOMPARE(greeting.value("chatGroupId").toString(), QStringLiteral("s11"));
        // The chat greeting has no blank after "我是", unlike the text preset in the send-request
        // form ("我是 alice").
        QCOMPARE(greeting.value("content").toObject().value("text").toString(), QStringLiteral("我是alice"));
        QCOMPARE(f.toasts.first(), QStringLiteral("success:已通过好友申请"));
        // One read was made by the test itself, the second follows the acceptance. The reads need
        // not be over when the greeting goes out, hence the polling.
        QTRY_COMPARE(f.backend.count(FriendApply), 2);
        QTRY_COMPARE(f.backend.count(FriendList), 1);
        QTRY_VERIFY(!f.newFriend.busy());
    }

    void rejectReadsTheRequestsAgain()
    {
        ContactsFixture f;
        f.backend.onJson(RejectApply, ContactsFixture::ok(QJsonValue()));
        f.backend.onJson(FriendApply, ContactsFixture::ok(QJsonArray{}));
        await(f.newFriend.reject(11));
        QCOMPARE(f.backend.requests(RejectApply).first().json(), (QJsonObject{{"unapplyUserId", 11}}));
        QCOMPARE(f.toasts, QStringList{"success:已拒绝好友申请"});
        // reject() may finish before the requests are read again, so the read is waited for
        // separately.
        QTRY_COMPARE(f.backend.count(FriendApply), 1);
        // A rejection leaves the friends as they were, so the directory is not fetched.
        QCOMPARE(f.backend.count(FriendList), 0);

        f.clock.advance(3000); // past the toasts' 2 s suppression
        f.backend.onJson(RejectApply, QJsonObject{{"code", 404}, {"message", "好友申请不存在"}});
        await(f.newFriend.reject(11));
        QCOMPARE(f.toasts.last(), QStringLiteral("err:好友申请不存在"));
        // Still the one read from before: a refused rejection does not fetch the requests again.
        QCOMPARE(f.backend.count(FriendApply), 1);
    }

    // What is searched for what is typed or given, and what a reply leads to.
    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("keyWord");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("opened");
        const QJsonObject carol = ContactsFixture::ok(QJsonArray{ContactsFixture::userJson(30, "13900000030", false)});
        // The cleaned number is what reaches the server and what the profile opens with, not the
        // text as typed.
        QTest::newRow("a mobile with +86 and blanks") << "+86 139 0000 0030" << carol << "13900000030"
                                                      << "" << true;
        // The server answers with user 7 as an ordinary hit, so it is the client that has to
        // notice the own account and refuse.
        QTest::newRow("one's own number")
            << "13800000001" << ContactsFixture::ok(QJsonArray{ContactsFixture::userJson(Me, "13800000001", false)})
            << "13800000001"
            << "err:这是你自己的账号" << false;
        QTest::newRow("unknown, refused")
            << "13000000000" << QJsonObject{{"code", 404}, {"message", "用户不存在"}} << "13000000000"
            << "err:用户不存在" << false;
        // Success with an empty list is treated like the refusal above and gives the same toast.
        QTest::newRow("unknown, empty list") << "13000000000" << ContactsFixture::ok(QJsonArray{}) << "13000000000"
                                             << "err:用户不存在" << false;
        // Code 200 alone is not enough: without data the search has failed and the server's
        // message is shown as an error.
        QTest::newRow("no data") << "13000000000" << QJsonObject{{"code", 200}, {"message", "无结果"}} << "13000000000"
                                 << "err:无结果" << false;
    }
    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, keyWord);
        QFETCH(QString, toast);
        QFETCH(bool, opened);
        ContactsFixture f;
        f.backend.onJson(SearchUser, reply);
        f.search.setSearchNumber(typed);
        // The argument true asks to go to the profile after a hit.
        await(f.search.useSearchFriends(true));
        const QJsonObject body = f.backend.requests(SearchUser).first().json();
        QCOMPARE(body.value("keyWord").toString(), keyWord);
        // A typed search sends userId as null; an id is sent only when the search is started for a
        // known user.
        QVERIFY(body.value("userId").isNull());
        // value(0) returns an empty string when there was no toast, which matches the empty column
        // of the successful row.
        QCOMPARE(f.toasts.value(0), toast);
        QCOMPARE(f.layout.searchFriends(), opened);
        // The button has to be free again after every outcome, or no further search could be
        // started.
        QVERIFY(!f.search.submitBtnLoad());
        if (opened) {
            QCOMPARE(f.layout.currentFriendMobile(), keyWord);
            QCOMPARE(f.info.mobile(), keyWord);
            QVERIFY(!f.info.isFriend());
        } else {
            // A failed search, like a hit on the own account, leaves no record in the cache.
            QVERIFY(f.store.getContactsList().isEmpty());
        }
    }

    // A friend found by the search has their moments loaded into the cache; someone who is
    // not a friend has not.
    void searchedFriendsMomentsAreLoaded_data()
    {
        QTest::addColumn<bool>("isFriend");
        QTest::newRow("friend") << true;
        QTest::newRow("not a friend") << false;
    }
    void searchedFriendsMomentsAreLoaded()
    {
        QFETCH(bool, isFriend);
        ContactsFixture f;
        const QString OneUsersMoments = QStringLiteral("/corvale/imFriendCircle/getCircleDataList2");
        f.backend.onJson(SearchUser,
                         ContactsFixture::ok(QJsonArray{ContactsFixture::userJson(30, "13900000030", isFriend)}));
        // Holding the request is enough to see that it was sent, so no moments need to be prepared
        // as a reply.
        f.backend.hold(OneUsersMoments);
        f.search.setSearchNumber("13900000030");
        await(f.search.useSearchFriends(true));
        if (isFriend) {
            QTRY_COMPARE(f.backend.heldCount(), 1);
            QCOMPARE(f.backend.requests(OneUsersMoments).first().json().value("userId").toInteger(), 30);
        } else {
            // That something is not sent cannot be polled for; the short wait gives a late request
            // the time to show up before the count is read.
            QTest::qWait(50);
            QCOMPARE(f.backend.count(OneUsersMoments), 0);
        }
    }

    void searchSendsOnceAndNothingWhenEmpty()
    {
        ContactsFixture f;
        // Blanks only are reduced to an empty number, and the search ends before any request.
        f.search.setSearchNumber("   ");
        await(f.search.useSearchFriends(true));
        QCOMPARE(f.backend.count(SearchUser), 0);

        f.backend.onJson(SearchUser, ContactsFixture::ok(QJsonArray{ContactsFixture::userJson(30, "139", true)}));
        f.backend.hold(SearchUser);
        // The field still holds only blanks, so the key word comes from the given id: 30 is sent
        // both as the text "30" and as the number in userId.
        auto first = f.search.useSearchFriends(false, std::nullopt, 30);
        // Started while the first is held, this search is dropped and not put off. The count stays
        // 1 and the body checked below is the one for 30.
        auto second = f.search.useSearchFriends(false, std::nullopt, 31);
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.backend.release(SearchUser);
        await(std::move(first));
        await(std::move(second));
        QCOMPARE(f.backend.count(SearchUser), 1);
        const QJsonObject body = f.backend.requests(SearchUser).first().json();
        QCOMPARE(body.value("keyWord").toString(), QStringLiteral("30"));
        QCOMPARE(body.value("userId").toInteger(), 30);
        QVERIFY(!f.layout.searchFriends()); // not asked to go there
    }

    // The greeting is preset once per user ("我是", a blank, the name) and then kept as typed.
    void sendRequest()
    {
        ContactsFixture f;
        QSignalSpy sent(&f.apply, &contacts::ApplyFriendPageModel::sent);
        f.backend.onJson(AddFriend, ContactsFixture::ok(QJsonValue()));
        f.backend.onJson(FriendApply, ContactsFixture::ok(QJsonArray{}));
        // Opening the form for a person fills in the preset greeting.
        f.apply.updateIdMobile(30, "139", "CAROL");
        QCOMPARE(f.apply.description(), QStringLiteral("我是 alice"));
        f.apply.setRemark("小卡");
        f.backend.hold(AddFriend);
        // Both calls start while the path is held, so the second meets a form that is already
        // sending and has to end without a request.
        auto sending = f.apply.sendRequest();
        auto again = f.apply.sendRequest();
        QVERIFY(f.apply.submitBtnLoad());
        f.backend.release(AddFriend);
        await(std::move(sending));
        await(std::move(again));
        QCOMPARE(f.backend.count(AddFriend), 1);
        // friendName is the name the form was opened with, friendTag the remark typed by the user,
        // and the untouched preset goes out as the description.
        QCOMPARE(f.backend.requests(AddFriend).first().json(), (QJsonObject{{"friendId", 30},
                                                                            {"friendName", "CAROL"},
                                                                            {"friendTag", "小卡"},
                                                                            {"friendMobile", "139"},
                                                                            {"friendPower", 0},
                                                                            {"description", "我是 alice"}}));
        QCOMPARE(f.toasts, QStringList{"success:已发送申请"});
        // One signal for two calls, since only one request went out.
        QCOMPARE(sent.size(), 1);
        QTRY_COMPARE(f.backend.count(FriendApply), 1);

        // Another person: the greeting stays as typed, the remark typed for CAROL does not.
        f.apply.setDescription("你好");
        // A different id clears the remark, so that one person's remark is not sent with a request
        // to another.
        f.apply.updateIdMobile(31, "140", "DAN");
        QCOMPARE(f.apply.description(), QStringLiteral("你好"));
        QCOMPARE(f.apply.remark(), QString());
        f.apply.setRemark("小丹");
        // Opening the form again for the same person must not lose what was typed.
        f.apply.updateIdMobile(31, "140", "DAN");
        QCOMPARE(f.apply.remark(), QStringLiteral("小丹"));
        f.clock.advance(3000);
        // A refusal shows the server's message, does not emit sent, and frees the button for
        // another try.
        f.backend.onJson(AddFriend, QJsonObject{{"code", 409}, {"message", "对方已经是你的好友"}});
        await(f.apply.sendRequest());
        QCOMPARE(f.toasts.last(), QStringLiteral("err:对方已经是你的好友"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(!f.apply.submitBtnLoad());
    }

    void profileRemarkAndDeletions()
    {
        ContactsFixture f;
        f.store.updateContactsList(ContactsFixture::listed(ContactsFixture::friendJson(1, 20, "zed", "130"), "Z"));
        f.backend.onJson(SearchUser,
                         ContactsFixture::ok(QJsonArray{ContactsFixture::userJson(20, "130", true, "zed")}));
        // The friend is found in the cache by the mobile number, so the profile can be checked at
        // once; the search that refreshes it only goes out in the background.
        f.contacts.checkFriendInfo("130");
        QCOMPARE(f.layout.searchFriends(), true);
        QCOMPARE(f.layout.currentFriendMobile(), QStringLiteral("130"));
        QCOMPARE(f.info.userName(), QStringLiteral("zed"));
        // The friend's name and real name are both "ZED", which counts as no remark.
        QCOMPARE(f.info.remarkText(), QStringLiteral("未设置"));
        f.friendSet.initRemark();
        // The edit field starts with the name being shown, not with the words for "not set".
        QCOMPARE(f.friendSet.remark(), QStringLiteral("zed"));
        QTRY_COMPARE(f.backend.count(SearchUser), 1);

        // A remark: saved, the directory read again, the profile shows it.
        f.friendSet.setRemarkText("Z哥");
        f.backend.onJson(SetRemark, ContactsFixture::ok(QJsonValue()));
        // This reply must already carry the new name, because the directory is read again after
        // saving and would otherwise bring back the old one.
        f.backend.onJson(FriendList, ContactsFixture::friendList(
                                         {{"Z", QJsonArray{ContactsFixture::friendJson(1, 20, "zed", "130", "Z哥")}}}));
        await(f.friendSet.saveRemark());
        QCOMPARE(f.backend.requests(SetRemark).first().json(), (QJsonObject{{"friendId", 20}, {"friendName", "Z哥"}}));
        // "Z哥" differs from the real name "ZED", so it now counts as a remark and is the display
        // name too.
        QCOMPARE(f.info.remarkText(), QStringLiteral("Z哥"));
        QCOMPARE(f.info.displayName(), QStringLiteral("Z哥"));
        QVERIFY(!f.overlay.isShown());

        // The chat history of a friend without a conversation: still "删除成功".
        f.toasts.clear();
        f.clock.advance(3000);
        // There is no conversation to clear yet, so this is the empty case.
        f.friendSet.deleteMsg();
        QCOMPARE(f.toasts, QStringList{"success:删除成功"});

        // Refused: nothing changes. Confirmed: the record, the conversation and its messages go.
        f.store.createSingleChat("s20", 20);
        f.store.updateChatMsg(*f.message("m1", "s20", 20, 1000));
        // The clock is moved on before each further toast, because repeated toasts are held back
        // for 2 s and "删除成功" is expected a second time.
        f.clock.advance(3000);
        f.backend.onJson(DeleteFriend, QJsonObject{{"code", 403}, {"message", "不能删除"}});
        await(f.friendSet.removeFriend());
        QVERIFY(f.store.getContactsInfoId(20));
        QCOMPARE(f.toasts.last(), QStringLiteral("err:不能删除"));
        f.clock.advance(3000);
        f.backend.onJson(DeleteFriend, ContactsFixture::ok(QJsonValue()));
        f.backend.onJson(FriendList, ContactsFixture::ok(QJsonObject{}));
        await(f.friendSet.removeFriend());
        // Unlike a friend who is merely missing from the server's list, one deleted here loses the
        // whole record and not just isFriend.
        QVERIFY(!f.store.getContactsInfoId(20));
        QVERIFY(!f.store.getMessage("s20"));
        QVERIFY(f.store.getChatMsgList("s20", 0).isEmpty());
        QCOMPARE(f.toasts.last(), QStringLiteral("success:删除成功"));
        // The layout leaves the profile, as the person shown is no longer a friend.
        QVERIFY(!f.layout.searchFriends());
        QCOMPARE(f.info.userName(), QStringLiteral("zed")); // kept until another profile opens
    }

    // "发送消息": an existing conversation opens; without one it is created first. The window
    // shows the chat under the display name.
    void profileOpensTheChat()
    {
        ContactsFixture f;
        f.store.updateContactsList(
            ContactsFixture::listed(ContactsFixture::friendJson(1, 20, "zed", "130", "Z哥"), "Z"));
        f.info.updateFriendInfo("130");
        f.backend.onJson(CreateSingle, ContactsFixture::ok(QJsonObject{{"groupId", "s20"}}));
        // The server names the group "zed", but the title must be "Z哥": the local display name
        // takes precedence over the name in the group's information.
        f.backend.onJson(GroupInfo, ContactsFixture::ok(ChatFixture::groupInfo("s20", "zed", 0, 0,
                                                                               "2025-12-06 10:00:00", 0, 7, 2, 20)));
        // Starting from the contacts menu makes the later check of the message menu meaningful.
        f.showMenu(MainLayoutPageModel::MenuContacts);
        await(f.info.openChat());
        QCOMPARE(f.chat.chatGroupId(), QStringLiteral("s20"));
        QCOMPARE(f.menuKey(), MainLayoutPageModel::MenuMsg);
        QCOMPARE(f.chatTitle(), QStringLiteral("Z哥"));
        // The new chat's id is stored with the contact; that is how the next openChat finds the
        // conversation instead of creating another.
        QCOMPARE(f.store.getContactsInfoId(20)->chatGroupId, QStringLiteral("s20"));
        QCOMPARE(f.info.contact()->chatGroupId, QStringLiteral("s20")); // the profile follows the cache

        await(f.info.openChat());
        // Still the one creation from the first call.
        QCOMPARE(f.backend.count(CreateSingle), 1);

        // A new remark shows in the open chat's title and row at once.
        f.backend.onJson(SetRemark, ContactsFixture::ok(QJsonValue()));
        f.backend.onJson(
            FriendList,
            ContactsFixture::friendList({{"Z", QJsonArray{ContactsFixture::friendJson(1, 20, "zed", "130", "小泽")}}}));
        f.friendSet.setRemarkText("小泽");
        await(f.friendSet.saveRemark());
        // The remark has to reach both places that hold a copy of the name, the window's title and
        // the conversation's stored groupName.
        QCOMPARE(f.chatTitle(), QStringLiteral("小泽"));
        QCOMPARE(f.store.getMessage("s20")->groupName, QStringLiteral("小泽"));

        // A refused creation opens nothing.
        f.store.updateContactsList(ContactsFixture::listed(ContactsFixture::friendJson(2, 21, "amy", "131"), "A"));
        // amy has no conversation, so opening her chat must go through the creation that is
        // refused next.
        f.info.updateFriendInfo("131");
        f.backend.onJson(CreateSingle, QJsonObject{{"code", 403}, {"message", "不是好友"}});
        // A marker: if any chat were opened, its title would replace this text.
        f.layout.updateChatTitle("before");
        await(f.info.openChat());
        QCOMPARE(f.chatTitle(), QStringLiteral("before"));
    }

    // What reaches the contacts from elsewhere: the friend push, a sender's avatar and the
    // friend-check link in a chat.
    void pushesAndChatLinks()
    {
        ContactsFixture f;
        // The push arrives over the socket, so the connection comes first.
        QVERIFY(f.openSocket());
        f.backend.onJson(FriendApply, ContactsFixture::ok(QJsonArray{ContactsFixture::applyJson(11, "11_7", 0)}));
        f.backend.onJson(FriendList, ContactsFixture::ok(QJsonObject{}));
        // User 11 has done something that concerns user 7. The push carries only the two ids, so
        // the client fetches both the requests, seen in the badge, and the friend list.
        f.backend.wsSendToAll(R"({"code":"FriendBindChange","message":{"fromUserId":11,"toUserId":7}})");
        QTRY_COMPARE(f.home.contactsBadge(), 1);
        QTRY_COMPARE(f.backend.count(FriendList), 1);

        QSignalSpy profile(&f.info, &contacts::FriendInfoPageModel::profileDialogRequested);
        QSignalSpy applyDialog(&f.info, &contacts::FriendInfoPageModel::applyDialogRequested);
        f.store.updateContactsList(ContactsFixture::listed(ContactsFixture::friendJson(1, 20, "zed", "130"), "Z"));
        // An avatar gives a user id, while the profile is opened by mobile; the cached record of
        // friend 20 links the two.
        f.chat.goFriendInfo(20);
        QCOMPARE(profile.size(), 1);
        QCOMPARE(f.info.mobile(), QStringLiteral("130"));

        // A chat with user 12, who is not in the cache. This id is the one the friend-check link
        // has to search for.
        f.backend.onJson(GroupInfo, ContactsFixture::ok(
                                        ChatFixture::groupInfo("s12", "", 0, 0, "2025-12-06 10:00:00", 0, 7, 2, 12)));
        await(f.chat.updateChatGroupId("s12"));
        // Only one search runs at a time and a second is dropped, so the link below would do
        // nothing while this one is still going.
        QTRY_VERIFY(!f.search.submitBtnLoad()); // the profile's own search is over
        f.backend.onJson(SearchUser,
                         ContactsFixture::ok(QJsonArray{ContactsFixture::userJson(12, "150", false, "dan")}));
        f.chat.sendFriendApply();
        // The dialog is asked for only after the search reply, since the form needs the mobile and
        // the name from it.
        QTRY_COMPARE(applyDialog.size(), 1);
        QCOMPARE(f.backend.requests(SearchUser).last().json().value("userId").toInteger(), 12);
        QCOMPARE(f.apply.friendId(), 12);
        QCOMPARE(f.apply.friendMobile(), QStringLiteral("150"));
        // The form takes the real name, which userJson builds as the user name in capitals.
        QCOMPARE(f.apply.friendName(), QStringLiteral("DAN"));
    }

    void sessionEndForgetsTheUser()
    {
        ContactsFixture f;
        f.store.updateContactsList(ContactsFixture::listed(ContactsFixture::friendJson(1, 20, "zed", "130"), "Z"));
        f.backend.onJson(FriendList, ContactsFixture::ok(QJsonObject{{"x", 1}}));
        await(f.contacts.initContacts());
        // From here to the badge, the test fills the state that the end of the session must clear:
        // the profile, the request form, the open profile page and the count.
        f.info.updateFriendInfo("130");
        f.apply.updateIdMobile(20, "130", "ZED");
        f.layout.updateSearchFriends(true);
        f.home.updateContactsBadge(3);
        // A refresh still on its way when the session ends is not shown afterwards.
        f.backend.onJson(FriendList, ContactsFixture::friendList(
                                         {{"Z", QJsonArray{ContactsFixture::friendJson(1, 20, "zed", "130")}}}));
        f.backend.hold(FriendList);
        auto late = f.contacts.getMyFriendList();
        // Waits until the request has reached the backend, so that the reset really happens with a
        // reply outstanding.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // The order matters: reset first, release after. The late reply lists zed, and the row
        // count of 0 below shows that it was ignored and did not refill the directory for the next
        // user.
        f.app->resetContacts();
        f.backend.release(FriendList);
        await(std::move(late));
        QCOMPARE(f.contacts.contacts()->rowCount(), 0);
        QVERIFY(f.contacts.letterList().isEmpty());
        QVERIFY(!f.info.hasContact());
        QCOMPARE(f.apply.description(), QString());
        QCOMPARE(f.home.contactsBadge(), 0);
        QVERIFY(!f.layout.searchFriends());
        // A second user signs in to the same models, which is how leftovers of the first would
        // show.
        f.signIn(SessionUser{8, "bert", "Bert", "", "139"});
        // The same person as before the reset, so it is the new session and not a change of person
        // that brings the fresh greeting. Without the reset the "once per user" rule would have
        // kept alice's text.
        f.apply.updateIdMobile(20, "130", "ZED");
        QCOMPARE(f.apply.description(), QStringLiteral("我是 bert"));
    }
};

// No GUI is needed, but the QCoreApplication made by this macro is: the backend's replies, the
// socket and the QTRY waits all depend on its event loop.
QTEST_GUILESS_MAIN(ContactsModelsTest)
#include "tst_contactsmodels.moc"
