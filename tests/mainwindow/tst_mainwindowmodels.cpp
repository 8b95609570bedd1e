// The main window's navigation state: which pane the content shows for each menu key, the
// messages button with the system-notice conversation open, and the window sizes asked for
// by the side panel, maximise and restore (recorded by a window host that keeps requests).
#include "RecordingWindowHost.h"

#include "core/WindowUtils.h"
#include "mainwindow/HomePageModel.h"
#include "mainwindow/MainLayoutPageModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorix;
using Pane = MainLayoutPageModel::ContentPane;

// Drives the main window's models without a real window: the layout model picks the content pane
// from menu key, chat title and friend search, and asks for window sizes through WindowUtils,
// which passes them to a recording host. Tests change the state through the models, then compare
// the host's recorded calls, in order, with the expected ones. The home model adds maximise,
// restore and the badge counts.
class MainWindowModelsTest : public QObject
{
    Q_OBJECT

    test::RecordingWindowHost host;
    std::unique_ptr<WindowUtils> window;
    std::unique_ptr<HomePageModel> home;
    std::unique_ptr<MainLayoutPageModel> layout;

private slots:
    // Qt Test runs this before each test function and each data row, so no menu key, open panel,
    // recorded call or failResize flag carries over. The order matters: home takes the window, and
    // layout takes both.
    void init()
    {
        host = {};
        window = std::make_unique<WindowUtils>(nullptr);
        window->setHost(&host);
        home = std::make_unique<HomePageModel>(window.get());
        layout = std::make_unique<MainLayoutPageModel>(window.get(), home.get());
    }

    void contentPane_data()
    {
        QTest::addColumn<QString>("menuKey");
        QTest::addColumn<QString>("chatTitle");
        QTest::addColumn<bool>("searchFriends");
        QTest::addColumn<Pane>("pane");
        QTest::newRow("msg, chat open") << "msg"
                                        << "Team【3】" << false << Pane::Chat;
        // The rows also set inputs that must not count: an active friend search does not matter
        // under "msg", nor a chat title under "contacts".
        QTest::newRow("msg, no chat") << "msg"
                                      << "" << true << Pane::Empty;
        QTest::newRow("contacts, profile") << "contacts"
                                           << "Team" << true << Pane::FriendProfile;
        QTest::newRow("contacts, nothing") << "contacts"
                                           << "Team" << false << Pane::Empty;
        QTest::newRow("notice") << "notice"
                                << "公告通知" << true << Pane::Notice;
        QTest::newRow("notice, no title") << "notice"
                                          << "" << false << Pane::Notice;
    }

    void contentPane()
    {
        QFETCH(QString, menuKey);
        QFETCH(QString, chatTitle);
        QFETCH(bool, searchFriends);
        QFETCH(Pane, pane);
        QSignalSpy changed(layout.get(), &MainLayoutPageModel::contentPaneChanged);
        layout->updateMenuKey(menuKey);
        layout->updateChatTitle(chatTitle);
        layout->updateSearchFriends(searchFriends);
        QCOMPARE(layout->contentPane(), pane);
        // Rows that end on Empty are excused, since the pane may never have left that value; each
        // other pane must have been announced.
        QVERIFY(!changed.isEmpty() || pane == Pane::Empty);
        // "notice" lights the messages button too, so messagesMenu() and noticeMenu() are both
        // true for it.
        QCOMPARE(layout->messagesMenu(), menuKey == "msg" || menuKey == "notice");
        QCOMPARE(layout->contactsMenu(), menuKey == "contacts");
        QCOMPARE(layout->noticeMenu(), menuKey == "notice");
    }

    void messagesButtonKeepsTheNoticeList()
    {
        layout->updateMenuKey("contacts");
        layout->selectMessages(true);
        QCOMPARE(layout->menuKey(), QStringLiteral("notice"));
        // The argument alone decides: false leads to "msg" even though the notice list was showing
        // a moment ago.
        layout->selectMessages(false);
        QCOMPARE(layout->menuKey(), QStringLiteral("msg"));
        layout->selectContacts();
        QCOMPARE(layout->menuKey(), QStringLiteral("contacts"));
    }

