// Two headless client cores signed in as two demo users who are not friends, against the real
// devserver: A finds B by mobile number and sends a request; B sees the badge and the request
// and accepts; both then have each other in the directory and a new one-to-one chat holding the
// greeting.
#include "ClientCore.h"
#include "ManualClock.h"

#include "account/UserInfoModel.h"
#include "app/AppModels.h"
#include "chat/ChatPageModel.h"
#include "contacts/ApplyFriendPageModel.h"
#include "contacts/ContactsPageModel.h"
#include "contacts/FriendInfoPageModel.h"
#include "contacts/NewFriendPageModel.h"
#include "contacts/SearchFriendPageModel.h"
#include "core/CurrentUser.h"
#include "core/SessionSteps.h"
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

        // B is told at once: the badge and the waiting request.
        QTRY_COMPARE_WITH_TIMEOUT(b.app->home()->contactsBadge(), 1, 30000);
        const auto requests = b.app->contacts()->friendApplyList()->requests();
        const auto fromA =
            std::find_if(requests.begin(), requests.end(), [&](const auto &r) { return r.id == a.me.id; });
        QVERIFY(fromA != requests.end());
        QCOMPARE(fromA->status, contacts::FriendApplyItemJson::Waiting);
        QCOMPARE(fromA->remark, "我是 " + a.me.userName);

        // B accepts: the one-to-one chat is created and greeted in.
        test::await(b.app->newFriend()->accept(*fromA));
        const QString single = b.app->chat()->chatGroupId();
        QVERIFY(!single.isEmpty());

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
    }
};

QTEST_GUILESS_MAIN(E2eContactsTest)
#include "tst_e2e_contacts.moc"
