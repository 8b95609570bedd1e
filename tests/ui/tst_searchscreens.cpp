// The message search screens loaded offscreen over the real models (loopback backend, cache in a
// temporary folder, user 7), driven by the keyboard: the conversation list's search with its
// "聊天记录" section, and the search bar of the open chat; choosing a hit brings an old message
// (pages back) onto the screen.
#include "ChatFixture.h"

#include "ChatPanesHarness.h"
#include "QmlWarnings.h"
#include "QuickItems.h"

#include "chat/MessageSearchModel.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "i18n/S.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "QmlModules.h"

using namespace quorix;
using namespace quorix::test;

namespace {

const QString GroupInfo = QStringLiteral("/corvale/imChatGroup/getChatGroupInfo");
const QString Members = QStringLiteral("/corvale/imChatGroup/getChatGroupMembers");

} // namespace

class SearchScreensTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<S> zh;
    std::unique_ptr<ChatFixture> fx;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    QQuickItem *item(const QString &name) { return findVisibleItem(window, name); }

    void typeKeys(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(window, *c);
    }

    // Team (g1): 80 messages, the one with "needle" the 78th newest; Needle fans (g2): one
    // message without it.
    void fill()
    {
        const qint64 base = fx->clock.nowMs() - 1'000'000;
        fx->store.updateMsg(*fx->row("g1", "Team", base + 200));
        fx->store.updateMsg(*fx->row("g2", "Needle fans", base + 100));
        const store::MessageMerge read{true, QStringLiteral("p"), std::nullopt};
        auto other = fx->message("500", "g2", 9, base);
        other->groupName = QStringLiteral("Needle fans");
        fx->store.updateChatMsg(*other, read);
        for (int i = 0; i < 80; ++i) {
            auto m = fx->message(QString::number(1000 + i), "g1", 9, base + 1000 + i);
            if (i == 2)
                m->content = store::boxValueFromJson(QJsonObject{{"text", "这里有一根 needle"}});
            fx->store.updateChatMsg(*m, read);
        }
        fx->backend.onJson(GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("g1", "Team", 1, 0)));
        fx->backend.onJson(Members, ChatFixture::ok(QJsonArray{}));
    }

    void showWindow()
    {
        showHarness(engine, ChatPanesHarness, QUrl(QStringLiteral("qrc:/searchscreens/Harness.qml")), &window);
        if (!window)
            return;
        QTRY_VERIFY(item("conversationListPane"));
        QTRY_VERIFY(item("conversationRow_g1"));
    }

    // The item is on the window's visible area.
    bool onScreen(QQuickItem *i)
    {
        if (!i)
            return false;
        const QPointF centre = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        QQuickItem *list = item("messageList");
        const QRectF area = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        return area.contains(centre);
    }

private slots:
    void initTestCase()
    {
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->setAppLookup(zh.get());
        LocalizationHelper::instance()->init(zh.get());
    }

    void init()
    {
        test::failOnQmlWarnings();
        fx = std::make_unique<ChatFixture>();
        fill();
    }

    void cleanup()
    {
        engine.reset();
        window = nullptr;
        fx.reset();
    }

    void conversationListSearchByKeyboard()
    {
        showWindow();
        if (QTest::currentTestFailed())
            return;
        // The first search waits for the index, and says so meanwhile.
        fx->msgs.updateSearchText(QStringLiteral("needle"));
        QTRY_VERIFY(item("noSearchHit"));
        QVERIFY(item("noSearchHit")->property("text").toString().startsWith(QStringLiteral("正在建立聊天记录索引")));
        QTRY_VERIFY(item("messageHit_1002_7"));
        fx->msgs.updateSearchText(QString());

        item("conversationSearchField")->forceActiveFocus();
        typeKeys("needle");
        // The conversation whose name matches stays on top; the message hits follow.
        QTRY_VERIFY(item("chatHistoryHeader"));
        QCOMPARE(item("chatHistoryHeader")->property("text").toString(), QStringLiteral("聊天记录"));
        QVERIFY(item("conversationRow_g2"));
        QVERIFY(!item("conversationRow_g1"));
        QTRY_VERIFY(item("messageHit_1002_7"));
        QCOMPARE(item("messageHit_1002_7")->property("conversationName").toString(), QStringLiteral("Team"));
        QCOMPARE(item("messageHit_1002_7")->property("match").toString(), QStringLiteral("needle"));
        QVERIFY(!item("noSearchHit"));

        // Down to the hits, Enter opens the chat at the message, 78 messages back.
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_VERIFY(item("globalHitList")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(item("chatPane"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(item("message_1002_7")), 20000);
        QTRY_VERIFY(item("messageFoundMark"));

        // Up from the first hit goes back to the field; Escape there ends the search.
        item("globalHitList")->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Up);
        QTRY_VERIFY(item("conversationSearchField")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!item("chatHistoryHeader"));
        QCOMPARE(fx->msgs.searchText(), QString());
        QTRY_VERIFY(item("conversationRow_g1"));

        // A text found nowhere says so.
        typeKeys("zzz");
        QTRY_VERIFY(item("noSearchHit"));
    }

    void chatSearchBarByKeyboard()
    {
        showWindow();
        if (QTest::currentTestFailed())
            return;
        clickItem(window, item("conversationRow_g1"));
        QTRY_VERIFY_WITH_TIMEOUT(item("message_1079_7"), 20000);
        QVERIFY(!onScreen(item("message_1002_7")));

        item("chatSearchButton")->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(item("chatSearchBar"));
        QTRY_VERIFY(item("chatSearchField")->hasActiveFocus());
        typeKeys("NEEDLE");
        QTRY_VERIFY(item("messageHit_1002_7"));
        QCOMPARE(fx->app->chatSearch()->count(), 1);
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_VERIFY(item("chatHitList")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!item("chatSearchBar"));
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(item("message_1002_7")), 20000);

        // Ctrl+F opens it too, with the last query; Escape closes the bar.
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(item("chatSearchField"));
        QTRY_VERIFY(item("chatSearchField")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!item("chatSearchBar"));
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    SearchScreensTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_searchscreens.moc"
