// Two headless client cores signed in as two demo users who are not friends, against the real
// devserver: A finds B by mobile number and sends a request; B sees the badge and the request
// and accepts; both then have each other in the directory and a new one-to-one chat holding the
// greeting.
#include "ClientCore.h"
#include "ManualClock.h"

#include "account/UserInfoModel.h"
#include "app/AppModels.h"
#include "chat/ChatPageModel.h"
#include "chat/MsgPageModel.h"
#include "contacts/ApplyFriendPageModel.h"
#include "contacts/ContactsPageModel.h"
#include "contacts/FriendInfoPageModel.h"
#include "contacts/FriendSetPageModel.h"
#include "contacts/NewFriendPageModel.h"
#include "contacts/SearchFriendPageModel.h"
#include "core/ChatFocus.h"
#include "core/CurrentUser.h"
#include "core/SessionSteps.h"
#include "core/ToastService.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "mainwindow/HomePageModel.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "net/ApiService.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"
#include "realtime/WebSocketManager.h"
#include "store/local/LocalStoreManager.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorix;

using test::ClientCore;

class E2eContactsTest : public QObject
{
    Q_OBJECT

    test::ManualClock clock{1'765'000'000'000};
    std::unique_ptr<S> zh;
    DevServerProcess server;
    std::unique_ptr<ApiClient> client;
    ClientCore a;
    ClientCore b;

private slots:
    void initTestCase()
    {
        Clock::setInstance(&clock);
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->init(zh.get());
        QVERIFY(server.start({QStringLiteral("--seed"), QStringLiteral("demo")}));
        client = std::make_unique<ApiClient>(server.baseUrl());
        // 刘洋 and 杨磊: not friends in the demo data.
        QVERIFY(a.signIn(*client, "13800000004", server));
        QVERIFY(b.signIn(*client, "13800000006", server));
    }

    void cleanupTestCase()
    {
        a.app.reset();
        b.app.reset();
        Clock::setInstance(nullptr);
    }

