/*
 * Narrows the directory to friends that match the search and adds a ticked state to each row.
 * Changes to the search text or the mobile switch make the base class ask filterAcceptsRow()
 * again, while ticks never affect which rows are shown. Rows here are proxy rows, so each direct
 * read of the source list goes through mapToSource() first.
 */
#include "contacts/ContactFilterModel.h"

#include "contacts/ContactListModel.h"

namespace quorix::contacts {

ContactFilterModel::ContactFilterModel(ContactListModel *source, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_source(source)
{
    setSourceModel(source);
}

void ContactFilterModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    const QString needle = searchNeedle(text);
    // Typing "Li" and then "li " gives the needle "li" both times: the filter is left alone, yet
    // the text itself changed and is still announced.
    if (needle != m_needle) {
        m_needle = needle;
        invalidateFilter();
    }
    emit searchTextChanged();
}

void ContactFilterModel::setMatchMobile(bool on)
{
    if (on == m_matchMobile)
        return;
    m_matchMobile = on;
    invalidateFilter();
}

bool ContactFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const ContactListModel::Row &row = m_source->rowAt(sourceRow);
    // With mobile matching off an empty text stands in for the number; no needle but the empty one
    // is contained in it.
    return row.entry.record->isFriend
           && matchesNeedle(m_needle, row.lowerName, m_matchMobile ? row.lowerMobile : QString());
}

void ContactFilterModel::setSelected(const QList<qint64> &friendIds)
{
    QSet<qint64> selected(friendIds.cbegin(), friendIds.cend());
    if (selected == m_selected)
        return;
    // After the swap the local set holds the old ticks. Going from {1, 2} to {2, 3}, only the rows
    // of 1 and 3 differ and are announced.
    m_selected.swap(selected);
    for (int i = 0; i < rowCount(); ++i) {
        const qint64 id = m_source->rowAt(mapToSource(index(i, 0)).row()).entry.record->friendId;
        if (m_selected.contains(id) != selected.contains(id))
            emit dataChanged(index(i, 0), index(i, 0), {SelectedRole});
    }
}

QVariant ContactFilterModel::data(const QModelIndex &index, int role) const
{
    if (role != SelectedRole)
        return QSortFilterProxyModel::data(index, role);
    // Checked before mapping, because an invalid index has no source row to read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return m_selected.contains(m_source->rowAt(mapToSource(index).row()).entry.record->friendId);
}

QHash<int, QByteArray> ContactFilterModel::roleNames() const
{
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(SelectedRole, "selected");
    return names;
}

int ContactFilterModel::indexOfLetter(const QString &letter) const
{
    for (int i = 0; i < rowCount(); ++i)
        if (m_source->rowAt(mapToSource(index(i, 0)).row()).entry.record->firstLetter == letter)
            return i;
    // The result is a row of the filtered list, so a letter whose friends are all filtered out
    // gives -1.
    return -1;
}

int ContactFilterModel::indexOfMobile(const QString &mobile) const
{
    for (int i = 0; i < rowCount(); ++i)
        if (m_source->rowAt(mapToSource(index(i, 0)).row()).entry.record->mobile == mobile)
            return i;
    return -1;
}

} // namespace quorix::contacts
