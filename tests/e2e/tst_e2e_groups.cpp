// Three headless client cores against the real devserver, through a group's whole life: A
// creates a group with B and C, renames it and restricts sending; B and C see the new name and
// the lines, and B's send is refused; A removes C, whose open chat turns read-only; B leaves;
// A dismisses.
#include "ClientCore.h"
#include "ManualClock.h"

#include "chat/ChatMemberListModel.h"
#include "chat/ChatPageModel.h"
#include "chat/ChatSetPageModel.h"
#include "chat/MsgPageModel.h"
#include "contacts/CreateGroupPageModel.h"
#include "contacts/ImproveGroupInfoPageModel.h"
#include "contacts/OperateGroupMemberPageModel.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "store/local/LocalStoreManager.h"
#include "store/records/JsonValues.h"

#include <QSignalSpy>

using namespace quorix;
using test::ClientCore;

namespace {

// The group's lines the cache holds, oldest first.
QStringList lines(const ClientCore &c, const QString &groupId)
{
    QStringList texts;
    for (int page = 0; page < 3; ++page)
        for (const auto &m : c.app->cache()->getChatMsgList(groupId, page))
            texts.prepend(store::boxValueToJson(m->content).toObject().value("text").toString());
    return texts;
}

} // namespace

class E2eGroupsTest : public QObject
{
    Q_OBJECT

    test::ManualClock clock{1'765'000'000'000};
    std::unique_ptr<S> zh;
    DevServerProcess server;
    std::unique_ptr<ApiClient> client;
    ClientCore a, b, c;

    static QCoro::Task<void> open(ClientCore &who, QString groupId)
    {
        co_await who.app->chat()->updateChatGroupId(groupId);
        who.app->chat()->getChatMsgList();
    }

private slots:
    void initTestCase()
    {
        Clock::setInstance(&clock);
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->init(zh.get());
        QVERIFY(server.start({QStringLiteral("--seed"), QStringLiteral("demo")}));
        client = std::make_unique<ApiClient>(server.baseUrl());
        // 张伟 is friends with 李娜 and 王芳 in the demo data.
        QVERIFY(a.signIn(*client, "13800000001", server));
        QVERIFY(b.signIn(*client, "13800000002", server));
        QVERIFY(c.signIn(*client, "13800000003", server));
    }

    void cleanupTestCase()
    {
        a.app.reset();
        b.app.reset();
        c.app.reset();
        Clock::setInstance(nullptr);
    }

