// The main window loaded offscreen with the real models over the loopback backend: what the
// list and content panes show for each menu state, the badges, the messages button while the
// notice conversation is open, the window buttons (recorded by a window host that keeps
// requests) and the settings pop-up and moments panel; and that every QML file of the window
// compiles, the ones built only when first shown included.
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "RecordingCallingKit.h"
#include "RecordingWindowHost.h"
#include "TestBackend.h"

#include "Await.h"
#include "TestApp.h"
#include "account/UserInfoModel.h"
#include "calls/CallingModel.h"
#include "chat/ChatPageModel.h"
#include "core/LoadingOverlayState.h"
#include "core/ModelRegistry.h"
#include "core/Navigator.h"
#include "core/ToastService.h"
#include "core/WindowUtils.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "mainwindow/HomePageModel.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "net/ApiService.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"
#include "store/local/LocalStoreManager.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "QmlModules.h"

using namespace quorix;

class MainWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<S> zh;
    std::unique_ptr<test::TestBackend> backend;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<AppModels> app;
    ModelRegistry *registry = nullptr;
    std::unique_ptr<QQmlApplicationEngine> engine;
    test::RecordingWindowHost host;
    QQuickWindow *window = nullptr;
    MainLayoutPageModel *layout = nullptr;
    HomePageModel *home = nullptr;
    test::RecordingCallingKit *kit = nullptr; // owned by the calling model

    QQuickItem *item(const QString &name) { return test::findVisibleItem(window, name); }

    void clickAt(QPointF scenePoint) { QTest::mouseClick(window, Qt::LeftButton, {}, scenePoint.toPoint()); }

    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        test::clickItem(window, target);
    }