    void windowSizes()
    {
        // Side panel in a normal window: widen, then narrow.
        layout->updateIsChatSet();
        QVERIFY(layout->isChatSet());
        layout->updateIsChatSet();
        QVERIFY(!layout->isChatSet());
        // Opening the panel adds 350 to the width, 1250 to 1600, and closing it takes them back;
        // the height stays 900.
        QCOMPARE(host.calls, (QStringList{"resize 1600x900", "resize 1250x900"}));

        // Maximised: the side panel leaves the size alone; restore is 1250 × 900 with the
        // panel still open.
        host.calls.clear();
        home->maximize();
        QVERIFY(home->isWindowMaximized());
        layout->updateIsChatSet();
        QVERIFY(layout->isChatSet());
        home->restore();
        QVERIFY(!home->isWindowMaximized());
        QVERIFY(layout->isChatSet());
        // The toggle while maximised left no entry between these two, and restore shows up as a
        // plain resize.
        QCOMPARE(host.calls, (QStringList{"maximize", "resize 1250x900"}));
    }

    // The side panel goes with the chat: the chat closed (its group gone) or another menu
    // chosen narrows the window and the next chat opens without the panel.
    void sidePanelClosesWithTheChat_data()
    {
        QTest::addColumn<QString>("menuKey");
        QTest::addColumn<QString>("chatTitle");
        QTest::newRow("chat closed") << "msg"
                                     << "";
        QTest::newRow("contacts chosen") << "contacts"
                                         << "Team(3)";
        QTest::newRow("notices chosen") << "notice"
                                        << "Team(3)";
    }
    void sidePanelClosesWithTheChat()
    {
        QFETCH(QString, menuKey);
        QFETCH(QString, chatTitle);
        layout->updateMenuKey("msg");
        layout->updateChatTitle("Team(3)");
        layout->updateIsChatSet();
        QVERIFY(layout->isChatSet());
        // Drops the widening to 1600x900, so that only requests made by the closing are compared
        // below.
        host.calls.clear();
        layout->updateMenuKey(menuKey);
        layout->updateChatTitle(chatTitle);
        QVERIFY(!layout->isChatSet());
        // Exactly one request: in the rows that change the menu, the panel is already closed when
        // the title update follows, so the window is not narrowed twice.
        QCOMPARE(host.calls, QStringList{"resize 1250x900"});
        layout->updateMenuKey("msg");
        layout->updateChatTitle("Other(2)");
        QVERIFY(!layout->isChatSet());
        // Still the same single entry: opening another chat neither brings the panel back nor asks
        // for a size.
        QCOMPARE(host.calls, QStringList{"resize 1250x900"});
    }

    void failedResizeStillRecordsTheState()
    {
        host.failResize = true;
        // The expected warning has to be registered before the call that logs it, and the test
        // fails if it never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("窗口缩放失败: the window refused the size"));
        layout->updateIsChatSet();
        // The panel counts as open although the host refused the size; the state is not rolled
        // back.
        QVERIFY(layout->isChatSet());
        QVERIFY(host.sizes.isEmpty());
    }

    void badges()
    {
        QSignalSpy contacts(home.get(), &HomePageModel::contactsBadgeChanged);
        int checks = 0;
        // The model does not count anything itself: it emits a request, and whoever is connected
        // supplies the numbers. The slot runs inside fetchBadgeCounts(), so the results can be
        // checked without waiting.
        connect(home.get(), &HomePageModel::badgeCountsRequested, this, [&] {
            ++checks;
            home->updateContactsBadge(0);
            home->updateContactsBadge(0);
        });
        home->fetchBadgeCounts();
        QCOMPARE(checks, 1);
        // Setting 0 twice gives two signals, so an unchanged value is not filtered out.
        QCOMPARE(contacts.count(), 2); // every update is announced
        home->updateMessageBadge(1000);
        // The model keeps the full number, with no cap at 99 or 999.
        QCOMPARE(home->messageBadge(), 1000);
    }
};

QTEST_GUILESS_MAIN(MainWindowModelsTest)
#include "tst_mainwindowmodels.moc"