    void befriendAndGreet()
    {
        QVERIFY(!a.listsFriend(b.me.id));

        // A searches B's number as typed with the country code, and sees B's profile.
        a.app->searchFriend()->setSearchNumber("+86 " + b.me.mobile);
        test::await(a.app->searchFriend()->useSearchFriends(true));
        QCOMPARE(a.app->layout()->currentFriendMobile(), b.me.mobile);
        QCOMPARE(a.app->friendInfo()->friendId(), b.me.id);
        QVERIFY(!a.app->friendInfo()->isFriend());

        // A sends the request with the preset greeting.
        a.app->friendInfo()->goApplyFriend();
        QCOMPARE(a.app->applyFriend()->description(), "我是 " + a.me.userName);
        test::await(a.app->applyFriend()->sendRequest());

        // B is told at once: the badge and the waiting request — also on B's second device.
        ClientCore b2;
        QVERIFY(b2.signIn(*client, b.me.mobile, server));
        QTRY_COMPARE_WITH_TIMEOUT(b.app->home()->contactsBadge(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(b2.app->home()->contactsBadge(), 1, 30000);
        const auto requests = b.app->contacts()->friendApplyList()->requests();
        const auto fromA =
            std::find_if(requests.begin(), requests.end(), [&](const auto &r) { return r.id == a.me.id; });
        QVERIFY(fromA != requests.end());
        QCOMPARE(fromA->status, wire::FriendApplyItemJson::Waiting);
        QCOMPARE(fromA->remark, "我是 " + a.me.userName);

        // B had another conversation open (a group, when the demo gives B one) and is under the
        // contacts when accepting.
        QTRY_VERIFY_WITH_TIMEOUT(b.app->msgs()->lastSyncMs() > 0 && !b.app->msgs()->loading(), 30000);
        QString other;
        for (const auto &row : b.app->cache()->getUserMsgList())
            if (other.isEmpty() || row->groupType == 1)
                other = row->groupId;
        if (!other.isEmpty())
            test::await(b.app->msgs()->openConversation(other));
        b.app->layout()->updateMenuKey(MainLayoutPageModel::MenuContacts);

        // B accepts: the one-to-one chat is created, opened whole behind the contacts and greeted
        // in.
        test::await(b.app->newFriend()->accept(*fromA));
        const QString single = b.app->chat()->chatGroupId();
        QVERIFY(!single.isEmpty());
        QVERIFY(single != other);
        QCOMPARE(b.app->focus()->openGroupId(), single);
        QVERIFY(!b.app->layout()->chatTitle().isEmpty());
        QCOMPARE(b.app->cache()->getContactsInfoId(a.me.id) ? b.app->cache()->getContactsInfoId(a.me.id)->chatGroupId
                                                            : single,
                 single);

        // Both directories list the other; both caches hold the chat with the greeting.
        QTRY_VERIFY_WITH_TIMEOUT(b.listsFriend(a.me.id), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(a.listsFriend(b.me.id), 30000);
        const QString greeting = "我是" + b.me.userName;
        QTRY_VERIFY_WITH_TIMEOUT(a.app->cache()->getMessage(single)
                                     && a.app->cache()->getMessage(single)->lastMsgContent == greeting,
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(b.app->cache()->getMessage(single)
                                     && b.app->cache()->getMessage(single)->lastMsgContent == greeting,
                                 30000);
        QTRY_COMPARE_WITH_TIMEOUT(b.app->home()->contactsBadge(), 0, 30000);
        // Handled on the first device: the second counts again.
        QTRY_COMPARE_WITH_TIMEOUT(b2.app->home()->contactsBadge(), 0, 30000);

        // Back in the messages, what B types next reaches A in that chat.
        b.app->layout()->selectMessages(false);
        QCOMPARE(b.app->layout()->contentPane(), MainLayoutPageModel::ContentPane::Chat);
        QCOMPARE(b.app->chat()->chatGroupId(), single);
        clock.advance(1000); // after the greeting
        b.app->chat()->setInputText(QStringLiteral("周六见"));
        QVERIFY(test::await(b.app->chat()->sendText()));
        QTRY_VERIFY_WITH_TIMEOUT(a.app->cache()->getMessage(single)
                                     && a.app->cache()->getMessage(single)->lastMsgContent == QStringLiteral("周六见"),
                                 30000);
        if (!other.isEmpty())
            QVERIFY(b.app->cache()->getMessage(other)->lastMsgContent != QStringLiteral("周六见"));
        m_single = single;
    }

    // The chat above was started by B (B accepted and greeted). In A's profile of B,
    // "删除聊天记录" clears it and "删除好友" removes it — on the client that got it pushed, and
    // on one that only knows it from the catch-up (a second device signing in later) — and
    // neither brings it back at the next catch-up.
    void profileDeletionsReachTheChatTheFriendStarted_data()
    {
        QTest::addColumn<bool>("fromCatchUp");
        QTest::newRow("pushed") << false;
        QTest::newRow("from the catch-up") << true;
    }
    void profileDeletionsReachTheChatTheFriendStarted()
    {
        QFETCH(bool, fromCatchUp);
        QVERIFY(!m_single.isEmpty());
        // 刘洋 and 杨磊 are friends again for the second row (the first deleted the friendship).
        if (!a.listsFriend(b.me.id)) {
            a.app->friendInfo()->updateFriendInfo(b.me.mobile);
            a.app->friendInfo()->goApplyFriend();
            test::await(a.app->applyFriend()->sendRequest());
            QTRY_VERIFY_WITH_TIMEOUT(!b.app->contacts()->friendApplyList()->requests().isEmpty(), 30000);
            const auto requests = b.app->contacts()->friendApplyList()->requests();
            const auto fromA =
                std::find_if(requests.begin(), requests.end(), [&](const auto &r) { return r.id == a.me.id; });
            QVERIFY(fromA != requests.end());
            test::await(b.app->newFriend()->accept(*fromA));
            QTRY_VERIFY_WITH_TIMEOUT(a.listsFriend(b.me.id), 30000);
        }
        // B writes; A's cache holds it.
        test::await(b.app->chat()->updateChatGroupId(m_single));
        b.app->chat()->setInputText(QStringLiteral("在吗"));
        QVERIFY(test::await(b.app->chat()->sendText()));
        QTRY_VERIFY_WITH_TIMEOUT(a.app->cache()->getMessage(m_single)
                                     && a.app->cache()->getMessage(m_single)->lastMsgContent == "在吗",
                                 30000);

        ClientCore second;
        ClientCore *c = &a;
        if (fromCatchUp) {
            QVERIFY(second.signIn(*client, a.me.mobile, server));
            c = &second;
            // Listed by the catch-up of the sign-in, with its latest page.
            QTRY_VERIFY_WITH_TIMEOUT(c->app->cache()->getMessage(m_single), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!c->app->cache()->getChatMsgList(m_single, 0).isEmpty(), 30000);
        }
        auto *cache = c->app->cache();
        QStringList toasts;
        QObject::connect(c->app->toast(), &ToastService::shown, c->app.get(),
                         [&](const QString &, const QString &text, ToastService::Kind) { toasts.append(text); });

        c->app->friendInfo()->updateFriendInfo(b.me.mobile);
        QCOMPARE(c->app->friendInfo()->friendId(), b.me.id);
        clock.advance(ToastService::SuppressMs); // after the toasts of the request
        c->app->friendSet()->deleteMsg();
        QCOMPARE(toasts, QStringList{QStringLiteral("删除成功")});
        QVERIFY(cache->getChatMsgList(m_single, 0).isEmpty());
        QVERIFY(cache->getMessage(m_single));
        QCOMPARE(cache->getMessage(m_single)->lastMsgContent, QString());
        // The next catch-up brings none of it back.
        test::await(c->app->msgs()->getMyChatGroupList());
        QVERIFY(cache->getChatMsgList(m_single, 0).isEmpty());
        QCOMPARE(cache->getMessage(m_single)->lastMsgContent, QString());

        // The friend is deleted with the open chat: its conversation leaves the cache and stays
        // away at the next catch-up.
        test::await(c->app->chat()->updateChatGroupId(m_single));
        // Opening it copies the server's row, but not the cleared preview.
        QCOMPARE(cache->getMessage(m_single)->lastMsgContent, QString());
        toasts.clear();
        clock.advance(ToastService::SuppressMs);
        test::await(c->app->friendSet()->removeFriend());
        QCOMPARE(toasts, QStringList{QStringLiteral("删除成功")});
        QVERIFY(!cache->getMessage(m_single));
        QCOMPARE(c->app->chat()->chatGroupId(), QString()); // the open chat closed with it
        QVERIFY(!c->listsFriend(b.me.id));
        test::await(c->app->msgs()->getMyChatGroupList());
        QVERIFY(!cache->getMessage(m_single));
        QVERIFY(cache->getChatMsgList(m_single, 0).isEmpty());
    }

private:
    QString m_single;
};

QTEST_GUILESS_MAIN(E2eContactsTest)
#include "tst_e2e_contacts.moc"
