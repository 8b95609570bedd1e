#include "platform/PasswordAccessibility.h"

#include <QAccessible>

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquicktextinput_p.h>

namespace quorix {

namespace {

// Qt Quick's own interface of a text input reads the item's `text` property for the value and
// for the whole text interface, in every echo mode, so a screen reader (or anything on the
// accessibility bus) would read a password as typed. This one is Qt's interface with the text
// taken from what the field displays whenever it does not echo normally. It answers for every
// accessible text input, not only the ones that are obscured now: interfaces are cached per item
// and the eye button switches a field between the modes.
class MaskedTextInputAccessible : public QAccessibleQuickItem
{
public:
    explicit MaskedTextInputAccessible(QQuickTextInput *input)
        : QAccessibleQuickItem(input)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString base = QAccessibleQuickItem::text(kind);
        // Qt Quick blanks the name of a password field (Accessible.name included), which leaves
        // a screen reader saying "password" with no word of which one; the field's label is no
        // secret.
        if (kind == QAccessible::Name && base.isEmpty())
            return input()->property("accessibleLabel").toString();
        if (!obscured())
            return base;
        const QString clear = input()->text();
        if (kind == QAccessible::Value || (!clear.isEmpty() && base.contains(clear)))
            return input()->displayText();
        return base;
    }

    QString text(int startOffset, int endOffset) const override
    {
        if (!obscured())
            return QAccessibleQuickItem::text(startOffset, endOffset);
        return input()->displayText().mid(startOffset, endOffset - startOffset);
    }

    int characterCount() const override
    {
        return obscured() ? int(input()->displayText().size()) : QAccessibleQuickItem::characterCount();
    }

    // The base class's lookups read the clear text. The mask has no words or lines: a character
    // is one unit, and anything larger is the whole mask.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        if (!obscured())
            return QAccessibleQuickItem::textBeforeOffset(offset, boundary, startOffset, endOffset);
        return maskedPiece(offset, -1, boundary, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        if (!obscured())
            return QAccessibleQuickItem::textAfterOffset(offset, boundary, startOffset, endOffset);
        return maskedPiece(offset, 1, boundary, startOffset, endOffset);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        if (!obscured())
            return QAccessibleQuickItem::textAtOffset(offset, boundary, startOffset, endOffset);
        return maskedPiece(offset, 0, boundary, startOffset, endOffset);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleQuickItem::state();
        if (obscured())
            s.passwordEdit = true;
        return s;
    }

private:
    // The piece of the mask at (step 0), before (-1) or after (1) offset.
    QString maskedPiece(int offset, int step, QAccessible::TextBoundaryType boundary, int *startOffset,
                        int *endOffset) const
    {
        const QString mask = input()->displayText();
        const int size = int(mask.size());
        if (offset < 0 || offset > size)
            offset = size;
        int start = -1;
        int end = -1;
        if (boundary == QAccessible::CharBoundary) {
            const int at = offset + step;
            if (at >= 0 && at < size) {
                start = at;
                end = at + 1;
            }
        } else if (step == 0) {
            start = 0;
            end = size;
        }
        *startOffset = start;
        *endOffset = end;
        return start < 0 ? QString() : mask.mid(start, end - start);
    }

    QQuickTextInput *input() const { return static_cast<QQuickTextInput *>(object()); }
    bool obscured() const { return input() && input()->echoMode() != QQuickTextInput::Normal; }
};

QAccessibleInterface *textInputFactory(const QString &className, QObject *object)
{
    // Qt Quick's factory answers at the class name "QQuickItem"; the meta-object walk reaches the
    // text input's own class first, so this one wins for every text input (TextField included).
    if (className != QLatin1String("QQuickTextInput"))
        return nullptr;
    auto *input = qobject_cast<QQuickTextInput *>(object);
    if (!input || !QQuickItemPrivate::get(input)->isAccessible)
        return nullptr;
    return new MaskedTextInputAccessible(input);
}

} // namespace

void installPasswordAccessibility()
{
    QAccessible::installFactory(textInputFactory);
}

} // namespace quorix
