// The moments page loaded offscreen over the real moments models (loopback backend, cache in a
// temporary folder, user 7): entries with 0, 1, 4 and 9 pictures decoded at the size shown,
// with the error mark; likes lines, long comments and answers; the delete button only on own
// moments; the heart, the comment dialog and the delete confirmation sending their requests;
// the picture viewer's arrows at both ends; one load-more after movements at the end; Tab
// from one entry to the next.
#include "MomentsFixture.h"

#include "HostileText.h"
#include "QmlWarnings.h"
#include "QuickItems.h"

#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "i18n/S.h"

#include <QBuffer>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include "QmlModules.h"

using namespace quorix;
using namespace quorix::test;

// Helpers that verify end the test function too when they fail.
#define SHOW_MOMENTS(...)                                                                                              \
    do {                                                                                                               \
        show(__VA_ARGS__);                                                                                             \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

namespace {

// The moments page as the moments panel holds it (480 wide, under the panel's buttons).
const QByteArray Harness = R"(
import QtQuick
import QtQuick.Controls
import Quorix.Moments
import Quorix.Ui
ApplicationWindow {
    width: 1250
    height: 900
    Item { objectName: "before"; width: 1; height: 1 }
    MomentsPage { x: 385; y: 40; width: 480; height: 820 }
    Component.onCompleted: Dialogs.host = contentItem
}
)";

// Encodes a plain 64x64 picture as a real PNG in memory, so that an image element can decode it
// and reach its ready status; arbitrary bytes would end in the error mark instead.
QByteArray pngBytes()
{
    QImage png(64, 64, QImage::Format_RGB32);
    png.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class MomentScreensTest : public QObject
{
    Q_OBJECT

private:
    // Owned here because LocalizationHelper is given only the raw pointer; it has to outlive every
    // page that looks up a text.
    std::unique_ptr<S> zh;
    std::unique_ptr<MomentsFixture> fx;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Not owned. showHarness fills it in, and cleanup clears it with the engine, so null means
    // that no page is up.
    QQuickWindow *window = nullptr;

    // Returns null when nothing visible has the name, which the tests use to check absence. Pass
    // within for names that repeat in each entry, such as momentLikeButton; a search of the whole
    // window could find another entry's.
    QQuickItem *item(const QString &name, QQuickItem *within = nullptr)
    {
        return within ? findVisibleItem(within, name) : findVisibleItem(window, name);
    }
    // Looks the entry up afresh on each call, so it turns null once the moment has left the list;
    // do not keep the pointer across a deletion.
    QQuickItem *entry(qint64 id) { return item("momentEntry_" + fx->key(id)); }
    // A null target records a failure and sends no click, but QVERIFY returns only from this
    // helper: the calling test runs on.
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        clickItem(window, target);
    }
    // Registers a picture reply for each URL except missing, whose URL still goes into the list so
    // that the page asks for it and fails. For example, count 4 with "/pictures/2.png" missing
    // gives four URLs, of which 0, 1 and 3 are served.
    QStringList pictureUrls(int count, const QString &missing = QString())
    {
        QStringList urls;
        for (int i = 0; i < count; ++i) {
            const QString path = "/pictures/" + QString::number(i) + ".png";
            if (path != missing)
                fx->backend.on(path, TestBackend::Reply{200, pngBytes(), "image/png"});
            urls.append(fx->backend.baseUrl().toString() + path);
        }
        return urls;
    }
    // Shows the page with these moments as the server's first page.
    void show(const QJsonArray &moments)
    {
        // The reply has to be in place before the harness loads, since loading the page is what
        // brings the first feed request.
        fx->backend.onJson(FeedPath, pageReply(moments));
        showHarness(engine, Harness, QUrl(QStringLiteral("qrc:/momentscreens/Harness.qml")), &window);
        // Without a window there is nothing to search, so the waits below are skipped;
        // SHOW_MOMENTS then ends the test if a failure was recorded.
        if (!window)
            return;
        // An idle feed matters to the tests that go on to replace the feed reply or count its
        // requests.
        QTRY_VERIFY(!fx->feed.loading());
        QTRY_VERIFY(item("momentsList"));
    }
    // Scrolls the list so that the entry of id is on screen.
    void reveal(qint64 id)
    {
        const int index = fx->feed.moments()->indexOf(fx->key(id));
        QMetaObject::invokeMethod(item("momentsList"), "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 1));
        QTRY_VERIFY(entry(id));
    }

private slots:
    void initTestCase()
    {
        // Expected texts are compared in Chinese, for example the 回复 between the two names of an
        // answer, so the language is fixed once for all tests.
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->setAppLookup(zh.get());
    }

    void init()
    {
        test::failOnQmlWarnings();
        fx = std::make_unique<MomentsFixture>();
    }

    void cleanup()
    {
        // The engine goes before the fixture: its items are bound to the fixture's models and must
        // not outlive them. The window goes with the engine, so the pointer is cleared too.
        engine.reset();
        window = nullptr;
        fx.reset();
    }

    void pictureGrid_data()
    {
        QTest::addColumn<int>("pictures");
        // Rows of 50 pixels with 8 between them, three pictures to a row: four pictures make two
        // rows, 2 * 50 + 8 = 108, and nine make three, 3 * 50 + 2 * 8 = 166.
        QTest::addColumn<qreal>("gridHeight");
        QTest::newRow("none: an empty grid") << 0 << 0.0;
        QTest::newRow("one") << 1 << 50.0;
        QTest::newRow("four: two rows") << 4 << 108.0;
        QTest::newRow("nine: three rows") << 9 << 166.0;
    }

    void pictureGrid()
    {
        QFETCH(int, pictures);
        QFETCH(qreal, gridHeight);
        // Only the rows with four and nine pictures have an index 2, so only they meet the failing
        // download.
        const QStringList urls = pictureUrls(pictures, "/pictures/2.png");
        SHOW_MOMENTS({momentJson(5, 9, 5, {}, {}, false, urls)});
        QTRY_VERIFY(entry(5));
        QQuickItem *grid = item("momentPictureGrid", entry(5));
        QVERIFY(grid);
        QCOMPARE(grid->height(), gridHeight);
        for (int i = 0; i < pictures; ++i) {
            QQuickItem *cell = item("momentPicture_" + QString::number(i), grid);
            QVERIFY(cell);
            QCOMPARE(cell->width(), 50.0);
            // The column step is the 50-pixel cell plus the gap of 8: picture 4 is in column 4 % 3
            // = 1, at x 58.
            QCOMPARE(cell->x(), (i % 3) * 58.0);
            QQuickItem *picture = item("networkImagePicture", cell);
            // Decoded at the size shown (twice, for sharp pictures on dense screens).
            QCOMPARE(picture->property("sourceSize").toSize(), QSize(100, 100));
            // Index 2 is the picture the backend was given no reply for; its neighbours must still
            // load.
            if (i == 2)
                QTRY_VERIFY(item("networkImageError", cell));
            else
                QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
        }
        // One index past the last must not exist, so the grid has no spare cells.
        QVERIFY(!item("momentPicture_" + QString::number(pictures), grid));
    }

    void likesCommentsAndAnswers()
    {
        // Seventy wide characters with a single space, so that the text needs more than one line
        // and has to break inside a run without spaces.
        const QString longText = QString(30, QChar(u'长')) + " " + QString(40, QChar(u'评'));
        SHOW_MOMENTS(QJsonArray({momentJson(6, 9, 6, {like(12, "carol"), like(13, QString(30, 'd'))},
                                            {commentJson(1, 6, 12, "carol", longText),
                                             commentJson(2, 6, 7, "alice", "谢谢 <b>", 12, "carol"),
                                             commentJson(3, 6, 13, "dave", "plain", 12, "")}),
                                 momentJson(5, Me, 5)}));
        QTRY_VERIFY(entry(6) && entry(5));
        // Likes: a name each, long ones cut at 100 pixels.
        QQuickItem *likes = item("momentLikesLine", entry(6));
        QVERIFY(likes);
        QVERIFY(!item("momentLikesLine", entry(5)));
        QVERIFY(!item("momentComments", entry(5)));
        int names = 0;
        // The names sit one level down, in the line's first child, possibly beside other items,
        // hence the filter by object name. Both likers must be counted: the short "carol" and the
        // one of 30 letters that has to be cut.
        for (QQuickItem *child : likes->childItems().first()->childItems())
            if (child->objectName() == QLatin1String("momentLiker")) {
                ++names;
                QVERIFY(child->width() <= 104);
            }
        QCOMPARE(names, 2);

        QQuickItem *comments = item("momentComments", entry(6));
        QVERIFY(comments);
        auto line = [&](int i) { return item("momentComment_" + QString::number(i), comments); };
        auto spoken = [&](int i) {
            // Accessible.name is an attached property, which QObject::property() cannot read;
            // QQmlProperty resolves it, using the item's QML context to find the Accessible type.
            return QQmlProperty::read(line(i), "Accessible.name", qmlContext(line(i))).toString();
        };
        QCOMPARE(spoken(0), "carol : " + longText);
        QCOMPARE(spoken(1), QStringLiteral("alice 回复 carol : 谢谢 <b>"));
        // A reply id without a name is a plain comment.
        QCOMPARE(spoken(2), QStringLiteral("dave : plain"));
        // The long comment wraps inside the entry; the markup typed stays text.
        QQuickItem *text0 = item("momentCommentText", line(0));
        // The one-word comment "plain" serves as the height of one line, so the long one must take
        // about two lines or more; the 1 subtracted allows for rounding. With a line of 20 pixels
        // the limit is 39.
        QVERIFY(text0->height() > 2 * item("momentCommentText", line(2))->height() - 1);
        QVERIFY(text0->width() <= comments->width());
        // The text element holds the escaped form, while the accessible name checked above keeps
        // the characters as typed.
        QVERIFY(item("momentCommentText", line(1))->property("text").toString().contains("&lt;b&gt;"));

        // The delete button only on the user's own moment.
        QVERIFY(!item("momentDeleteButton", entry(6)));
        QVERIFY(item("momentDeleteButton", entry(5)));
    }

    // A friend's name, moment, likes and comments carrying markup are drawn as typed: nothing
    // in them is fetched, linked or styled.
    void hostileFriend_data() { hostileRows(); }

    void hostileFriend()
    {
        QFETCH(QString, hostile);
        const HostileText h = hostileText(fx->backend.baseUrl(), hostile.toLatin1().constData());
        serveTrap(fx->backend);
        QJsonObject moment =
            momentJson(6, 9, 6, {like(12, h.text), like(13, "dave")},
                       {commentJson(1, 6, 12, h.text, h.text), commentJson(2, 6, 13, "dave", "ok", 12, h.text)});
        moment.insert("userName", h.text);
        moment.insert("content", h.text);
        SHOW_MOMENTS(QJsonArray{moment});
        QTRY_VERIFY(entry(6));
        verifyNothingFetched(*engine, window, fx->backend);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(item("momentUserName", entry(6))->property("text").toString(), h.text);
        QCOMPARE(item("momentContent", entry(6))->property("text").toString(), h.text);
        QQuickItem *comments = item("momentComments", entry(6));
        auto spoken = [&](int i) {
            QQuickItem *line = item("momentComment_" + QString::number(i), comments);
            return QQmlProperty::read(line, "Accessible.name", qmlContext(line)).toString();
        };
        QCOMPARE(spoken(0), h.text + " : " + h.text);
        QCOMPARE(spoken(1), "dave 回复 " + h.text + " : ok");
        // The comment line is styled, its name part of it: screen readers get the plain text.
        QQuickItem *line0 = item("momentCommentText", item("momentComment_0", comments));
        QCOMPARE(QQmlProperty::read(line0, "Accessible.name", qmlContext(line0)).toString(), h.text + " : " + h.text);
        // Name, text, liker and both comment lines.
        const ShownTexts shown = scanShownTexts(window, {h});
        QVERIFY2(shown.faults.isEmpty(), qPrintable(shown.faults.join('\n')));
        QVERIFY(shown.shown >= 5);
    }

    void actionsSendTheirRequests()
    {
        SHOW_MOMENTS(
            QJsonArray({momentJson(6, 9, 6, {}, {commentJson(1, 6, 12, "carol", "hi")}), momentJson(5, Me, 5)}));
        QTRY_VERIFY(entry(6));
        fx->backend.onJson(
            LikePath, ChatFixture::ok(
                          QJsonObject{{"circleId", 6}, {"isPraise", true}, {"praise", jsonText({like(7, "alice")})}}));
        QQuickItem *heart = item("momentLikeButton", entry(6));
        const QPointF heartAt = heart->mapToScene(QPointF(0, 0));
        click(heart);
        QTRY_VERIFY(item("momentLikesLine", entry(6)));
        QCOMPARE(fx->backend.requests(LikePath).first().json().value("isPraise").toBool(), true);
        // The likes line appears below the buttons: a second click lands on the heart again.
        QCOMPARE(heart->mapToScene(QPointF(0, 0)), heartAt);

        // Answering carol's comment: blank text cannot be confirmed; typed text is sent.
        fx->backend.onJson(CommentPath, ChatFixture::ok(QJsonObject{}));
        click(item("momentComment_0", entry(6)));
        QTRY_VERIFY(item("momentCommentDialog") || item("momentCommentInput"));
        // The dialog says whom the answer goes to.
        QCOMPARE(item("momentCommentTitle")->property("text").toString(), QStringLiteral("回复 carol"));
        QQuickItem *ok = item("momentCommentOk");
        QVERIFY(ok);
        QVERIFY(!ok->isEnabled());
        // Tab leaves the field for the buttons (a comment has no tab characters) and comes back.
        QTRY_VERIFY(item("momentCommentInput")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item("momentCommentCancel")->hasActiveFocus());
        QCOMPARE(fx->actions.content(), QString());
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(item("momentCommentInput")->hasActiveFocus());
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(fx->actions.content(), QStringLiteral("   "));
        QVERIFY(!ok->isEnabled());
        QTest::keyClick(window, Qt::Key_O);
        QTest::keyClick(window, Qt::Key_K);
        QTRY_COMPARE(fx->actions.content(), QStringLiteral("   ok"));
        QTRY_VERIFY(ok->isEnabled());
        click(ok);
        QTRY_COMPARE(fx->backend.count(CommentPath), 1);
        QCOMPARE(fx->backend.requests(CommentPath).first().json().value("replyUserId").toInt(), 12);
        QTRY_VERIFY(!item("momentCommentInput"));

        // Deleting asks first; cancelling sends nothing.
        fx->backend.onJson(DeletePath, ChatFixture::ok(QJsonValue()));
        click(item("momentDeleteButton", entry(5)));
        QTRY_VERIFY(item("confirmCancel"));
        click(item("confirmCancel"));
        QTRY_VERIFY(!item("confirmCancel"));
        QCOMPARE(fx->backend.count(DeletePath), 0);
        click(item("momentDeleteButton", entry(5)));
        QTRY_VERIFY(item("confirmOk"));
        click(item("confirmOk"));
        QTRY_VERIFY(!entry(5));
        QCOMPARE(fx->backend.requests(DeletePath).first().json().value("circleId").toInt(), 5);
    }

    // Closing a dialog opened from an entry in the middle of the list leaves the list where it
    // was, and the keyboard focus on the control that opened it.
    void closingADialogKeepsTheListStill_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("clicked") << false;
        QTest::newRow("from the keyboard") << true;
    }

    void closingADialogKeepsTheListStill()
    {
        QFETCH(bool, byKeyboard);
        QJsonArray moments;
        for (int id = 13; id >= 1; --id)
            moments.append(momentJson(id, 9, id));
        SHOW_MOMENTS(moments);
        reveal(7);
        QQuickItem *list = item("momentsList");
        QQuickItem *button = item("momentCommentButton", entry(7));
        QVERIFY(button);
        if (byKeyboard)
            button->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!list->property("moving").toBool());
        const qreal contentY = list->property("contentY").toReal();
        QVERIFY(contentY > 0);
        if (byKeyboard)
            QTest::keyClick(window, Qt::Key_Return);
        else
            click(button);
        QTRY_VERIFY(item("momentCommentInput"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!item("momentCommentInput"));
        QCOMPARE(list->property("contentY").toReal(), contentY);
        if (byKeyboard)
            QTRY_COMPARE(window->activeFocusItem(), button);
    }

    // The answer goes to the comment that was clicked, though the feed was refreshed while the
    // dialog was open and another comment now stands in its place.
    void answerGoesToTheClickedCommentAfterARefresh()
    {
        SHOW_MOMENTS(QJsonArray({momentJson(6, 9, 6, {}, {commentJson(1, 6, 12, "carol", "hi")})}));
        QTRY_VERIFY(entry(6));
        fx->backend.onJson(CommentPath, ChatFixture::ok(QJsonObject{}));
        click(item("momentComment_0", entry(6)));
        QTRY_VERIFY(item("momentCommentInput"));
        fx->backend.onJson(
            FeedPath,
            pageReply({momentJson(6, 9, 6, {},
                                  {commentJson(3, 6, 13, "dave", "first"), commentJson(1, 6, 12, "carol", "hi")})}));
        fx->feed.initMomentList();
        QTRY_COMPARE(fx->feed.moment(fx->key(6))->comment.size(), 2);
        QTest::keyClick(window, Qt::Key_O);
        QTest::keyClick(window, Qt::Key_K);
        QTRY_COMPARE(fx->actions.content(), QStringLiteral("ok"));
        QTRY_VERIFY(item("momentCommentOk")->isEnabled());
        click(item("momentCommentOk"));
        QTRY_COMPARE(fx->backend.count(CommentPath), 1);
        QCOMPARE(fx->backend.requests(CommentPath).first().json().value("replyUserId").toInt(), 12);
        QCOMPARE(fx->backend.requests(CommentPath).first().json().value("replyUserName").toString(),
                 QStringLiteral("carol"));
    }

    void pictureViewerArrows()
    {
        SHOW_MOMENTS({momentJson(5, 9, 5, {}, {}, false, pictureUrls(3))});
        QTRY_VERIFY(entry(5));
        click(item("momentPicture_2", entry(5)));
        QTRY_VERIFY(item("momentImageViewerContent"));
        // Finds the viewer by its pictures property. The climb follows QObject parents, which can
        // also lead to owners that are not visual items.
        QObject *viewer = item("momentImageViewerContent")->parentItem();
        while (viewer && !viewer->property("pictures").isValid())
            viewer = viewer->parent();
        QVERIFY(viewer);
        QCOMPARE(viewer->property("index").toInt(), 2);
        click(item("momentImageViewerNext")); // the last one: nothing
        QCOMPARE(viewer->property("index").toInt(), 2);
        QCOMPARE(item("momentImageViewerPages")->property("currentIndex").toInt(), 2);
        // One click more than needed: the index goes 2, 1, 0 and the third click must leave it at
        // 0.
        for (int i = 0; i < 3; ++i)
            click(item("momentImageViewerPrevious"));
        QTRY_COMPARE(viewer->property("index").toInt(), 0);
        QTRY_COMPARE(item("momentImageViewerPages")->property("currentIndex").toInt(), 0);
        // The moment goes meanwhile: the viewer keeps its pictures.
        fx->feed.deleteMomentsItem(fx->key(5));
        // Moving from 0 to 1 still works only if the viewer does not depend on the moment just
        // removed from the feed.
        click(item("momentImageViewerNext"));
        QTRY_COMPARE(viewer->property("index").toInt(), 1);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!item("momentImageViewerContent"));
    }

    // Movements at the end of the list ask for more once, 500 ms after the last one.
    void loadMoreOnceAfterTheLastMovement()
    {
        SHOW_MOMENTS(MomentsFixture::serverPage(100, 10, 59));
        QQuickItem *list = item("momentsList");
        // The first page has already been asked for, so later counts are compared with this number
        // rather than with zero.
        const int asked = fx->backend.count(FeedPath);
        fx->backend.onJson(FeedPath, pageReply({}));
        // The six rounds take about 1200 ms, well over the 500 ms delay, but no pause between
        // movements exceeds about 100 ms. A timer that did not restart at each movement would fire
        // during the loop and break the count below.
        for (int i = 0; i < 6; ++i) {
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            QTest::qWait(100);
            // Moves 30 pixels back from the end, so that the next jump to the end is a movement
            // again.
            list->setProperty("contentY", list->property("contentY").toReal() - 30);
            QTest::qWait(100);
        }
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        // 300 ms after the last movement is still inside the delay, so nothing may have been sent
        // yet.
        QTest::qWait(300);
        QCOMPARE(fx->backend.count(FeedPath), asked);
        QTRY_COMPARE(fx->backend.count(FeedPath), asked + 1);
        QCOMPARE(fx->backend.requests(FeedPath).last().json().value("pageNum").toInt(), 2);
        // Longer than the delay, so a second request from a timer left running would show up here.
        QTest::qWait(700);
        QCOMPARE(fx->backend.count(FeedPath), asked + 1);
    }

    // Tab goes through an entry's controls and on to the next entry's avatar; Shift+Tab from
    // that avatar comes back to the entry's last comment.
    void tabReachesTheNextEntry()
    {
        SHOW_MOMENTS(
            QJsonArray({momentJson(6, 9, 6, {}, {commentJson(1, 6, 12, "carol", "hi")}), momentJson(5, Me, 5)}));
        QTRY_VERIFY(entry(6));
        QQuickItem *first = item("momentAvatar", entry(6));
        first->forceActiveFocus(Qt::TabFocusReason);
        QStringList order;
        for (int i = 0; i < 6; ++i) {
            QQuickItem *focused = window->activeFocusItem();
            QVERIFY(focused);
            QString owner;
            for (QQuickItem *p = focused; p; p = p->parentItem())
                if (p->objectName().startsWith("momentEntry_")) {
                    owner = p->objectName().mid(12);
                    break;
                }
            order.append(owner + ":" + focused->objectName());
            QTest::keyClick(window, Qt::Key_Tab);
        }
        // Back from 5's comment button, past its like button and avatar.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(window->activeFocusItem()->objectName(), QStringLiteral("momentComment_0"));
        // In the order drawn: the buttons, then the comments below them.
        QCOMPARE(order, (QStringList{fx->key(6) + ":momentAvatar", fx->key(6) + ":momentLikeButton",
                                     fx->key(6) + ":momentCommentButton", fx->key(6) + ":momentComment_0",
                                     fx->key(5) + ":momentAvatar", fx->key(5) + ":momentLikeButton"}));
    }
};

// Supplies main() with an application object and runs the private slots. The moc file is included
// after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MomentScreensTest)
#include "tst_momentscreens.moc"
