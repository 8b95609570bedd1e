#pragma once
// The program's own probes (start-up and bench control) find the items they measure by name.

#include <QQuickItem>
#include <QString>

namespace quorix {

// The first visible item of that object name below root, through the visual tree (an item's
// QObject parent need not be its visual one); null for none.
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

} // namespace quorix
