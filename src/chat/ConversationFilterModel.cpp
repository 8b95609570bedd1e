/*
 * Prepares a lower-case needle once per change of text and has the proxy test the source rows
 * against it again. rowOf() goes the other way, from an id through the source's index to the
 * filtered row.
 */
#include "chat/ConversationFilterModel.h"

#include "chat/ConversationListModel.h"

namespace quorix::chat {

void ConversationFilterModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_needle = text.trimmed().toLower();
    invalidateFilter();
    emit searchTextChanged();
}

int ConversationFilterModel::rowOf(const QString &groupId) const
{
    const auto *list = qobject_cast<const ConversationListModel *>(sourceModel());
    if (!list || groupId.isEmpty())
        return -1;
    // An unknown id gives index(-1, 0), which is invalid, and a row hidden by the filter maps to
    // an invalid index; row() is -1 for both.
    return mapFromSource(list->index(list->indexOf(groupId), 0)).row();
}

bool ConversationFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_needle.isEmpty())
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(ConversationListModel::GroupNameRole).toString().toLower().contains(m_needle);
}

} // namespace quorix::chat
