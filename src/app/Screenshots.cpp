/*
 * Takes a fixed tour through the running program's screens and writes a PNG of each into one
 * folder. The tour is a coroutine on the GUI event loop: each stage navigates, opens a
 * conversation or clicks an item found by its object name, sleeps while the scene settles, then
 * grabs the window. The stages behind the sign-in run only when the plan carries an account, and a
 * stage whose conversation or item is not found is skipped. The program quits at the end of the
 * tour.
 */
#include "app/Screenshots.h"

#include "account/LoginPageModel.h"
#include "chat/ChatPageModel.h"
#include "chat/ConversationListModel.h"
#include "chat/MsgPageModel.h"
#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "core/Navigator.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

#include <chrono>
#include <cstdio>

// QtGui's entry for input from the window system (what QtTest's mouse functions call): the click
// then takes the same road through the window as a real one, grabs and popups included.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace quorix {

namespace {

using namespace std::chrono_literals;

// Searches depth first and returns the first match; root itself is not tested.
QQuickItem *findVisible(QQuickItem *root, const QString &name)
{
    for (QQuickItem *child : root->childItems()) {
        // Skips the whole subtree, so a hidden page holding an item of the same name is never
        // picked.
        if (!child->isVisible())
            continue;
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findVisible(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem *findItem(QQuickWindow *window, const QString &name)
{
    // Starting one level above the content item, when it has a parent, also covers the content's
    // siblings.
    QQuickItem *root =
        window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
    return findVisible(root, name);
}

// A left click in the middle of the item, delivered as the window system would.
bool clickItem(QQuickWindow *window, const QString &name)
{
    QQuickItem *item = findItem(window, name);
    if (!item) {
        qCWarning(lcCore) << "screenshots: nothing named" << name << "to click";
        return false;
    }
    // The centre in window coordinates: an unscaled 40×20 item at (100, 50) is clicked at (120,
    // 60).
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = window->mapToGlobal(at);
    // Static, so time keeps rising across calls: the first click spans 500 to 550, the second 1000
    // to 1050.
    static int timestamp = 0;
    timestamp += 500; // far enough apart that two clicks are never a double click
    qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, timestamp);
    qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                        timestamp + 50);
    QCoreApplication::processEvents();
    // True means the click was delivered, not that an item reacted to it.
    return true;
}

// Grabs whatever the window shows now, so callers wait for transitions first. The folder must
// exist already; a failed write is logged and the tour goes on.
void save(QQuickWindow *window, const QString &dir, const QString &name)
{
    const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!window->grabWindow().save(file))
        qCWarning(lcCore) << "screenshots: could not write" << file;
    else
        std::printf("%s\n", qPrintable(file));
}

// The shown row whose name starts with prefix; empty when there is none.
QString groupIdNamed(chat::MsgPageModel *msgs, const QString &prefix)
{
    chat::ConversationListModel *rows = msgs->conversations();
    for (int i = 0; i < rows->rowCount(); ++i) {
        const auto row = rows->row(i);
        if (row && row->groupName.startsWith(prefix))
            return row->groupId;
    }
    return {};
}

} // namespace

// The plan is taken by value so that it survives the suspensions; registry and window are plain
// pointers and must outlive the whole tour.
QCoro::Task<void> renderScreenshots(ModelRegistry *registry, QQuickWindow *window, ScreenshotPlan plan)
{
    QDir().mkpath(plan.dir);
    auto *navigator = registry->get<Navigator>();
    window->resize(480, 1000);
    window->show();
    for (const QString &route : {QStringLiteral("/login"), QStringLiteral("/register")}) {
        navigator->resetTo(route);
        co_await QCoro::sleepFor(800ms);
        // Dropping the leading slash turns "/login" into login.png.
        save(window, plan.dir, route.mid(1));
    }

    if (!plan.account.isEmpty()) {
        navigator->resetTo(QStringLiteral("/login"));
        co_await QCoro::sleepFor(300ms);
        auto *login = registry->get<LoginPageModel>();
        // Splits at the first colon only: "a:b:c" gives "a" and "b:c", so a password may contain
        // colons.
        login->setProperty("mobile", plan.account.section(QLatin1Char(':'), 0, 0));
        login->setProperty("password", plan.account.section(QLatin1Char(':'), 1));
        login->loginFormValidate();
        // Polls for at most 100 × 100 ms, about ten seconds, and stops early once the main route
        // is reached.
        for (int i = 0; i < 100 && navigator->currentRoute() != QLatin1String("/"); ++i)
            co_await QCoro::sleepFor(100ms);
        if (navigator->currentRoute() != QLatin1String("/")) {
            qCWarning(lcCore) << "screenshots: the sign-in did not reach the main window";
        } else {
            window->resize(1250, 900);
            auto *msgs = registry->get<chat::MsgPageModel>();
            co_await QCoro::sleepFor(3500ms); // the sign-in toast is gone by then
            save(window, plan.dir, QStringLiteral("main"));

            const QString group = groupIdNamed(msgs, QStringLiteral("周末爬山群"));
            if (!group.isEmpty()) {
                msgs->goChat(group);
                co_await QCoro::sleepFor(1500ms);
                save(window, plan.dir, QStringLiteral("group-chat"));
                if (clickItem(window, QStringLiteral("imageBubbleArea"))) {
                    co_await QCoro::sleepFor(1000ms);
                    save(window, plan.dir, QStringLiteral("image-viewer"));
                    clickItem(window, QStringLiteral("imageViewerPicture"));
                    co_await QCoro::sleepFor(500ms);
                }
            }
            const QString single = groupIdNamed(msgs, QStringLiteral("李娜"));
            if (!single.isEmpty()) {
                msgs->goChat(single);
                co_await QCoro::sleepFor(1500ms);
                save(window, plan.dir, QStringLiteral("chat"));
            }
            if (clickItem(window, QStringLiteral("settingsButton"))) {
                co_await QCoro::sleepFor(600ms);
                save(window, plan.dir, QStringLiteral("settings-popup"));
            }
        }
    }
    // Reached without an account and after a failed sign-in too, so the run does not stay open.
    QCoreApplication::quit();
}

} // namespace quorix
