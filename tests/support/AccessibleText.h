// What an assistive technology can read of a window: every name, value, description and text
// of every accessible interface in it, through the interfaces Qt hands out, as the platform's
// accessibility bridge reads them.
#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

namespace quorix::test {

// Everything the interface and its descendants say, one line per piece ("role name: text").
inline void collectAccessibleTexts(QAccessibleInterface *iface, QStringList &out, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 64)
        return;
    const QString role = QString::number(int(iface->role()));
    for (QAccessible::Text kind :
         {QAccessible::Name, QAccessible::Value, QAccessible::Description, QAccessible::Help}) {
        const QString t = iface->text(kind);
        if (!t.isEmpty())
            out.append(role + ' ' + iface->text(QAccessible::Name) + ": " + t);
    }
    if (QAccessibleTextInterface *text = iface->textInterface()) {
        out.append(role + ' ' + iface->text(QAccessible::Name) + " text: " + text->text(0, text->characterCount()));
        for (QAccessible::TextBoundaryType boundary :
             {QAccessible::WordBoundary, QAccessible::SentenceBoundary, QAccessible::LineBoundary}) {
            int start = 0;
            int end = 0;
            out.append(role + ' ' + iface->text(QAccessible::Name)
                       + " at 0: " + text->textAtOffset(0, boundary, &start, &end));
        }
    }
    if (QAccessibleValueInterface *value = iface->valueInterface())
        out.append(role + ' ' + iface->text(QAccessible::Name) + " value: " + value->currentValue().toString());
    for (int i = 0; i < iface->childCount(); ++i)
        collectAccessibleTexts(iface->child(i), out, depth + 1);
}

inline QStringList accessibleTexts(QQuickWindow *window)
{
    QStringList out;
    collectAccessibleTexts(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

// Lines of what assistive technology can read that hold any four characters of secret in a row.
inline QStringList revealing(const QStringList &texts, const QString &secret)
{
    QStringList out;
    for (const QString &t : texts)
        for (qsizetype i = 0; i + 4 <= secret.size(); ++i)
            if (t.contains(secret.mid(i, 4))) {
                out.append(t);
                break;
            }
    return out;
}

// input holds secret, obscured: the field reads as a password field showing its mask, in its
// value and its text interface, and nothing in the window reads any part of the secret.
inline void verifyReadMasked(QQuickWindow *window, QQuickItem *input, const QString &secret, const QString &name)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(input);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::EditableText);
    QVERIFY(a->state().passwordEdit);
    QCOMPARE(a->text(QAccessible::Name), name);
    const QString mask = input->property("displayText").toString();
    QCOMPARE(mask.size(), secret.size());
    QVERIFY(mask != secret);
    QCOMPARE(a->text(QAccessible::Value), mask);
    QAccessibleTextInterface *text = a->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), int(secret.size()));
    QCOMPARE(text->text(0, text->characterCount()), mask);
    const QStringList leaks = revealing(accessibleTexts(window), secret);
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
}

// Types text (ASCII) into the window's focused item, key by key.
inline void typeKeys(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, char(c.toLatin1()));
}

} // namespace quorix::test
