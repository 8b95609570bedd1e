// LocalStoreManager over real box files: owner scoping, the merge of a message into its
// conversation, paging, deletions, notices and call records; and the indexed answers checked
// against the plain scans over random sequences of operations.

#include "CacheFixtures.h"

#include "store/local/LocalStoreManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace quorix::store;
using testing::chatMsg;

namespace {

// What the cache announced.
struct Announcements {
    // The lists keep the group ids in the order they were announced, so a test can check both how
    // often and in what order a signal came. Where only the number matters, a counter is enough.
    QStringList conversations, removedConversations, imageGroups, removedMessages;
    int resets = 0, added = 0, updated = 0, contacts = 0, moments = 0, momentRemovals = 0, calls = 0;
    QList<Shared<SystemNoticeModel>> notices;

    // The handlers write through this, so the object has to stay at its address while the store
    // can still emit. Assigning a fresh Announcements to it is fine: that clears the counts and
    // leaves the connections working.
    void attach(LocalStoreManager &store) {
        QObject::connect(&store, &LocalStoreManager::conversationChanged,
                         [this](auto row) { conversations.append(row->groupId); });
        QObject::connect(&store, &LocalStoreManager::conversationRemoved,
                         [this](const QString &g) { removedConversations.append(g); });
        QObject::connect(&store, &LocalStoreManager::conversationsReset, [this] { ++resets; });
        QObject::connect(&store, &LocalStoreManager::messageAdded, [this](auto) { ++added; });
        QObject::connect(&store, &LocalStoreManager::messageUpdated, [this](auto) { ++updated; });
        QObject::connect(&store, &LocalStoreManager::messagesRemoved,
                         [this](const QString &g) { removedMessages.append(g); });
        QObject::connect(&store, &LocalStoreManager::chatImagesChanged,
                         [this](const QString &g) { imageGroups.append(g); });
        QObject::connect(&store, &LocalStoreManager::contactsChanged, [this] { ++contacts; });
        QObject::connect(&store, &LocalStoreManager::momentChanged, [this](auto) { ++moments; });
        QObject::connect(&store, &LocalStoreManager::momentsRemoved, [this] { ++momentRemovals; });
        QObject::connect(&store, &LocalStoreManager::callRecordsChanged, [this] { ++calls; });
        QObject::connect(&store, &LocalStoreManager::noticeSaved, [this](auto n) { notices.append(n); });
    }
};

// An unread message that shows "preview" in its row and has no sender label, so the row falls back
// to the sender's name.
MessageMerge unreadMerge() {
    return MessageMerge{false, QStringLiteral("preview"), std::nullopt};
}

// The text is the name the notice row gets, which notices() reads back as groupName.
NoticeMerge noticeMerge(bool read = false) {
    return NoticeMerge{read, QStringLiteral("公告通知")};
}

// The creation time follows from the id (notice 3 gets 1003) while the update time is free, so a
// test can tell which of the two a result was taken from.
std::shared_ptr<SystemNoticeModel> notice(qint64 id, qint64 owner, qint64 updateTime) {
    auto n = std::make_shared<SystemNoticeModel>();
    n->noticeId = id;
    n->noticeTitle = QStringLiteral("notice %1").arg(id);
    n->updateTime = updateTime;
    n->createTime = 1000 + id;
    n->ownerId = owner;
    n->noticeKey = QStringLiteral("%1_%2").arg(id).arg(owner);
    return n;
}

// A friend of the friend list as the cache takes it (what wire::listedContact makes of one).
ContactsModel friendItem(qint64 id, qint64 friendId, const QString &name, const QString &mobile,
                         const QString &letter) {
    // No owner is set here; the cache files the contact under the current account. id is the
    // relation's id and friendId the other user's, and the contact tests depend on the two being
    // kept apart.
    ContactsModel c;
    c.id = id;
    c.friendId = friendId;
    c.friendName = name;
    c.realName = name;
    c.userName = name;
    c.mobile = mobile;
    c.chatNumber = QStringLiteral("c");
    c.avatar = QStringLiteral("h.png");
    c.updateTime = QStringLiteral("t");
    c.firstLetter = letter;
    c.isFriend = true;
    return c;
}

// A user found by search as the cache takes it (what wire::foundContact makes of one).
ContactsModel foundUser(qint64 id, const QString &userName, const QString &mobile,
                        const QString &realName = QString()) {
    // The id serves as friendId too, since a search result has no relation id. isFriend keeps its
    // default, and the tests expect such a contact not to be a friend.
    ContactsModel c;
    c.id = id;
    c.friendId = id;
    c.userName = userName;
    c.realName = realName;
    c.mobile = mobile;
    return c;
}

} // namespace

class TestLocalStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The store asks for this through a callback, so assigning another value switches the account
    // in the middle of a test without opening the cache again.
    QString m_userId;
    std::unique_ptr<LocalStoreManager> m_store;
    Announcements m_heard;

