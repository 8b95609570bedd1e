// HostileText: what a hostile friend types into a name, a remark, a moment, a comment, a group
// name, a notice title or a message, and the checks that a screen drew it as typed. Every
// address in the texts points at the loopback trap (a TestBackend path), so a screen that read
// them as markup would fetch it; scanShownTexts() walks the window's text items and reports
// each one that shows a hostile text other than as typed.
#pragma once

#include "TestBackend.h"

#include <QBuffer>
#include <QImage>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>
#include <QUrl>

namespace quorix::test {

inline const QString TrapPath = QStringLiteral("/track.png");
inline const QString ControlPath = QStringLiteral("/control.png");

struct HostileText
{
    const char *name;
    QString text;
};

// Qt Quick's picture cache is one for the whole process and outlives engines and windows, and
// a backend started later may get the port of one stopped earlier: an address asked for before
// would then be answered from the cache and never reach the backend. So each address the checks
// count carries a query of its own (the backend counts by path).
inline QString uniqueQuery()
{
    static int n = 0;
    return QStringLiteral("?n=") + QString::number(++n);
}

// All but the last short enough for a nickname (32 characters); the markers make each one
// findable on screen.
inline QList<HostileText> hostileTexts(const QUrl &trap)
{
    const QString img = "<img src=\"" + trap.toString() + TrapPath + uniqueQuery() + "\">";
    return {
        {"image", QStringLiteral("H1") + img},
        {"link", QStringLiteral("H2<a href=\"http://x.test/\">pay</a>")},
        {"font", QStringLiteral("H3<font size=7 color=red>BIG</font>")},
        {"entity", QStringLiteral("H4 &lt;b&gt; &amp;")},
        {"right-to-left override", QStringLiteral("H5 \u202Egnp.exe\u202C ok")},
        {"all at once", "H6<b>" + img + "&lt;\u202E<a href=x>y</a>"},
        // Longer than anything should be, with no place to break a line.
        {"very long", QStringLiteral("H7") + QString(4000, u'W') + QStringLiteral("\u202E") + QString(4000, u'M')},
    };
}

// The text items (Text and Label, the text inside buttons and delegates) under root.
inline void collectTexts(QQuickItem *root, QList<QQuickItem *> &out)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->metaObject()->indexOfProperty("textFormat") >= 0 && child->inherits("QQuickText"))
            out.append(child);
        collectTexts(child, out);
    }
}

struct ShownTexts
{
    int shown = 0; // text items showing one of the hostile texts
    QStringList faults;
};

// Every text item of the window that shows a hostile text: plain text showing it as typed, or
// (where a line styles pieces of its own) the hostile text escaped in it.
inline ShownTexts scanShownTexts(QQuickWindow *window, const QList<HostileText> &texts)
{
    QList<QQuickItem *> items;
    QQuickItem *root =
        window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
    collectTexts(root, items);
    ShownTexts result;
    for (QQuickItem *item : items) {
        if (!item->isVisible())
            continue;
        const QString text = item->property("text").toString();
        for (const HostileText &h : texts) {
            if (!text.contains(h.text.left(2)))
                continue;
            ++result.shown;
            const int format = item->property("textFormat").toInt();
            const QString where = item->objectName() + " shows " + h.name + ": " + text;
            if (format == 0 /* Text.PlainText */) {
                if (!text.contains(h.text))
                    result.faults.append(where);
            } else if (text.contains(QStringLiteral("<img")) || text.contains(QStringLiteral("<a "))
                       || (h.text.contains(u'<') && text.contains(h.text.mid(2)))) {
                // Styled on purpose: the hostile text must be escaped in it.
                result.faults.append(where);
            }
        }
    }
    return result;
}

// Proof that the window's text could reach the trap: a rich text item loading an image from
// ControlPath, added to the window after it has drawn the screen. Once the trap has seen the
// control, the images of every text laid out before it have been asked for.
inline void addControlImage(QQmlEngine &engine, QQuickWindow *window, const QUrl &trap)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nText { textFormat: Text.RichText; text: '<img src=\""
                          + (trap.toString() + ControlPath + uniqueQuery()).toUtf8() + "\" width=4 height=4>' }",
                      QUrl(QStringLiteral("qrc:/hostile/Control.qml")));
    QObject *control = component.create();
    QVERIFY2(control, qPrintable(component.errorString()));
    auto *item = qobject_cast<QQuickItem *>(control);
    item->setParentItem(window->contentItem());
    control->setParent(window);
}

// Serves a picture at the trap and the control, so a fetch would succeed (and be counted).
inline void serveTrap(TestBackend &backend)
{
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    backend.on(TrapPath, TestBackend::Reply{200, bytes, "image/png"});
    backend.on(ControlPath, TestBackend::Reply{200, bytes, "image/png"});
}

// The window drawn, then the control fetched: by then the trap has been asked for by any text
// that read its markup.
inline void verifyNothingFetched(QQmlEngine &engine, QQuickWindow *window, TestBackend &backend)
{
    QVERIFY(!window->grabWindow().isNull());
    addControlImage(engine, window, backend.baseUrl());
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(backend.count(ControlPath) > 0);
    QCOMPARE(backend.count(TrapPath), 0);
}

// One screen of a hostile-text walk: nothing fetched, every text item showing the hostile text
// shows it as typed (or escaped), and at least `atLeast` of them show it (so the walk did reach
// the screen). Fails the test naming `where`.
inline void verifyScreen(QQmlEngine &engine, QQuickWindow *window, TestBackend &backend, const HostileText &h,
                         const char *where, int atLeast)
{
    verifyNothingFetched(engine, window, backend);
    if (QTest::currentTestFailed())
        return;
    const ShownTexts shown = scanShownTexts(window, {h});
    QVERIFY2(shown.faults.isEmpty(), qPrintable(QString::fromLatin1(where) + ": " + shown.faults.join('\n')));
    QVERIFY2(shown.shown >= atLeast,
             qPrintable(QString::fromLatin1(where) + ": shown " + QString::number(shown.shown)));
}

// The row's hostile text (the rows of a `_data` table are named after them).
inline HostileText hostileText(const QUrl &trap, const char *name)
{
    for (const HostileText &h : hostileTexts(trap))
        if (qstrcmp(h.name, name) == 0)
            return h;
    return {};
}

// One row per hostile text, column "hostile".
inline void hostileRows()
{
    QTest::addColumn<QString>("hostile");
    for (const HostileText &h : hostileTexts(QUrl(QStringLiteral("http://127.0.0.1:1"))))
        QTest::newRow(h.name) << QString::fromLatin1(h.name);
}

} // namespace quorix::test