    void aGroupsWholeLife()
    {
        // A creates the group with B and C and announces it.
        const QString groupId = createGroup();
        QVERIFY(!groupId.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(a.app->chat()->chatGroupId(), groupId, 30000); // opened for A
        for (ClientCore *who : {&b, &c}) {
            QTRY_VERIFY_WITH_TIMEOUT(who->app->cache()->getMessage(groupId), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(lines(*who, groupId).contains(a.me.userName + "发起了群聊"), 30000);
        }
        test::await(open(a, groupId));
        test::await(open(b, groupId));
        test::await(open(c, groupId));
        for (ClientCore *who : {&a, &b, &c})
            QTRY_COMPARE_WITH_TIMEOUT(who->app->chat()->memberList()->count(), 3, 30000);

        // A renames it: B and C see the new name and the line.
        a.app->chatSet()->setGroupNameController("周末爬山");
        QVERIFY(test::await(a.app->chatSet()->renameGroup("周末爬山")));
        for (ClientCore *who : {&b, &c}) {
            QTRY_COMPARE_WITH_TIMEOUT(who->app->cache()->getMessage(groupId)->groupName, QStringLiteral("周末爬山"),
                                      30000);
            QTRY_VERIFY_WITH_TIMEOUT(lines(*who, groupId).contains(a.me.userName + "修改群名为 周末爬山"), 30000);
        }

        // A restricts sending: B's chat turns grey at once, and what B sends anyway goes nowhere.
        QVERIFY(test::await(a.app->chatSet()->setSendRestricted(true)));
        QTRY_VERIFY_WITH_TIMEOUT(b.app->chat()->sendDisabled(), 30000);
        QVERIFY(!b.app->chat()->sendAllowed());
        QTRY_VERIFY_WITH_TIMEOUT(lines(c, groupId).contains("已经将该群组的设置更改为只允许管理员向该群组发送消息"),
                                 30000);
        b.app->chat()->setInputText("我能说话吗");
        QVERIFY(!test::await(b.app->chat()->sendText()));
        QVERIFY(a.app->chat()->sendAllowed()); // the owner always may
        QVERIFY(test::await(a.app->chatSet()->setSendRestricted(false)));
        QTRY_VERIFY_WITH_TIMEOUT(!b.app->chat()->sendDisabled(), 30000);

        // A removes C: C's open chat turns read-only with the line, and sends nothing.
        auto &members = *a.app->operateMembers();
        members.getMemberList("delete");
        QTRY_COMPARE_WITH_TIMEOUT(members.entries()->rowCount(), 2, 30000);
        members.addMember(c.me.id, c.me.userName);
        QVERIFY(test::await(members.sureOperate()));
        QTRY_COMPARE_WITH_TIMEOUT(c.app->chat()->closedReason(), QStringLiteral("removed"), 30000);
        QVERIFY(!c.app->chat()->sendAllowed());
        QVERIFY(lines(c, groupId).contains("你已被移出群聊"));
        c.app->chat()->setInputText("还在吗");
        QVERIFY(!test::await(c.app->chat()->sendText()));
        QTRY_COMPARE_WITH_TIMEOUT(b.app->chat()->memberList()->count(), 2, 30000);
        // A's title follows the new name and the new number of members.
        QTRY_COMPARE_WITH_TIMEOUT(a.app->layout()->chatTitle(), QStringLiteral("周末爬山(2)"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(lines(b, groupId).contains("管理员剔除了1位成员: " + c.me.userName), 30000);

        // B leaves: A is told, and B's conversation goes two seconds later.
        auto leaving = b.app->chatSet()->leaveGroup();
        QTRY_VERIFY_WITH_TIMEOUT(lines(a, groupId).contains(b.me.userName + "退出了群聊"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(passTwoSeconds() && !b.app->cache()->getMessage(groupId), 30000);
        QVERIFY(test::await(std::move(leaving)));
        QTRY_COMPARE_WITH_TIMEOUT(a.app->chat()->memberList()->count(), 1, 30000);

        // A dismisses it; A's conversation goes too.
        auto dismissing = a.app->chatSet()->dismissGroup();
        QTRY_VERIFY_WITH_TIMEOUT(passTwoSeconds() && !a.app->cache()->getMessage(groupId), 30000);
        QVERIFY(test::await(std::move(dismissing)));
        // C, removed before, keeps the readable chat.
        QVERIFY(c.app->cache()->getMessage(groupId));
    }

private:
    // The pause between leaving a group and removing it, on the test's clock.
    bool passTwoSeconds()
    {
        clock.advance(chat::ChatSetPageModel::LeaveDelayMs);
        return true;
    }

    // Through the two creation dialogs' models: B and C chosen, the name typed, "创建".
    QString createGroup()
    {
        auto &choose = *a.app->createGroup();
        choose.addChatGroupId(b.me.id);
        choose.addChatGroupId(c.me.id);
        if (!choose.finish())
            return {};
        auto &info = *a.app->improveGroupInfo();
        info.setGroupNameController("爬山");
        QSignalSpy created(&info, &contacts::ImproveGroupInfoPageModel::groupCreated);
        auto creating = info.useLaunchChatGroup();
        // The new group opens a second after the announcement went out.
        if (!QTest::qWaitFor([&] { return (clock.advance(1000), !created.isEmpty()); }, 30000))
            return {};
        test::await(std::move(creating));
        const QString groupId = created.first().at(0).toString();
        if (created.first().at(1).toString() != QStringLiteral("爬山(3)"))
            return {};
        return groupId;
    }
};

QTEST_GUILESS_MAIN(E2eGroupsTest)
#include "tst_e2e_groups.moc"