private slots:
    void initTestCase()
    {
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->setAppLookup(zh.get());
    }

    void init()
    {
        test::failOnQmlWarnings();
        backend = std::make_unique<test::TestBackend>();
        QVERIFY(backend->start());
        dir = std::make_unique<QTemporaryDir>();
        kit = new test::RecordingCallingKit;
        app = test::makeTestApp(backend->baseUrl(), backend->wsUrl(), dir->path(), kit);
        registry = &app->registry();
        test::await(app->storage()->setItem(StorageService::UserIdKey, QStringLiteral("7")));
        host = {};
        registry->get<WindowUtils>()->setHost(&host);
        layout = registry->get<MainLayoutPageModel>();
        home = registry->get<HomePageModel>();
        registry->get<Navigator>()->push(QStringLiteral("/"));

        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->load(QUrl(QStringLiteral("qrc:/Quorix/MainWindow/qml/AppWindow.qml")));
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        window->resize(1250, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(item("mainLayoutPage"));
    }

    void cleanup()
    {
        engine.reset();
        app.reset();
        dir.reset();
        backend.reset();
    }

    void panesFollowTheMenu_data()
    {
        QTest::addColumn<QString>("menuKey");
        QTest::addColumn<QString>("chatTitle");
        QTest::addColumn<bool>("searchFriends");
        QTest::addColumn<QString>("listPane");
        QTest::addColumn<QString>("contentPane"); // "" for an empty content pane
        QTest::newRow("msg, no chat") << "msg"
                                      << "" << true << "conversationListPane"
                                      << "";
        QTest::newRow("msg, chat open") << "msg"
                                        << "Team【3】" << false << "conversationListPane"
                                        << "chatPane";
        QTest::newRow("notice") << "notice"
                                << "公告通知" << false << "conversationListPane"
                                << "noticeListPane";
        QTest::newRow("contacts, profile") << "contacts"
                                           << "Team【3】" << true << "contactsListPane"
                                           << "friendProfilePane";
        QTest::newRow("contacts, nothing") << "contacts"
                                           << "" << false << "contactsListPane"
                                           << "";
    }

    void panesFollowTheMenu()
    {
        QFETCH(QString, menuKey);
        QFETCH(QString, chatTitle);
        QFETCH(bool, searchFriends);
        QFETCH(QString, listPane);
        QFETCH(QString, contentPane);
        layout->updateMenuKey(menuKey);
        layout->updateChatTitle(chatTitle);
        layout->updateSearchFriends(searchFriends);
        QTRY_VERIFY(item(listPane));
        const QStringList panes{"chatPane", "friendProfilePane", "noticeListPane"};
        for (const QString &pane : panes)
            QTRY_COMPARE(item(pane) != nullptr, pane == contentPane);
        QCOMPARE(registry->get<Navigator>()->currentRoute(), QStringLiteral("/"));
    }

    void menuButtons()
    {
        click("contactsButton");
        QCOMPARE(layout->menuKey(), QStringLiteral("contacts"));
        click("messagesButton");
        QCOMPARE(layout->menuKey(), QStringLiteral("msg"));
        // With the system-notice conversation open the messages button keeps the notice list.
        registry->get<chat::ChatPageModel>()->changeChatGroupId();
        click("contactsButton");
        click("messagesButton");
        QCOMPARE(layout->menuKey(), QStringLiteral("notice"));
        QTRY_VERIFY(item("noticeListPane"));
    }

    void badges_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown"); // "" when no badge is drawn
        QTest::newRow("0") << 0 << "";
        QTest::newRow("-1") << -1 << "";
        QTest::newRow("1") << 1 << "1";
        QTest::newRow("120") << 120 << "120";
        QTest::newRow("1000") << 1000 << "1000";
    }

    void badges()
    {
        QFETCH(int, count);
        QFETCH(QString, shown);
        home->updateMessageBadge(count);
        home->updateContactsBadge(count);
        for (const QString &badge : {QStringLiteral("messagesButtonBadge"), QStringLiteral("contactsButtonBadge")}) {
            QQuickItem *b = item(badge);
            QCOMPARE(b != nullptr, !shown.isEmpty());
            if (b) {
                QCOMPARE(item(badge + "Text")->property("text").toString(), shown);
                QVERIFY(b->width() >= 18 && b->height() >= 18);
                QVERIFY(item(badge + "Text")->width() <= b->width());
            }
        }
    }

    // A menu badge, however many digits it shows, leaves the icon it sits on readable: it may
    // cover a corner, never a large part (compared against the icon drawn without a badge).
    void badgesLeaveTheIconsReadable_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("1") << 1;
        QTest::newRow("42") << 42;
        QTest::newRow("120") << 120;
        QTest::newRow("1000") << 1000;
    }

    void badgesLeaveTheIconsReadable()
    {
        QFETCH(int, count);
        const auto icons = [&] {
            const QImage shot = window->grabWindow();
            QList<QImage> out;
            for (const QString &name : {QStringLiteral("messagesButton"), QStringLiteral("contactsButton")}) {
                QQuickItem *button = item(name);
                const QPointF at = button->mapToScene(QPointF(0, 0));
                out.append(
                    shot.copy(QRectF(at * shot.devicePixelRatio(), button->size() * shot.devicePixelRatio()).toRect()));
            }
            return out;
        };
        const QList<QImage> bare = icons();
        home->updateMessageBadge(count);
        home->updateContactsBadge(count);
        QTRY_VERIFY(item("messagesButtonBadge") && item("contactsButtonBadge"));
        const QList<QImage> badged = icons();
        for (int i = 0; i < bare.size(); ++i) {
            int changed = 0;
            for (int y = 0; y < bare[i].height(); ++y)
                for (int x = 0; x < bare[i].width(); ++x)
                    changed += bare[i].pixel(x, y) != badged[i].pixel(x, y);
            const double share = double(changed) / (bare[i].width() * bare[i].height());
            QVERIFY2(share < 0.12, qPrintable(QStringLiteral("%1% of the icon covered").arg(share * 100, 0, 'f', 1)));
        }
    }

    void windowButtons()
    {
        QVERIFY(item("maximizeButton"));
        QVERIFY(!item("restoreButton"));
        click("maximizeButton");
        QVERIFY(home->isWindowMaximized());
        QTRY_VERIFY(item("restoreButton"));
        QVERIFY(!item("maximizeButton"));
        click("restoreButton");
        QVERIFY(!home->isWindowMaximized());
        click("minimizeButton");
        click("closeButton");
        QCOMPARE(host.calls, (QStringList{"maximize", "resize 1250x900", "minimize", "close"}));

        // The sign-in screen has minimise and close only, whatever the flag says.
        home->updateIsWindowMaximized(true);
        registry->get<Navigator>()->push(QStringLiteral("/login"));
        QTRY_VERIFY(item("loginButton"));
        QVERIFY(item("minimizeButton") && item("closeButton"));
        QVERIFY(!item("maximizeButton") && !item("restoreButton"));
    }

    // A press on the window's border resizes it from that edge or corner, through the window
    // system; inside the border a press is the page's, and a maximised window has no border.
    void resizeGrips_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("edges"); // 0: no resize
        QTest::newRow("top") << QPoint(600, 1) << int(Qt::TopEdge);
        QTest::newRow("bottom") << QPoint(600, 898) << int(Qt::BottomEdge);
        QTest::newRow("left, beside the menu column") << QPoint(1, 450) << int(Qt::LeftEdge);
        QTest::newRow("right") << QPoint(1248, 450) << int(Qt::RightEdge);
        QTest::newRow("top left") << QPoint(3, 3) << int(Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("top right, over the close button") << QPoint(1246, 2) << int(Qt::TopEdge | Qt::RightEdge);
        QTest::newRow("bottom left") << QPoint(2, 897) << int(Qt::BottomEdge | Qt::LeftEdge);
        QTest::newRow("bottom right") << QPoint(1247, 897) << int(Qt::BottomEdge | Qt::RightEdge);
        QTest::newRow("inside: a drag") << QPoint(800, 450) << 0;
    }

    void resizeGrips()
    {
        QFETCH(QPoint, at);
        QFETCH(int, edges);
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        QCOMPARE(host.calls,
                 QStringList{edges ? QStringLiteral("resize edges %1").arg(edges) : QStringLiteral("drag")});

        host.calls.clear();
        window->showMaximized();
        // The window system tells the new state a moment later; the grips go with it.
        QTRY_VERIFY(!item("resizeGrips"));
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(1, 1));
        QVERIFY(!host.calls.join(' ').contains("resize edges"));
    }

    void dragOnAnEmptyPartMovesTheWindow()
    {
        // The empty content pane (no chat open) belongs to the page frame.
        clickAt(QPointF(800, 450));
        QCOMPARE(host.calls, QStringList{"drag"});
        // A press on a button is the button's.
        host.calls.clear();
        click("contactsButton");
        QVERIFY(host.calls.isEmpty());
    }

    void settingsPopup()
    {
        click("settingsButton");
        QTRY_VERIFY(item("settingsCard"));
        QQuickItem *gear = item("settingsButton");
        QQuickItem *card = item("settingsCard");
        QCOMPARE(card->mapToScene(QPointF(0, 0)) - gear->mapToScene(QPointF(0, 0)), QPointF(30, -120));
        QCOMPARE(card->width(), 150.0);
        for (const char *row : {"settingsRow_personalInfo", "settingsRow_accountAndSecurity", "settingsRow_localSet"})
            QVERIFY2(item(row), row);

        // A click outside the card closes it and opens nothing.
        clickAt(QPointF(900, 450));
        QTRY_VERIFY(!item("settingsCard"));
        QVERIFY(!item("panelDialogFrame") && !item("momentsPanelFrame"));
        QCOMPARE(layout->menuKey(), QStringLiteral("msg"));

        // A row closes the pop-up too; every gear click builds a new one.
        click("settingsButton");
        QTRY_VERIFY(item("settingsRow_localSet"));
        click("settingsRow_localSet");
        QTRY_VERIFY(!item("settingsCard"));
    }

    // A way out without the tray: Ctrl+Q, and the last row of the settings pop-up; both ask
    // first.
    void quitFromTheWindow()
    {
        QSignalSpy quit(engine.get(), &QQmlEngine::quit);
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(item("confirmOk"));
        QCOMPARE(quit.size(), 0);
        click("confirmOk");
        QTRY_COMPARE(quit.size(), 1);
        QTRY_VERIFY(!item("confirmOk"));
        click("settingsButton");
        QTRY_VERIFY(item("settingsRow_quit"));
        click("settingsRow_quit");
        QTRY_VERIFY(item("confirmOk"));
        QCOMPARE(quit.size(), 1);
        click("confirmOk");
        QTRY_COMPARE(quit.size(), 2);
    }

    void momentsPanel()
    {
        click("momentsButton");
        QTRY_VERIFY(item("momentsPanelFrame"));
        QCOMPARE(item("momentsPanelFrame")->width(), 500.0);
        // Asked 900 high in a 900-high window: it keeps a margin instead of running off.
        QCOMPARE(item("momentsPanelFrame")->height(), 880.0);
        QTRY_VERIFY(item("momentsRefreshButton"));
        click("momentsCloseButton");
        QTRY_VERIFY(!item("momentsPanelFrame"));
        QCOMPARE(layout->menuKey(), QStringLiteral("msg"));
    }

    // A panel dialog is modal: a click outside closes it and reaches nothing behind. The
    // loading overlay and the toast are drawn above it, and the overlay blocks its buttons.
    void panelDialogIsModal()
    {
        click("momentsButton");
        QTRY_VERIFY(item("momentsPanelFrame"));
        QQuickItem *contacts = item("contactsButton");
        QVERIFY(contacts);
        clickAt(contacts->mapToScene(QPointF(contacts->width() / 2, contacts->height() / 2)));
        QTRY_VERIFY(!item("momentsPanelFrame"));
        QCOMPARE(layout->menuKey(), QStringLiteral("msg"));

        click("momentsButton");
        QTRY_VERIFY(item("momentsCloseButton"));
        app->overlay()->show(QStringLiteral("..."));
        app->toast()->showToast(QStringLiteral("notice"));
        QTRY_VERIFY(item("loadingOverlay") && item("toast"));
        QQuickItem *popupItem = item("momentsPanelFrame")->parentItem();
        for (const char *name : {"loadingOverlay", "toast"}) {
            QQuickItem *above = item(name);
            QCOMPARE(above->parentItem(), popupItem->parentItem());
            QVERIFY2(above->z() > popupItem->z(), name);
        }
        click("momentsCloseButton");
        QTest::qWait(50);
        QVERIFY(item("momentsPanelFrame"));
        app->overlay()->hide();
        click("momentsCloseButton");
        QTRY_VERIFY(!item("momentsPanelFrame"));
    }

    // Dialogs, viewers and panels opened in a session close with it: nothing of the previous
    // user stays over the sign-in screen.
    void dialogsCloseWithTheSession()
    {
        UserInfoJson me;
        me.id = 7;
        me.userName = QStringLiteral("alice");
        app->userInfo()->setUser(me);
        click("momentsButton");
        QTRY_VERIFY(item("momentsPanelFrame"));
        QQmlExpression confirm(qmlContext(window), window,
                               QStringLiteral("Dialogs.showConfirmDialog(\"确定删除？\", function() {})"));
        confirm.evaluate();
        QVERIFY2(!confirm.hasError(), qPrintable(confirm.error().toString()));
        QTRY_VERIFY(item("confirmTitle"));

        app->endSession();
        QTRY_VERIFY(item("loginButton"));
        QTRY_VERIFY(!item("confirmTitle"));
        QVERIFY(!item("momentsPanelFrame"));
        // The next session's dialogs open as before.
        confirm.evaluate();
        QTRY_VERIFY(item("confirmTitle"));
    }

    void expiredSessionSignsOutOfTheCallingKit()
    {
        // The next sign-in may be another user's; the kit must not stay signed in as this one.
        emit registry->get<ApiService>()->sessionExpired();
        QCOMPARE(kit->logouts, 1);
        QVERIFY(!registry->get<CallingModel>()->isLogin());
    }

    void emptyConversationListShowsThePlaceholder()
    {
        // Nothing cached, nothing loading: the list says so.
        QTRY_VERIFY(item("noDataView"));
        QVERIFY(
            item("conversationListPane")->mapRectFromItem(item("noDataView"), item("noDataView")->boundingRect()).top()
            > 0);
    }

    void everyQmlFileCompiles()
    {
        // Dialogs, pop-ups and the image viewer are built on demand: a mistake in one of them
        // would show only when the user first opens it.
        QDirIterator it(QStringLiteral(":/Quorix"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc") + path));
            QVERIFY2(component.isReady(), qPrintable(path + ": " + component.errorString()));
            ++files;
        }
        QVERIFY(files > 30);
    }

    void avatarWithoutPictureIsATile()
    {
        QQuickItem *avatar = item("menuAvatar");
        QVERIFY(avatar);
        QCOMPARE(avatar->property("source").toString(), QString());
        QVERIFY(test::findVisibleItem(avatar, QStringLiteral("avatarTile")));
        QCOMPARE(avatar->width(), 45.0);
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
