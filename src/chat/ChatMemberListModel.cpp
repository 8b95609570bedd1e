/*
 * Serves a flat list of group members to views by role, and swaps the whole list inside a model
 * reset, so views drop their rows and read them anew.
 */
#include "chat/ChatMemberListModel.h"

#include <algorithm>

namespace quorix::chat {

int ChatMemberListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_members.size());
}

QHash<int, QByteArray> ChatMemberListModel::roleNames() const
{
    return {{UserIdRole, "userId"},
            {UserNameRole, "userName"},
            {FriendNameRole, "friendName"},
            {UserAvatarRole, "userAvatar"}};
}

QVariant ChatMemberListModel::data(const QModelIndex &index, int role) const
{
    // An index out of range or from another model gives an empty value instead of reaching at().
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const wire::MemberItemJson &m = m_members.at(index.row());
    switch (role) {
    case UserIdRole: return m.userId;
    case Qt::DisplayRole:
    case UserNameRole: return m.userName;
    case FriendNameRole: return m.friendName;
    case UserAvatarRole: return m.userAvatar;
    default: return {};
    }
}

bool ChatMemberListModel::contains(qint64 userId) const
{
    return std::any_of(m_members.cbegin(), m_members.cend(),
                       [&](const wire::MemberItemJson &m) { return m.userId == userId; });
}

void ChatMemberListModel::setMembers(const QList<wire::MemberItemJson> &members)
{
    // Compared before the old list is overwritten; a reload of equal size emits no countChanged.
    const bool countChanges = members.size() != m_members.size();
    beginResetModel();
    m_members = members;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

} // namespace quorix::chat
