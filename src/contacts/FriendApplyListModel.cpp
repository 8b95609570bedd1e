#include "contacts/FriendApplyListModel.h"

#include <algorithm>

namespace quorix::contacts {

int FriendApplyListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QHash<int, QByteArray> FriendApplyListModel::roleNames() const
{
    return {{ApplyIdRole, "applyId"},       {AvatarRole, "avatar"}, {UserNameRole, "userName"},
            {CreateTimeRole, "createTime"}, {RemarkRole, "remark"}, {StatusRole, "status"},
            {IsFriendRole, "isFriend"}};
}

QVariant FriendApplyListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const wire::FriendApplyItemJson &r = m_shown.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case UserNameRole: return r.userName;
    case ApplyIdRole: return r.id;
    case AvatarRole: return r.avatar;
    case CreateTimeRole: return r.createTime;
    case RemarkRole: return r.remark;
    case StatusRole: return r.status;
    case IsFriendRole: return r.isFriend;
    default: return {};
    }
}

void FriendApplyListModel::setRequests(const QList<wire::FriendApplyItemJson> &requests)
{
    QList<wire::FriendApplyItemJson> shown = requests;
    std::reverse(shown.begin(), shown.end());
    m_requests = requests;
    const bool sameRows = shown.size() == m_shown.size()
                          && std::equal(shown.begin(), shown.end(), m_shown.begin(), [](const auto &a, const auto &b) {
                                 return a.fromWith == b.fromWith && a.id == b.id;
                             });
    if (sameRows) {
        for (int i = 0; i < shown.size(); ++i) {
            const wire::FriendApplyItemJson &a = shown.at(i);
            const wire::FriendApplyItemJson &b = m_shown.at(i);
            const bool changed = a.status != b.status || a.isFriend != b.isFriend || a.remark != b.remark
                                 || a.createTime != b.createTime || a.avatar != b.avatar || a.userName != b.userName;
            m_shown[i] = a;
            if (changed)
                emit dataChanged(index(i), index(i));
        }
        return;
    }
    if (!m_shown.isEmpty()) {
        beginRemoveRows({}, 0, int(m_shown.size()) - 1);
        m_shown.clear();
        endRemoveRows();
    }
    if (!shown.isEmpty()) {
        beginInsertRows({}, 0, int(shown.size()) - 1);
        m_shown = shown;
        endInsertRows();
    }
    emit countChanged();
}

std::optional<wire::FriendApplyItemJson> FriendApplyListModel::requestAt(int row) const
{
    if (row < 0 || row >= m_shown.size())
        return std::nullopt;
    return m_shown.at(row);
}

} // namespace quorix::contacts
