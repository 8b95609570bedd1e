/*
 * Presents a filtered view over a full list of people without copying them: m_shown holds
 * positions in m_all, and m_header holds, row for row, whether a letter header stands above. A new
 * list or search text rebuilds both inside a model reset. Ticks are kept apart as a set of user
 * ids, so they survive a rebuild and change single rows without a reset.
 */
#include "contacts/MemberPickListModel.h"

#include "contacts/ContactRules.h"

namespace quorix::contacts {

int MemberPickListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant MemberPickListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The check above has bounded the row, which shownAt() and m_header.at() rely on.
    const Entry &e = shownAt(index.row());
    switch (role) {
    case UserIdRole: return e.userId;
    case DisplayNameRole: return e.displayName;
    case UserNameRole: return e.userName;
    case AvatarRole: return e.avatar;
    case ChatNumberRole: return e.chatNumber;
    case FirstLetterRole: return e.firstLetter;
    case ShowLetterHeaderRole: return m_header.at(index.row());
    case SelectedRole: return m_selected.contains(e.userId);
    default: return {};
    }
}

QHash<int, QByteArray> MemberPickListModel::roleNames() const
{
    return {{UserIdRole, "userId"},
            {DisplayNameRole, "displayName"},
            {UserNameRole, "userName"},
            {AvatarRole, "avatar"},
            {ChatNumberRole, "chatNumber"},
            {FirstLetterRole, "firstLetter"},
            {ShowLetterHeaderRole, "showLetterHeader"},
            {SelectedRole, "selected"}};
}

void MemberPickListModel::setSelected(const QList<qint64> &userIds)
{
    QSet<qint64> selected(userIds.cbegin(), userIds.cend());
    if (selected == m_selected)
        return;
    // After the swap, selected holds the previous ticks. Going from {1, 2} to {2, 3} signals the
    // rows of 1 and 3 and leaves 2 alone.
    m_selected.swap(selected);
    for (int row = 0; row < m_shown.size(); ++row) {
        const qint64 id = shownAt(row).userId;
        if (m_selected.contains(id) != selected.contains(id))
            emit dataChanged(index(row), index(row), {SelectedRole});
    }
}

void MemberPickListModel::setEntries(QList<Entry> entries)
{
    m_all = std::move(entries);
    rebuild();
}

void MemberPickListModel::setSearchText(const QString &text)
{
    const QString needle = searchNeedle(text);
    if (needle == m_needle)
        return;
    m_needle = needle;
    rebuild();
}

void MemberPickListModel::rebuild()
{
    const int before = int(m_shown.size());
    beginResetModel();
    m_shown.clear();
    m_header.clear();
    QString lastLetter;
    for (int i = 0; i < m_all.size(); ++i) {
        const Entry &e = m_all.at(i);
        if (!matchesNeedle(m_needle, e.displayName.toLower(), e.mobile.toLower()))
            continue;
        // Headers follow the rows shown: a letter whose first friend is filtered out keeps one.
        const bool header = !e.firstLetter.isEmpty() && (m_shown.isEmpty() || e.firstLetter != lastLetter);
        lastLetter = e.firstLetter;
        // If entries 1 and 3 of four pass, m_shown is [1, 3] and row 1 is m_all.at(3). m_header
        // must grow in the same step to stay aligned.
        m_shown.append(i);
        m_header.append(header);
    }
    endResetModel();
    // The reset already refreshes the rows; count is signalled apart, when the number of rows
    // differs.
    if (before != m_shown.size())
        emit countChanged();
}

int MemberPickListModel::indexOfLetter(const QString &letter) const
{
    for (int row = 0; row < m_shown.size(); ++row)
        if (shownAt(row).firstLetter == letter)
            return row;
    return -1;
}

} // namespace quorix::contacts
