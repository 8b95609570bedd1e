#include "core/Navigator.h"

#include "core/ModelRegistry.h"

#include "core/Log.h"

namespace quorix {

Navigator *Navigator::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<Navigator>();
}

Navigator::Navigator(QObject *parent)
    : QAbstractListModel(parent)
{
}

int Navigator::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant Navigator::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Page &page = m_pages.at(index.row());
    switch (role) {
    case RouteRole: return page.route;
    case PathRole: return pathOf(page.route);
    case PageIdRole: return page.id;
    default: return {};
    }
}

QHash<int, QByteArray> Navigator::roleNames() const
{
    return {{RouteRole, "route"}, {PathRole, "path"}, {PageIdRole, "pageId"}};
}

QString Navigator::currentRoute() const
{
    return m_pages.isEmpty() ? QString() : m_pages.last().route;
}

QString Navigator::currentPath() const
{
    return pathOf(currentRoute());
}

int Navigator::currentPageId() const
{
    return m_pages.isEmpty() ? 0 : m_pages.last().id;
}

int Navigator::depth() const
{
    return int(m_pages.size());
}

QString Navigator::pathOf(const QString &route)
{
    const auto q = route.indexOf(QLatin1Char('?'));
    return q < 0 ? route : route.left(q);
}

void Navigator::push(const QString &route)
{
    const int row = int(m_pages.size());
    beginInsertRows({}, row, row);
    m_pages.append({route, m_nextId++});
    endInsertRows();
    qCDebug(lcCore) << "route push" << pathOf(route);
    emit currentChanged();
}

void Navigator::pushUnlessCurrent(const QString &route)
{
    if (currentPath() == pathOf(route))
        return;
    push(route);
}

void Navigator::replace(const QString &route)
{
    if (m_pages.isEmpty()) {
        push(route);
        return;
    }
    // Insert first, then remove, so the window never shows an empty stack.
    const int top = int(m_pages.size()) - 1;
    push(route);
    removePages(top, top);
}

void Navigator::resetTo(const QString &route)
{
    // The old pages go first, so the lazy models they own are released before the new page
    // asks for its own: a sign-in screen opened when a session ends gets a new sign-in model,
    // not the one freed with the old screen a moment later. Both steps happen before anything
    // is drawn, so the window never shows the empty stack.
    if (!m_pages.isEmpty())
        removePages(0, int(m_pages.size()) - 1);
    push(route);
}

void Navigator::back()
{
    if (m_pages.size() < 2)
        return;
    const int top = int(m_pages.size()) - 1;
    removePages(top, top);
}

void Navigator::removePages(int first, int last)
{
    QList<int> removed;
    beginRemoveRows({}, first, last);
    for (int i = last; i >= first; --i)
        removed.append(m_pages.takeAt(i).id);
    endRemoveRows();
    emit currentChanged();
    for (int id : removed)
        emit pageRemoved(id);
}

} // namespace quorix
