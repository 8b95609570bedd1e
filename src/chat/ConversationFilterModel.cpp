/*
 * Keeps the text as typed for the property and a prepared needle for the row test, so " Ab " is
 * matched as "ab" and finds "Cabin". An empty needle lets each row through.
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

bool ConversationFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_needle.isEmpty())
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(ConversationListModel::GroupNameRole).toString().toLower().contains(m_needle);
}

} // namespace quorix::chat