private slots:
    // Which messages a clear mark covers: the removed ids whatever time they come with (the
    // sender's clock in a push, the server's whole seconds in the history), everything of an
    // earlier second, and of the mark's own second only what was removed (all of it when the
    // mark names no message).
    void clearMarkCovers_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("covered");
        // The mark lies 400 ms into its second. mark - 400 is therefore the start of the same
        // second, mark + 100 is still inside it, and mark + 600 is exactly the start of the next
        // one.
        const qint64 mark = 1'765'000'000'400;
        const QStringList removed{"a", "b"};
        QTest::newRow("removed, pushed") << removed << mark << "a" << true;
        QTest::newRow("removed, history's whole second") << removed << mark - 400 << "b" << true;
        // A day later than the mark and still covered, because the id is among the removed ones.
        QTest::newRow("removed, another clock") << removed << mark + 86'400'000 << "a" << true;
        QTest::newRow("earlier second") << removed << mark - 1000 << "x" << true;
        // Same time as the covered "b" above, but an id that was not removed: within the mark's
        // own second the id decides.
        QTest::newRow("same second, not removed") << removed << mark - 400 << "x" << false;
        QTest::newRow("same second, after it") << removed << mark + 100 << "x" << false;
        QTest::newRow("later second") << removed << mark + 1000 << "x" << false;
        // Without ids there is nothing to tell messages of that second apart, so the whole second
        // counts as cleared.
        QTest::newRow("nothing named, same second") << QStringList{} << mark - 400 << "x" << true;
        QTest::newRow("nothing named, later second") << QStringList{} << mark + 600 << "x" << false;
    }
    void clearMarkCovers() {
        QFETCH(QStringList, ids);
        QFETCH(qint64, time);
        QFETCH(QString, id);
        QFETCH(bool, covered);
        const ClearMark mark{1'765'000'000'400, ids};
        QCOMPARE(mark.covers(time, id), covered);
    }

    void init() {
        // Destroying and rebuilding the member in place deletes the previous test's directory and
        // makes an empty one. Nothing may still have files open there, which holds because
        // cleanup() has dropped the store.
        m_dir.~QTemporaryDir();
        new (&m_dir) QTemporaryDir();
        m_userId = QStringLiteral("1");
        m_store = std::make_unique<LocalStoreManager>([this] { return m_userId; });
        m_store->init(m_dir.path());
        m_heard = Announcements();
        // Attached after the store is open, so the counters hold what the test itself causes. A
        // test that builds a second store gets no counts from it unless it connects again.
        m_heard.attach(*m_store);
    }
    // Closes the boxes before the next init() deletes their directory.
    void cleanup() { m_store.reset(); }

    void ownerScoping() {
        // The arguments are message id, group, owner and sender. Message 1 of owner 1 is then
        // found under the key 1_1.
        m_store->updateChatMsg(*chatMsg("1", "g", 1, 2));
        QCOMPARE(m_store->getUserMsgList().size(), 1);
        for (const QString &id : {QString(), QStringLiteral("abc"), QStringLiteral("2")}) {
            m_userId = id;
            // An empty or non-numeric account reads as owner 0, which owns nothing. Account 2 is
            // valid but must not see owner 1's message, not even when asking for it by its exact
            // key.
            QCOMPARE(m_store->getCurrentUserId(), id == "2" ? 2 : 0);
            QVERIFY(m_store->getUserMsgList().isEmpty());
            QVERIFY(m_store->getChatMsgList("g", 0).isEmpty());
            QVERIFY(!m_store->getMessage("g"));
            QVERIFY(!m_store->getChatMsg("1_1"));
        }
    }

    // The caller says whether the message arrives read and what the row shows.
    void mergeAsTold_data() {
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("unread");
        QTest::addColumn<QString>("shownName");
        QTest::newRow("read, labelled") << true << "我"
                                        << "5"
                                        << "我";
        QTest::newRow("unread, sender's name") << false << ""
                                               << "6"
                                               << "user2";
    }
    // Starts from five unread messages so that the two rows differ: a message that arrives read
    // leaves the count at 5, it does not clear it, and an unread one makes it 6.
    void mergeAsTold() {
        QFETCH(bool, read);
        QFETCH(QString, label);
        QFETCH(QString, unread);
        QFETCH(QString, shownName);
        for (int i = 1; i <= 5; ++i)
            m_store->updateChatMsg(*chatMsg(QString::number(i), "g", 1, 2), unreadMerge());
        QCOMPARE(m_store->getMessage("g")->unReadNum, QStringLiteral("5"));
        MessageMerge merge{read, QStringLiteral("last"), std::nullopt};
        // An empty label in the row stands for no label at all, and the conversation then shows
        // the name that came with the message, user2.
        if (!label.isEmpty())
            merge.senderLabel = label;
        // The body says "ignored" because the row's preview has to come from the merge and not
        // from the message.
        m_store->updateChatMsg(*chatMsg("6", "g", 1, 2, 1, "ignored"), merge);
        auto row = m_store->getMessage("g");
        QCOMPARE(row->unReadNum, unread);
        QCOMPARE(row->lastMsgContent, QStringLiteral("last"));
        QCOMPARE(row->lastMsgUserName, shownName);
    }

    void firstMessageOfANewConversation() {
        // Read: "0"; otherwise "1". A single chat takes the sender's name and avatar.
        m_store->updateChatMsg(*chatMsg("1", "g", 1, 2), MessageMerge{true, "p", std::nullopt});
        QCOMPARE(m_store->getMessage("g")->unReadNum, QStringLiteral("0"));
        auto single = chatMsg("2", "s", 1, 3);
        // Group type 0 makes this a single chat, whose new row is named after the sender. The
        // row's key is group and owner, s_1.
        single->groupType = 0;
        m_store->updateChatMsg(*single, unreadMerge());
        auto row = m_store->getMessage("s");
        QCOMPARE(row->unReadNum, QStringLiteral("1"));
        QCOMPARE(row->groupName, QStringLiteral("user3"));
        QCOMPARE(row->groupAvatar, QStringLiteral("a3.png"));
        QCOMPARE(row->msgListKey, QStringLiteral("s_1"));
        QCOMPARE(m_heard.conversations, (QStringList{"g", "s"}));
        QCOMPARE(m_heard.added, 2);
    }

    // A record once handed out never changes: the cache stores a changed copy and says so.
    void handedOutRecordsStayAsTheyWere() {
        m_store->updateChatMsg(*chatMsg("1", "g", 1, 2), unreadMerge());
        // These two records are taken before the changes and checked after them. If the cache
        // edited records in place, both would show the new values.
        const auto before = m_store->getMessage("g");
        const auto message = m_store->getChatMsgList("g", 0).first();
        m_store->updateUnReadNum("g");
        m_store->changeMsgSet("g", true, true);
        // Same id as before, so this counts as an update of message 1 and not as a new message.
        m_store->updateChatMsg(*chatMsg("1", "g", 1, 2, 1, "new body"));
        QCOMPARE(before->unReadNum, QStringLiteral("1"));
        QVERIFY(!before->isMuted);
        QCOMPARE(message->content.member(u"text").toString(), QStringLiteral("hi"));
        const auto after = m_store->getMessage("g");
        QCOMPARE(after->unReadNum, QStringLiteral("0"));
        QVERIFY(after->isMuted && after->isPinned);
        QCOMPARE(m_store->getChatMsg("1_1")->content.member(u"text").toString(), QStringLiteral("new body"));
        QCOMPARE(m_heard.updated, 1);
        // The changed copy is what a reopened cache reads.
        m_store.reset();
        // The old store is released first, so the new one has to read the muted flag from the file
        // and not from memory.
        m_store = std::make_unique<LocalStoreManager>([this] { return m_userId; });
        m_store->init(m_dir.path());
        QVERIFY(m_store->getMessage("g")->isMuted);
    }

    void duplicateChangesOnlyTheBody() {
        m_store->updateChatMsg(*chatMsg("1", "g", 1, 2, 2), unreadMerge());
        auto again = chatMsg("1", "g", 1, 2, 2, "changed");
        // The repeated message carries another time on purpose. The stored time has to stay
        // 1765000000001, or a message pushed twice could move within its conversation.
        again->timestamp = 1;
        m_store->updateChatMsg(*again, unreadMerge());
        const auto messages = m_store->getChatMsgList("g", 0);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0]->content.member(u"text").toString(), QStringLiteral("changed"));
        QCOMPARE(messages[0]->timestamp, 1765000000001);
        // The repeat adds neither an unread message nor a second picture, and is announced as an
        // update, not as an addition.
        QCOMPARE(m_store->getMessage("g")->unReadNum, QStringLiteral("1"));
        QCOMPARE(m_store->getChatMsgImgList("g").size(), 1);
        QCOMPARE(m_heard.added, 1);
        QCOMPARE(m_heard.updated, 1);
    }

    void senderNameFromContacts() {
        // The friend's remark and real name differ at first, so the remark is what the message
        // shows. Further down the remark equals the real name, and the user name takes over.
        ContactsModel item = friendItem(100, 2, QStringLiteral("老王"), "13800000002", "L");
        item.realName = QStringLiteral("王五");
        m_store->updateContactsList(item);
        m_store->updateChatMsg(*chatMsg("1", "g", 1, 2));
        QCOMPARE(m_store->getChatMsgList("g", 0)[0]->userName, QStringLiteral("老王"));
        // The remark is the real name: the user name wins.
        item.friendName = QStringLiteral("王五");
        item.userName = QStringLiteral("wang");
        item.firstLetter = QStringLiteral("W");
        m_store->updateContactsList(item);
        m_store->updateChatMsg(*chatMsg("2", "g", 1, 2));
        // The newest message comes first, so index 0 is message 2, which arrived after the contact
        // had changed.
        QCOMPARE(m_store->getChatMsgList("g", 0)[0]->userName, QStringLiteral("wang"));
        // The lookup by phone number and the one by user id have to lead to the same changed
        // record; an index left at the old copy would show here.
        QVERIFY(m_store->getContactsInfo("13800000002")->equals(*m_store->getContactsInfoId(2)));
    }

    void imagesCallsAndDeletion() {
        // Message 2 is stored before message 1, so the order checked below cannot come from the
        // order of arrival.
        m_store->updateChatMsg(*chatMsg("2", "g", 1, 2, 2), MessageMerge{false, "[图片]", std::nullopt});
        m_store->updateChatMsg(*chatMsg("1", "g", 1, 2, 2), MessageMerge{false, "[图片]", std::nullopt});
        QCOMPARE(m_heard.imageGroups, (QStringList{"g", "g"}));
        QCOMPARE(m_store->getMessage("g")->lastMsgContent, QStringLiteral("[图片]"));
        const auto images = m_store->getChatMsgImgList("g");
        QCOMPARE(images.size(), 2);
        QCOMPARE(images[0]->msgKey, QStringLiteral("1_1")); // oldest first
        QCOMPARE(images[0]->fullPath, QStringLiteral("https://img/1.png"));

        // Types 3 and 4 leave a call record besides the message. The first is sent by owner 1
        // itself and is therefore outgoing.
        m_store->updateChatMsg(*chatMsg("3", "g", 1, 1, 3));
        m_store->updateChatMsg(*chatMsg("4", "g", 1, 2, 4));
        QCOMPARE(m_heard.calls, 2);
        const auto calls = m_store->getCallRecordList();
        QCOMPARE(calls.size(), 2);
        QVERIFY(calls[0]->isOutgoing);
        // An outgoing call shows the conversation's name and an incoming one the caller's.
        QCOMPARE(calls[0]->peerName, QStringLiteral("group g"));
        QCOMPARE(calls[1]->peerName, QStringLiteral("user2"));
        QCOMPARE(calls[1]->callStatus, 4);
        QCOMPARE(calls[1]->duration, BoxValue(0));

        // Without a row nothing goes, not even the messages.
        m_store->updateChatMsg(*chatMsg("9", "other", 2, 3));
        // Group h has no row, so the call has to leave the other messages alone and announce
        // nothing.
        m_store->deleteMessage("h");
        QCOMPARE(m_store->getChatMsgList("g", 0).size(), 4);
        QVERIFY(m_heard.removedConversations.isEmpty());
        // One call takes the row, the messages and the pictures together, and announces the row
        // and the messages once each.
        m_store->deleteMessage("g");
        QCOMPARE(m_heard.removedConversations, QStringList{"g"});
        QCOMPARE(m_heard.removedMessages, QStringList{"g"});
        QVERIFY(!m_store->getMessage("g"));
        QVERIFY(m_store->getChatMsgList("g", 0).isEmpty());
        QVERIFY(m_store->getChatMsgImgList("g").isEmpty());
        m_userId = QStringLiteral("2");
        QCOMPARE(m_store->getChatMsgList("other", 0).size(), 1); // another owner's stay
    }

    // Pages hold 20 messages, so 45 make two full pages, one of 5, and then an empty one instead
    // of an error. The ids 10 to 54 have two digits each and therefore sort alike as text and as
    // numbers.
    void paging45Messages() {
        for (int i = 10; i < 55; ++i)
            m_store->updateChatMsg(*chatMsg(QString::number(i), "g", 1, 2));
        const auto page0 = m_store->getChatMsgList("g", 0);
        const auto page1 = m_store->getChatMsgList("g", 1);
        const auto page2 = m_store->getChatMsgList("g", 2);
        QCOMPARE(page0.size(), 20);
        QCOMPARE(page0.first()->msgId, QStringLiteral("54"));
        QCOMPARE(page1.size(), 20);
        QCOMPARE(page1.first()->msgId, QStringLiteral("34")); // the 21st newest
        QCOMPARE(page1.last()->msgId, QStringLiteral("15"));  // the 40th
        QCOMPARE(page2.size(), 5);
        QCOMPARE(page2.last()->msgId, QStringLiteral("10"));
        QVERIFY(m_store->getChatMsgList("g", 3).isEmpty());
    }

    // The three groups get 67, 67 and 66 messages in turn. The count is text that is read, raised
    // and written again for each message, so an increment lost while switching between rows would
    // leave the sum below 200.
    void interleavedMergesKeepEveryIncrement() {
        for (int i = 0; i < 200; ++i)
            m_store->updateChatMsg(
                *chatMsg(QString::number(1000 + i), QStringLiteral("g%1").arg(i % 3), 1, 2), unreadMerge());
        const auto rows = m_store->getUserMsgList();
        QCOMPARE(rows.size(), 3);
        int total = 0;
        for (const auto &row : rows)
            total += row->unReadNum.toInt();
        QCOMPARE(total, 200);
    }

    void conversationSettings() {
        m_store->updateChatMsg(*chatMsg("1", "g", 1, 2), unreadMerge());
        // The arguments after the group are muted and pinned. One that is not given leaves its
        // flag as it is, so the second call mutes without undoing the pin.
        m_store->changeMsgSet("g", std::nullopt, true);
        m_store->changeMsgSet("g", true);
        auto row = m_store->getMessage("g");
        QVERIFY(row->isPinned);
        QVERIFY(row->isMuted);
        m_store->updateUnReadNum("g");
        QCOMPARE(m_store->getMessage("g")->unReadNum, QStringLiteral("0"));
        // One announcement per change: the message, the two settings and the cleared count.
        QCOMPARE(m_heard.conversations, (QStringList{"g", "g", "g", "g"}));

        // updateMsg copies the server's fields but not the local flags.
        MsgListModel fresh = *m_store->getMessage("g");
        fresh.isPinned = false;
        fresh.groupName = QStringLiteral("renamed");
        fresh.chatGroupStatus = true;
        m_store->updateMsg(fresh);
        row = m_store->getMessage("g");
        QVERIFY(row->isPinned);
        QCOMPARE(row->groupName, QStringLiteral("renamed"));
        QVERIFY(row->chatGroupStatus);
        // A row of another owner is not stored.
        MsgListModel foreign;
        foreign.groupId = QStringLiteral("x");
        foreign.ownerId = 9;
        foreign.msgListKey = QStringLiteral("x_9");
        m_store->updateMsg(foreign);
        // Asks the box itself, because getMessage() hides rows of other owners and would say
        // nothing about whether this one was written.
        QVERIFY(!m_store->boxes().msgList->contains(QStringLiteral("x_9")));
    }

    void singleChatWithAContact() {
        m_store->createSingleChat("s1", 5); // no such contact: nothing
        QVERIFY(!m_store->getMessage("s1"));
        m_store->updateContactsList(friendItem(200, 5, QStringLiteral("小明"), "139", "X"));
        // With the contact known, the row takes its name and counts two members, and the contact
        // in turn remembers the group it is talked to in.
        m_store->createSingleChat("s1", 5);
        auto row = m_store->getMessage("s1");
        QCOMPARE(row->groupName, QStringLiteral("小明"));
        QCOMPARE(row->memberCounts, 2);
        QCOMPARE(m_store->getContactsInfoId(5)->chatGroupId, QStringLiteral("s1"));

        // Created again for a conversation that has messages: its preview and time stay.
        auto single = chatMsg("9", "s1", 1, 5, 1, "在吗");
        single->groupType = 0;
        // Gives the row a preview, a time and an unread count, which the second creation below
        // must not reset.
        m_store->updateChatMsg(*single, MessageMerge{false, QStringLiteral("在吗"), std::nullopt});
        m_store->createSingleChat("s1", 5);
        row = m_store->getMessage("s1");
        QCOMPARE(row->lastMsgContent, QStringLiteral("在吗"));
        QCOMPARE(row->lastMsgTime, single->timestamp);
        QCOMPARE(row->unReadNum, QStringLiteral("1"));
    }

    void contactsFromFriendListAndSearch() {
        m_store->updateContactsList(friendItem(300, 7, QStringLiteral("甲"), "1", "J"));
        // Same friend under a second relation id. The key is built from friend and owner, 7_1, so
        // the record is changed and not doubled: name, number and letter are new, while the
        // relation id stays 300.
        m_store->updateContactsList(friendItem(301, 7, QStringLiteral("乙"), "2", "Y"));
        QCOMPARE(m_store->getContactsList().size(), 1);
        auto contact = m_store->getContactsInfoId(7);
        QCOMPARE(contact->friendName, QStringLiteral("乙"));
        QCOMPARE(contact->mobile, QStringLiteral("2"));
        QCOMPARE(contact->firstLetter, QStringLiteral("Y"));
        QCOMPARE(contact->key(), BoxKey("7_1"));
        QCOMPARE(contact->id, 300); // the first relation id stays
        QCOMPARE(m_heard.contacts, 2);

        // A search result is stored in the same box, under 8_1, without making the user a friend.
        m_store->updateContactsInfo(foundUser(8, "u8", "88", "r8"));
        auto found = m_store->getContactsInfoId(8);
        QCOMPARE(found->key(), BoxKey("8_1"));
        QVERIFY(!found->isFriend);
        m_store->deleteFriend(8);
        QVERIFY(!m_store->getContactsInfoId(8));
        m_userId = QStringLiteral("2");
        // Account 2 gets the same friend 7 under a key of its own, 7_2, so clearing its friends
        // leaves account 1's contact in place.
        m_store->updateContactsList(friendItem(400, 7, QStringLiteral("丙"), "3", "B"));
        m_store->clearAllFriend();
        m_userId = QStringLiteral("1");
        QCOMPARE(m_store->getContactsList().size(), 1);
    }

    // A searched user whose id equals a friend's relation id, and two accounts whose friend lists
    // carry the same relation id, each keep their own record.
    void contactKeysNeverCollide() {
        // Relation id 10 and searched user 10 are different people. The keys are 5_1 and 10_1,
        // because the relation id takes no part in them.
        m_store->updateContactsList(friendItem(10, 5, QStringLiteral("朋友"), "139", "P"));
        m_store->updateContactsInfo(foundUser(10, "stranger", "150"));
        QCOMPARE(m_store->getContactsList().size(), 2);
        QCOMPARE(m_store->getContactsInfoId(5)->friendName, QStringLiteral("朋友"));
        QVERIFY(!m_store->getContactsInfoId(10)->isFriend);

        m_userId = QStringLiteral("2");
        // Account 2 reuses relation id 10 as well; its contact goes under 1_2 and touches neither
        // record of account 1.
        m_store->updateContactsList(friendItem(10, 1, QStringLiteral("对方"), "138", "D"));
        QCOMPARE(m_store->getContactsList().size(), 1);
        m_userId = QStringLiteral("1");
        QCOMPARE(m_store->getContactsList().size(), 2);
        QCOMPARE(m_store->getContactsInfoId(5)->mobile, QStringLiteral("139"));
    }

    // Files of earlier builds keyed contacts by bare integers: they still open, their records are
    // found and changed under the key they have, and nothing new is written under an integer.
    void contactsUnderIntegerKeysStillWork() {
        auto legacy = std::make_shared<ContactsModel>();
        legacy->friendId = 5;
        legacy->ownerId = 1;
        legacy->id = 300;
        legacy->mobile = QStringLiteral("139");
        legacy->friendName = QStringLiteral("旧");
        legacy->isFriend = true;
        // Written straight into the box, since the cache itself would have chosen the key 5_1. The
        // store is then reopened so that its lookups are built from a file that holds an integer
        // key.
        m_store->boxes().contacts->put(BoxKey(300), BoxValue(legacy));
        m_store.reset();
        m_store = std::make_unique<LocalStoreManager>([this] { return m_userId; });
        m_store->init(m_dir.path());

        QCOMPARE(m_store->getContactsInfo("139")->key(), BoxKey(300));
        // Friend 5 is found by user and owner and stored back under the integer 300. Writing it as
        // 5_1 would leave two records of one friend.
        m_store->updateContactsList(friendItem(300, 5, QStringLiteral("新"), "139", "X"));
        // The searched user has the number 300 too, but gets the text key 300_1, which differs
        // from the integer 300. Integer keys sort first, so the old record heads the list.
        m_store->updateContactsInfo(foundUser(300, "u300", "300"));
        const auto contacts = m_store->getContactsList();
        QCOMPARE(contacts.size(), 2);
        QCOMPARE(contacts[0]->key(), BoxKey(300));
        QCOMPARE(contacts[0]->friendName, QStringLiteral("新"));
        QCOMPARE(contacts[1]->key(), BoxKey("300_1"));
    }

    // A refresh that changes nothing writes nothing; friends the server no longer lists stay
    // cached as not friends.
    void refreshWritesOnlyChanges() {
        m_store->updateContactsList(friendItem(1, 5, QStringLiteral("甲"), "1", "J"));
        m_store->updateContactsList(friendItem(2, 6, QStringLiteral("乙"), "2", "Y"));
        const int heard = m_heard.contacts;
        // Exactly the same data again: the counter has to stay where it is.
        m_store->updateContactsList(friendItem(1, 5, QStringLiteral("甲"), "1", "J"));
        QCOMPARE(m_heard.contacts, heard);

        // The list names the friends that remain. 5 is on it and stays a friend, 6 is not and
        // loses the flag but keeps its record. Running it again finds nothing to change and is
        // silent.
        m_store->updateFriendsNotListed({5});
        QCOMPARE(m_heard.contacts, heard + 1);
        QVERIFY(m_store->getContactsInfoId(5)->isFriend);
        QVERIFY(!m_store->getContactsInfoId(6)->isFriend);
        m_store->updateFriendsNotListed({5});
        QCOMPARE(m_heard.contacts, heard + 1);
        // Friend 6 is back in the list, and the kept record simply becomes a friend again.
        m_store->updateContactsList(friendItem(2, 6, QStringLiteral("乙"), "2", "Y"));
        QVERIFY(m_store->getContactsInfoId(6)->isFriend);
    }

    void notices() {
        m_store->saveSystemNotice(*notice(1, 1, 50), noticeMerge());
        // The notice that creates the row does not count as unread, unlike the first message of a
        // conversation, so the two that follow make 2 and not 3.
        QCOMPARE(m_store->getMessage("SystemNotice")->unReadNum, QStringLiteral("0")); // the first one
        m_store->saveSystemNotice(*notice(2, 1, 10), noticeMerge());
        m_store->saveSystemNotice(*notice(3, 1, 30), noticeMerge());
        auto row = m_store->getMessage("SystemNotice");
        QCOMPARE(row->unReadNum, QStringLiteral("2"));
        QCOMPARE(row->groupType, 3);
        // The row follows the notice that came last, although notice 1 has the later update time.
        // Its time, 1003, is that notice's creation time.
        QCOMPARE(row->lastMsgContent, QStringLiteral("notice 3"));
        QCOMPARE(row->lastMsgTime, 1003);
        QCOMPARE(row->groupName, QStringLiteral("公告通知"));
        // A notice that arrives read sets the count to 0, while a read message leaves its
        // conversation's count alone.
        m_store->saveSystemNotice(*notice(4, 1, 40), noticeMerge(true));
        QCOMPARE(m_store->getMessage("SystemNotice")->unReadNum, QStringLiteral("0"));
        QCOMPARE(m_heard.notices.size(), 4);
        QCOMPARE(m_heard.notices.last()->noticeId, 4);
        QList<qint64> order;
        for (const auto &n : m_store->getSystemNotice(0))
            order.append(n->noticeId);
        // The update times are 50, 40, 30 and 10 for notices 1, 4, 3 and 2, so this order matches
        // neither the ids nor the order of arrival.
        QCOMPARE(order, (QList<qint64>{1, 4, 3, 2})); // by updateTime, newest first
    }

    void callRecordUpdates() {
        m_store->updateChatMsg(*chatMsg("30", "g", 1, 2, 3));
        m_store->updateChatMsg(*chatMsg("4", "g", 1, 2, 4)); // key "4_1" sorts after "30_1"
        // No key is given: the update goes to the last record of the list, here message 4. The
        // duration is text now, although a new record starts with the number 0.
        m_store->updateCallRecord(3, BoxValue(QStringLiteral("12.35")));
        auto calls = m_store->getCallRecordList();
        QCOMPARE(calls[1]->msgId, QStringLiteral("4"));
        QCOMPARE(calls[1]->callStatus, 3);
        QCOMPARE(calls[1]->duration, BoxValue("12.35"));
        // Without a duration the status alone changes and 12.35 stays. The other record keeps the
        // status 4 it was created with.
        m_store->updateCallRecord(1);
        calls = m_store->getCallRecordList();
        QCOMPARE(calls[1]->callStatus, 1);
        QCOMPARE(calls[1]->duration, BoxValue("12.35"));
        QCOMPARE(calls[0]->callStatus, 4);
        m_store->clearAllCallRecord();
        QVERIFY(m_store->getCallRecordList().isEmpty());
    }

    void moments() {
        for (int i = 1; i <= 12; ++i) {
            MomentModel m;
            m.circleId = i;
            // Odd numbers belong to user 7 and even ones to user 8, six each. The keys run from
            // 101_1 to 112_1, equally long, so their text order is also the order of the numbers.
            m.userId = i % 2 ? 7 : 8;
            m.belongId = 1;
            m.circleKey = QStringLiteral("%1_1").arg(i + 100);
            m_store->saveNewMoment(m);
        }
        // A page holds 10 moments, newest first, which leaves two for the second page.
        QCOMPARE(m_store->getMomentList(0).size(), 10);
        QCOMPARE(m_store->getMomentList(0).first()->circleId, 12);
        QCOMPARE(m_store->getMomentList(1).size(), 2);
        QCOMPARE(m_store->getIdMomentList(7).size(), 6);
        auto like = std::make_shared<PraiseJsonModel>();
        like->userId = 1;
        const int saved = m_heard.moments;
        m_store->updateMomentItem("101_1", QList{like}, true);
        QCOMPARE(m_heard.moments, saved + 1);
        auto comment = std::make_shared<CommentJsonModel>();
        comment->content = QStringLiteral("c");
        // Likes and the flag are passed as not given and have to stay as the call before left
        // them; the comment is added to the moment's own list.
        m_store->updateMomentItem("101_1", std::nullopt, std::nullopt, comment);
        // The list runs from newest to oldest, so the last moment of user 7 is number 1, the one
        // stored under 101_1.
        auto m = m_store->getIdMomentList(7).last();
        QCOMPARE(m->circleId, 1);
        QVERIFY(m->isPraise);
        QCOMPARE(m->comment.size(), 1);
        QCOMPARE(m_heard.moments, saved + 2);
        // Takes user 7's six moments and leaves the six of user 8. It announces one removal, and
        // deleteAllMoment() below the second.
        m_store->deleteIdAllMoment(7);
        QCOMPARE(m_store->getMomentList(0).size(), 6);
        m_store->deleteAllMoment();
        QCOMPARE(m_heard.momentRemovals, 2);
        // The box is emptied by cutting its file to nothing, not by adding a deletion for each
        // moment, so the size has to be 0.
        QCOMPARE(QFileInfo(m_dir.filePath("momentmodel.vesk")).size(), 0);
    }

    void clearAllMessagesKeepsOtherOwners() {
        m_store->updateChatMsg(*chatMsg("1", "g", 1, 2, 2));
        m_userId = QStringLiteral("2");
        // The same message id under another owner has a key of its own, 1_2, and so do its row and
        // picture. Account 1's clearing must not reach them.
        m_store->updateChatMsg(*chatMsg("1", "g", 2, 3, 2));
        m_userId = QStringLiteral("1");
        m_store->clearAllMessages();
        // Clearing is announced as one reset and not as a removal for each conversation.
        QCOMPARE(m_heard.resets, 1);
        QVERIFY(m_store->getUserMsgList().isEmpty());
        QVERIFY(m_store->getChatMsgImgList("g").isEmpty());
        m_userId = QStringLiteral("2");
        QCOMPARE(m_store->getChatMsgList("g", 0).size(), 1);
        QCOMPARE(m_store->getChatMsgImgList("g").size(), 1);
    }

    // Random operations over several owners and groups, applied to an indexed store and to one
    // that scans; every answer must be the same, also after the indexed store is reopened.
    // Staged: the conversation rows answer at once; whatever needs another box opens the rest
    // first (or the event loop does, box by box), with the same answers as an open of everything.
    void stagedOpening_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("opened by the first operation that needs it") << "first use";
        QTest::newRow("opened on another thread") << "background";
        QTest::newRow("needed while the other thread opens it") << "needed meanwhile";
    }
    void stagedOpening() {
        QFETCH(QString, how);
        for (int i = 1; i <= 30; ++i)
            m_store->updateChatMsg(*chatMsg(QString::number(i), i % 2 ? "g" : "h", 1, 2), unreadMerge());
        // What the fully opened cache answers is the yardstick for the staged one. The records
        // stay valid after the store is gone because they are shared.
        const auto rows = m_store->getUserMsgList();
        const auto page = m_store->getChatMsgList("g", 0);
        m_store.reset();

        m_store = std::make_unique<LocalStoreManager>([this] { return m_userId; });
        int opened = 0;
        connect(m_store.get(), &LocalStoreManager::opened, this, [&] { ++opened; });
        m_store->init(m_dir.path(), LocalStoreManager::Lookup::Indexed, LocalStoreManager::Opening::Staged);
        QVERIFY(!m_store->isFullyOpen());
        // The staged open has read the conversation rows but not the messages, and asking for rows
        // or a single row must not change that.
        QVERIFY(!m_store->boxStore().isOpen(kChatMsgBox));
        const auto early = m_store->getUserMsgList();
        QCOMPARE(early.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QVERIFY(early[i]->equals(*rows[i]));
        QVERIFY(m_store->getMessage("h"));
        QVERIFY(!m_store->isFullyOpen());
        if (how != QLatin1String("first use"))
            m_store->openRestInBackground();
        if (how == QLatin1String("background")) {
            // The rows are read here while the other thread opens the rest.
            QCOMPARE(m_store->getUserMsgList().size(), rows.size());
            // Keeps the event loop running until the other thread's work has been taken over, or
            // fails after the macro's timeout.
            QTRY_VERIFY(m_store->isFullyOpen());
            QVERIFY(m_store->boxStore().isOpen(kChatMsgBox));
        }
        // In the row "needed meanwhile" this comes right after the other thread was started, so
        // the call has to wait for that open instead of starting a second one.
        const auto again = m_store->getChatMsgList("g", 0);
        QVERIFY(m_store->isFullyOpen());
        // Exactly once for each of the three ways, and already heard when the call above returns,
        // whichever side did the opening.
        QCOMPARE(opened, 1);
        QCOMPARE(again.size(), page.size());
        for (qsizetype i = 0; i < page.size(); ++i)
            QVERIFY(again[i]->equals(*page[i]));
        m_store->openRest(); // nothing left to open
        QCOMPARE(opened, 1);
    }

    // A damaged box opens with what came before the damage and is announced once, after the
    // open, so that whoever connects to the cache right after building it hears it.
    void damageIsAnnouncedOnce() {
        for (int i = 1; i <= 3; ++i)
            m_store->updateChatMsg(*chatMsg(QString::number(i), "g", 1, 2), unreadMerge());
        const QString file = m_store->boxes().chatMsg->dataPath();
        // The offset is read while the box is open; the file may be changed only after the store
        // has let go of it.
        const qint64 second = m_store->boxes().chatMsg->entries().at(BoxKey(QStringLiteral("2_1"))).offset;
        m_store.reset();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(second + 20));
        // peek() does not move the position, so the write below lands on the byte that was just
        // read. One changed bit is enough to break that frame's checksum and leave its neighbours
        // whole.
        const char flipped = char(f.peek(1).at(0) ^ 0x10);
        f.write(&flipped, 1);
        f.close();

        m_store = std::make_unique<LocalStoreManager>([this] { return m_userId; });
        QList<QStringList> heard;
        // Connected before init(), so a signal sent during the open itself would be heard and
        // would fail the check that the list is still empty.
        connect(m_store.get(), &LocalStoreManager::cacheDamaged, this,
                [&](const QStringList &b) { heard.append(b); });
        m_store->init(m_dir.path());
        QVERIFY(heard.isEmpty()); // not yet: from the event loop
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(heard, QList<QStringList>{QStringList{kChatMsgBox}});
        QCOMPARE(m_store->damagedBoxes(), QStringList{kChatMsgBox});
        // The message before the damage, and the one after it from the copy of the file.
        QCOMPARE(m_store->getChatMsgList("g", 0).size(), 2);
        QCOMPARE(m_store->recoveredEntries(), 1);
        QVERIFY(QFile::exists(m_store->boxes().chatMsg->damage()->keptCopy));
    }

    // A box with a damaged frame in the middle gets its later messages back from the good frames
    // after the damage (those of the copy it keeps); what the box still holds stays as it is, and
    // the next start finds nothing to take back twice.
    // A write the system refuses loses no message: it is announced and read back as if stored
    // (in the list, the page, the row's count), the refusal is told once, and once the disk
    // takes writes again everything is written in order, counted once, and there after a
    // restart. How it is refused: a real file size limit (the disk as good as full), a refusal
    // of the row after the message was written, and an error of another kind.
    void refusedWritesAreKeptAndWrittenLater_data() {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("outOfSpace");
        QTest::newRow("no room left") << "limit" << true;
        QTest::newRow("row refused after the message") << "row" << true;
        // An input/output error counts as a refusal too, but must not be told to the user as a
        // full disk.
        QTest::newRow("input/output error") << "io" << false;
    }
    void refusedWritesAreKeptAndWrittenLater() {
        QFETCH(QString, refusal);
        QFETCH(bool, outOfSpace);
        for (int i = 1; i <= 3; ++i)
            m_store->updateChatMsg(*chatMsg(QString::number(i), "g", 1, 2), unreadMerge());
        QSignalSpy failed(m_store.get(), &LocalStoreManager::writeFailed);
        QSignalSpy resumed(m_store.get(), &LocalStoreManager::writesResumed);
        // Forgets what the first three messages announced, so the counts below belong to messages
        // 4 to 8 alone.
        m_heard = Announcements();

        if (refusal == "limit") {
            struct rlimit old {};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
            // Exceeding the file size limit raises this signal, which by default ends the process.
            // Ignored, it lets the write fail with an error that the cache can handle.
            std::signal(SIGXFSZ, SIG_IGN);
            // Only the soft limit is lowered. The hard one stays as it was, so the process may
            // raise the soft limit again afterwards.
            struct rlimit none = old;
            none.rlim_cur = 0;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &none), 0);
            // The results are collected instead of checked in the loop, because a failing check
            // returns at once and would leave the limit in force for the tests after it. The call
            // stands on the left of the && so that it runs even after an earlier false.
            bool kept = true;
            for (int i = 4; i <= 8; ++i)
                kept = m_store->updateChatMsg(*chatMsg(QString::number(i), "g", 1, 2), unreadMerge()) && kept;
            // The same message pushed again: shown once, counted once.
            kept = m_store->updateChatMsg(*chatMsg("6", "g", 1, 2, 1, "again"), unreadMerge()) && kept;
            setrlimit(RLIMIT_FSIZE, &old);
            QVERIFY(kept);
        } else {
            const bool row = refusal == "row";
            // Refuses just the next append to the chosen box. With the row's box, message 4 is
            // stored and then its row fails; with the messages' box, the message itself fails. In
            // both cases the retry must not count message 4 twice.
            m_store->boxStore()
                .openBox(row ? kMsgListBox : kChatMsgBox)
                ->failNextAppendForTesting(QStringLiteral("refused"), row ? ENOSPC : EIO);
            for (int i = 4; i <= 8; ++i)
                QVERIFY(m_store->updateChatMsg(*chatMsg(QString::number(i), "g", 1, 2), unreadMerge()));
            QVERIFY(m_store->updateChatMsg(*chatMsg("6", "g", 1, 2, 1, "again"), unreadMerge()));
        }

        if (refusal == "limit") {
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.first().at(1).toBool(), outOfSpace);
            // Five and not six: the repeated message 6 replaced the body of the one already
            // waiting.
            QCOMPARE(m_store->unwrittenMessages(), 5);
            QCOMPARE(m_heard.added, 5);
            QStringList shown;
            for (const auto &m : m_store->getChatMsgList("g", 0))
                shown.append(m->msgId);
            // The page joins the three stored messages and the five waiting ones in a single
            // order, newest first.
            QCOMPARE(shown, (QStringList{"8", "7", "6", "5", "4", "3", "2", "1"}));
            // Three from the file and five that are only in memory. The row asked for alone and
            // the row in the list have to agree on this.
            QCOMPARE(m_store->getMessage("g")->unReadNum, QStringLiteral("8"));
            QCOMPARE(m_store->getUserMsgList().size(), 1);
            QCOMPARE(m_store->getUserMsgList().first()->unReadNum, QStringLiteral("8"));
            QVERIFY(m_store->hasChatMsg("8_1"));
            QCOMPARE(m_store->getChatMsg("6_1")->content.member(u"text").toString(), QStringLiteral("again"));
            // One announcement for each new message; the repeat of message 6 changes a body but
            // not the conversation.
            QCOMPARE(m_heard.conversations.size(), 5);
            // The disk is back: written in order, told once.
            m_store->retryWrites();
        } else {
            // Refused once: the next message writes it first.
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.first().at(1).toBool(), outOfSpace);
            QCOMPARE(failed.first().at(0).toString(), QStringLiteral("refused"));
        }
        // Resuming is told once, whether the waiting messages were written by the explicit retry
        // or ahead of the next message.
        QCOMPARE(resumed.size(), 1);
        QCOMPARE(m_store->unwrittenMessages(), 0);
        QCOMPARE(m_store->getMessage("g")->unReadNum, QStringLiteral("8"));

        m_store.reset();
        // A new store knows only what is in the files, so from here on the test sees whether the
        // waiting messages were really written, each of them once.
        m_store = std::make_unique<LocalStoreManager>([this] { return m_userId; });
        m_store->init(m_dir.path());
        QStringList stored;
        for (const auto &m : m_store->getChatMsgList("g", 0))
            stored.append(m->msgId);
        QCOMPARE(stored, (QStringList{"8", "7", "6", "5", "4", "3", "2", "1"}));
        QCOMPARE(m_store->getMessage("g")->unReadNum, QStringLiteral("8"));
        // The fixture gives the same id the same time, so the expected value can be taken from a
        // freshly built message 8.
        QCOMPARE(m_store->getMessage("g")->lastMsgTime, chatMsg("8", "g", 1, 2)->timestamp);
        QCOMPARE(m_store->getChatMsg("6_1")->content.member(u"text").toString(), QStringLiteral("again"));
    }

    // Kept messages of a conversation the owner clears are not written later.
    void clearedWhileRefusedStaysCleared() {
        m_store->updateChatMsg(*chatMsg("1", "g", 1, 2), unreadMerge());
        m_store->boxStore().openBox(kChatMsgBox)->failNextAppendForTesting(QStringLiteral("refused"), ENOSPC);
        // The result is true although the write was refused, because the message is kept in memory
        // until it can be written.
        QVERIFY(m_store->updateChatMsg(*chatMsg("2", "g", 1, 2), unreadMerge()));
        QCOMPARE(m_store->unwrittenMessages(), 1);
        // Has to clear both places, the stored message 1 and the waiting message 2.
        QVERIFY(m_store->clearHistory("g"));
        QCOMPARE(m_store->unwrittenMessages(), 0);
        QVERIFY(m_store->getChatMsgList("g", 0).isEmpty());
        // Nothing is left to write. A waiting message that survived the clearing would come back
        // at this point.
        m_store->retryWrites();
        QVERIFY(m_store->getChatMsgList("g", 0).isEmpty());
        // Pushed again, message 2 is turned away with false, because the clearing still covers it.
        QVERIFY(!m_store->updateChatMsg(*chatMsg("2", "g", 1, 2), unreadMerge()));
    }

    void laterMessagesComeBackFromTheCopy() {
        for (int i = 1; i <= 12; ++i)
            m_store->updateChatMsg(*chatMsg(QString::number(i), "g", 1, 2), unreadMerge());
        const QString file = m_store->boxes().chatMsg->dataPath();
        // The fifth of twelve messages is damaged, so four frames lie before the damage and seven
        // after it.
        const qint64 fifth = m_store->boxes().chatMsg->entries().at(BoxKey(QStringLiteral("5_1"))).offset;
        m_store.reset();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(fifth + 30));
        const char flipped = char(f.peek(1).at(0) ^ 0x08);
        f.write(&flipped, 1);
        f.close();

        m_store = std::make_unique<LocalStoreManager>([this] { return m_userId; });
        m_store->init(m_dir.path());
        QCOMPARE(m_store->damagedBoxes(), QStringList{kChatMsgBox});
        // Messages 6 to 12, which is everything written after the damaged one.
        QCOMPARE(m_store->recoveredEntries(), 7);
        QStringList ids;
        // A page holds 20 messages, so the eleven left fit on the first. Reading the second as
        // well would show a message listed twice.
        for (int page = 0; page < 2; ++page)
            for (const auto &m : m_store->getChatMsgList("g", page))
                ids.append(m->msgId);
        // Both lists are sorted as text, so this compares which messages are there and not their
        // order.
        ids.sort();
        QStringList expected;
        for (int i = 1; i <= 12; ++i)
            if (i != 5)
                expected.append(QString::number(i));
        expected.sort();
        QCOMPARE(ids, expected);
        // The messages that came back are found as any other.
        QVERIFY(m_store->hasChatMsg(QStringLiteral("12_1")));

        m_store.reset();
        m_store = std::make_unique<LocalStoreManager>([this] { return m_userId; });
        m_store->init(m_dir.path());
        // The first open wrote the recovered messages into the box, so the file is whole now: no
        // damage, nothing to recover, and message 5 is still missing.
        QVERIFY(m_store->damagedBoxes().isEmpty());
        QCOMPARE(m_store->recoveredEntries(), 0);
        QVERIFY(m_store->hasChatMsg(QStringLiteral("12_1")));
        QVERIFY(!m_store->hasChatMsg(QStringLiteral("5_1")));
    }

    // Damage found in a box opened elsewhere (the settings) is told with the cache's own, once,
    // when the rest of the cache is open.
    void damageFoundElsewhereIsToldWithTheCache() {
        // The assignment destroys the store from init() first, so its boxes are closed before the
        // new one opens the same directory.
        m_store = std::make_unique<LocalStoreManager>([this] { return m_userId; });
        QList<QStringList> heard;
        connect(m_store.get(), &LocalStoreManager::cacheDamaged, this,
                [&](const QStringList &b) { heard.append(b); });
        m_store->init(m_dir.path(), LocalStoreManager::Lookup::Indexed, LocalStoreManager::Opening::Staged);
        // Told to the cache while only the conversation rows are open. It has to be held back
        // until then, as the empty list after the event loop shows.
        m_store->noteDamaged(QStringLiteral("mybox"));
        QCoreApplication::processEvents();
        QVERIFY(heard.isEmpty());
        m_store->openRest();
        QTRY_COMPARE(heard, QList<QStringList>{QStringList{QStringLiteral("mybox")}});
        // Naming the same box again after it was announced must not announce it a second time.
        m_store->noteDamaged(QStringLiteral("mybox"));
        QCoreApplication::processEvents();
        QCOMPARE(heard.size(), 1);
    }

    // The rest of the cache cannot be opened (here its messages' file is a folder): the failure
    // is told once, the conversation rows still answer, and what needs the messages fails with
    // the box's error, every time and without hanging.
    void failedBackgroundOpenIsToldAndFailsClearly() {
        m_store->updateChatMsg(*chatMsg(QStringLiteral("1"), "g", 1, 2), unreadMerge());
        const qsizetype rows = m_store->getUserMsgList().size();
        const QString file = m_store->boxes().chatMsg->dataPath();
        m_store.reset();
        QVERIFY(QFile::remove(file));
        // A folder under the file's name makes opening it fail for any user, without relying on
        // file permissions.
        QVERIFY(QDir().mkpath(file));

        m_store = std::make_unique<LocalStoreManager>([this] { return m_userId; });
        QStringList failures;
        connect(m_store.get(), &LocalStoreManager::openFailed, this,
                [&](const QString &error) { failures.append(error); });
        m_store->init(m_dir.path(), LocalStoreManager::Lookup::Indexed, LocalStoreManager::Opening::Staged);
        m_store->openRestInBackground();
        QTRY_COMPARE(failures.size(), 1);
        // Compared without regard to case, since the error may name the file, which is in lower
        // case, or the box.
        QVERIFY2(failures.first().contains(kChatMsgBox, Qt::CaseInsensitive), qPrintable(failures.first()));
        QCOMPARE(m_store->getUserMsgList().size(), rows);
        // Asks more than once because the attempts differ: after the first, the background thread
        // is already finished, and a later call must not wait for it again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                m_store->getChatMsgList("g", 0);
                QFAIL("messages were read from a box that did not open");
            } catch (const BoxError &e) {
                QVERIFY2(e.message().contains(kChatMsgBox, Qt::CaseInsensitive), qPrintable(e.message()));
            }
        }
        QVERIFY(!m_store->isFullyOpen());
        // The failed attempts throw to their caller and must not announce the failure again.
        QCoreApplication::processEvents();
        QCOMPARE(failures.size(), 1);

        // Every operation beyond the rows goes through the same guard: each fails with the
        // box's error, none reaches for a lookup that was never built.
        const QList<QPair<const char *, std::function<void()>>> operations{
            {"deleteOwnerAllMoment", [&] { m_store->deleteOwnerAllMoment(); }},
            {"deleteIdAllMoment", [&] { m_store->deleteIdAllMoment(9); }},
            {"deleteAllMoment", [&] { m_store->deleteAllMoment(); }},
            {"getMomentList", [&] { m_store->getMomentList(0); }},
            {"getIdMomentList", [&] { m_store->getIdMomentList(9); }},
            {"deleteMoment", [&] { m_store->deleteMoment(QStringLiteral("1_1")); }},
            {"getContactsList", [&] { m_store->getContactsList(); }},
            {"updateFriendsNotListed", [&] { m_store->updateFriendsNotListed({}); }},
            {"deleteFriend", [&] { m_store->deleteFriend(9); }},
            {"clearAllFriend", [&] { m_store->clearAllFriend(); }},
            {"getCallRecordList", [&] { m_store->getCallRecordList(); }},
            {"clearAllCallRecord", [&] { m_store->clearAllCallRecord(); }},
            {"getSystemNotice", [&] { m_store->getSystemNotice(0); }},
            {"getChatMsgImgList", [&] { m_store->getChatMsgImgList(QStringLiteral("g")); }},
            {"deleteMessagesByGroupId", [&] { m_store->deleteMessagesByGroupId(QStringLiteral("g")); }},
            {"clearAllMessages", [&] { m_store->clearAllMessages(); }},
            {"hasChatMsg", [&] { m_store->hasChatMsg(QStringLiteral("1_1")); }},
        };
        // The operations take different arguments and return different things, so each is wrapped
        // in a function without either, and its name is kept for the failure text. The deleting
        // ones have to throw too, instead of removing from some boxes and not from others.
        for (const auto &[name, operation] : operations) {
            try {
                operation();
                QFAIL(qPrintable(QString::fromLatin1(name) + " went on without the boxes"));
            } catch (const BoxError &e) {
                QVERIFY2(e.message().contains(kChatMsgBox, Qt::CaseInsensitive), name);
            }
        }
    }

    // The scanning store is the reference: each random step is applied to both stores, and an
    // index that missed an insertion, a change or a removal shows up as a different answer.
    void indexesAnswerLikeScans() {
        QTemporaryDir scanDir;
        // Both stores read the account from this variable, so one assignment switches them
        // together.
        QString user = QStringLiteral("1");
        auto indexed = std::make_unique<LocalStoreManager>([&] { return user; });
        LocalStoreManager scanned([&] { return user; });
        indexed->init(m_dir.path() + "/indexed", LocalStoreManager::Lookup::Indexed);
        scanned.init(scanDir.path(), LocalStoreManager::Lookup::Scan);
        // A fixed seed gives the same 600 steps on each run, so the step number in a failure leads
        // back to the same state.
        QRandomGenerator rng(42);
        const QStringList groups{"10", "9", "g", "h"};

        // Compares position by position, so the order of a list counts as well as its contents.
        auto same = [](const auto &a, const auto &b) {
            if (a.size() != b.size())
                return false;
            for (qsizetype i = 0; i < a.size(); ++i)
                if (!a[i]->equals(*b[i]))
                    return false;
            return true;
        };
        // Changes the current account while it goes through the owners and leaves it empty at the
        // end, so the caller has to set it again before the next operation. The empty account has
        // to get equal answers too.
        auto check = [&](LocalStoreManager &a, int step) {
            for (const char *owner : {"1", "2", "3", ""}) {
                user = QString::fromLatin1(owner);
                QVERIFY2(same(a.getUserMsgList(), scanned.getUserMsgList()),
                         qPrintable(QString::number(step)));
                for (const QString &g : groups) {
                    for (int page = 0; page < 3; ++page)
                        QVERIFY2(same(a.getChatMsgList(g, page), scanned.getChatMsgList(g, page)),
                                 qPrintable(
                                     QStringLiteral("step %1 group %2 page %3").arg(step).arg(g).arg(page)));
                    QVERIFY(same(a.getChatMsgImgList(g), scanned.getChatMsgImgList(g)));
                    // Either both stores have no row or both have equal ones; the null test comes
                    // first, so nothing is read through an empty pointer.
                    auto x = a.getMessage(g), y = scanned.getMessage(g);
                    QVERIFY(bool(x) == bool(y) && (!x || x->equals(*y)));
                }
                QVERIFY(same(a.getContactsList(), scanned.getContactsList()));
                QVERIFY(same(a.getCallRecordList(), scanned.getCallRecordList()));
                QVERIFY(same(a.getSystemNotice(0), scanned.getSystemNotice(0)));
                QVERIFY(same(a.getMomentList(0), scanned.getMomentList(0)));
                QVERIFY(same(a.getIdMomentList(7, 0), scanned.getIdMomentList(7, 0)));
                for (qint64 f = 1; f <= 4; ++f) {
                    auto x = a.getContactsInfoId(f), y = scanned.getContactsInfoId(f);
                    QVERIFY(bool(x) == bool(y) && (!x || x->equals(*y)));
                    // The phone numbers in this test are the digits 1 to 4, so the same loop
                    // variable serves for looking up by number.
                    auto mx = a.getContactsInfo(QString::number(f)),
                         my = scanned.getContactsInfo(QString::number(f));
                    QVERIFY(bool(mx) == bool(my) && (!mx || mx->equals(*my)));
                }
                // Looks a message up by the trade code inside its content. Many messages carry T1,
                // so both stores have to settle on the same one.
                auto tx = a.getChatMsgItem("T1"), ty = scanned.getChatMsgItem("T1");
                QVERIFY(bool(tx) == bool(ty) && (!tx || tx->equals(*ty)));
            }
        };

        for (int step = 0; step < 600; ++step) {
            user = QString::number(1 + rng.bounded(3));
            const qint64 owner = user.toLongLong();
            const QString g = groups[rng.bounded(groups.size())];
            // Splits 100 values among the operations: below 45 a message, 45 to 51 deleting a
            // conversation, 58 to 67 a contact, and so on. Storing is more frequent than deleting,
            // so the boxes have contents to go wrong with.
            const int op = int(rng.bounded(100));
            for (LocalStoreManager *s : {indexed.get(), &scanned}) {
                // Seeded with the step and created anew for each store. Drawing from rng here
                // would give the second store other values than the first.
                QRandomGenerator local{quint32(step)}; // same choices for both stores
                if (op < 45) {
                    const qint64 sender = 1 + local.bounded(4);
                    // About 270 messages are drawn from 300 ids, so some ids return, also in
                    // another group. That exercises the path where a known message is changed and
                    // not added.
                    auto msg =
                        chatMsg(QString::number(local.bounded(300)), g, owner, sender, 1 + local.bounded(4));
                    if (local.bounded(5) == 0)
                        msg->content = BoxValue::fromMap(
                            {{BoxValue("tradeRecord"),
                              BoxValue::fromMap({{BoxValue("tradeCode"), BoxValue("T1")}})}});
                    s->updateChatMsg(*msg, MessageMerge{local.bounded(2) == 1, "p", std::nullopt});
                } else if (op < 52) {
                    s->deleteMessage(g);
                } else if (op < 55) {
                    s->deleteMessagesByGroupId(g);
                } else if (op < 58) {
                    s->clearAllMessages();
                } else if (op < 68) {
                    // The relation id combines friend and owner, 32 for friend 3 of owner 2. With
                    // three names and four numbers, friends come to share a number, lose it again,
                    // or are stored unchanged.
                    const qint64 f = 1 + local.bounded(4);
                    s->updateContactsList(friendItem(f * 10 + owner, f,
                                                     QStringLiteral("f%1").arg(local.bounded(3)),
                                                     QString::number(1 + local.bounded(4)), "F"));
                } else if (op < 71) {
                    s->deleteFriend(1 + local.bounded(4));
                } else if (op < 73) {
                    s->clearAllFriend();
                } else if (op < 78) {
                    // Five update times for up to 20 notices make ties certain to be possible, and
                    // both stores have to order equal times alike.
                    s->saveSystemNotice(*notice(local.bounded(20), owner, local.bounded(5)), noticeMerge());
                } else if (op < 85) {
                    MomentModel m;
                    // Forty ids let a moment be saved again under its old key, which must replace
                    // the indexed record instead of listing it twice.
                    m.circleId = local.bounded(40);
                    m.userId = 7 + local.bounded(2);
                    m.belongId = owner;
                    m.circleKey = QStringLiteral("%1_%2").arg(m.circleId).arg(owner);
                    s->saveNewMoment(m);
                } else if (op < 88) {
                    s->deleteIdAllMoment(7);
                } else if (op < 90) {
                    s->deleteAllMoment();
                } else if (op < 94) {
                    // May find no call record at all, which both stores have to take in the same
                    // way.
                    s->updateCallRecord(local.bounded(4));
                } else if (op < 96) {
                    s->clearAllCallRecord();
                } else {
                    s->changeMsgSet(g, local.bounded(2) == 1);
                }
            }
            // Comparing everything is slow, so it is done at steps 0, 25, 50 and so on up to 575.
            if (step % 25 == 0)
                check(*indexed, step);
        }
        // Covers the steps after the last regular comparison. The numbers -1 here and -2 below
        // mark these two in a failure text.
        check(*indexed, -1);
        // The files have to be released before another store opens them. The reopened one starts
        // from what was written and is still compared with the scanning store, which was never
        // closed.
        indexed.reset();
        LocalStoreManager reopened([&] { return user; });
        reopened.init(m_dir.path() + "/indexed");
        check(reopened, -2);
    }
};

// Runs the tests with a core application and no window system, which still provides the event loop
// that the queued signals need.
QTEST_GUILESS_MAIN(TestLocalStore)
#include "tst_localstore.moc"
