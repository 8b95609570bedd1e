// Finding and clicking the items of a window loaded offscreen, by objectName. Only visible
// items count (pages below the top one stay alive but hidden), and the search starts at the
// window's root item so popups in the overlay are found too (by an item of theirs: popups
// themselves are not items).
#pragma once

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>

namespace quorix::test {

inline QQuickItem *findVisibleItem(QQuickItem *root, const QString &name)
{
    for (QQuickItem *child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findVisibleItem(child, name))
            return found;
    }
    return nullptr;
}

inline QQuickItem *findVisibleItem(QQuickWindow *window, const QString &name)
{
    QQuickItem *root =
        window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
    return findVisibleItem(root, name);
}

// A left click in the middle of the item, through the window as a real one. Positioners,
// layouts and views place their children at the window's next polish, so until then an item
// found may not be where it will be drawn (a column's mouse area still 0 x 0, a row still at its
// old place) and the click would land beside it: the window is polished first.
inline void clickItem(QQuickWindow *window, QQuickItem *item)
{
    QVERIFY(QQuickTest::qWaitForPolish(window));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// Loads a harness (QML source given as `source`, known as `url`) into a new engine and shows
// its window, exposed and active; *window stays null (and the test has failed) when it does not
// load.
inline void showHarness(std::unique_ptr<QQmlApplicationEngine> &engine, const QByteArray &source, const QUrl &url,
                        QQuickWindow **window)
{
    *window = nullptr;
    engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->loadData(source, url);
    QVERIFY(!engine->rootObjects().isEmpty());
    *window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    QVERIFY(*window);
    (*window)->show();
    QVERIFY(QTest::qWaitForWindowExposed(*window));
    (*window)->requestActivate();
}

} // namespace quorix::test
