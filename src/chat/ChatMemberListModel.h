// ChatMemberListModel: the members of the open group as the chat settings draw them (user id,
// name, the user's remark for them, avatar), in the server's order. Replaced as a whole when
// the group's member list is loaded.
#pragma once

#include "wire/MemberItemJson.h"

#include <QAbstractListModel>
#include <QQmlEngine>

namespace quorix::chat {

class ChatMemberListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by ChatPageModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles { UserIdRole = Qt::UserRole + 1, UserNameRole, FriendNameRole, UserAvatarRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_members.size()); }
    const QList<wire::MemberItemJson> &members() const { return m_members; }
    bool contains(qint64 userId) const;
    void setMembers(const QList<wire::MemberItemJson> &members);

signals:
    void countChanged();

private:
    QList<wire::MemberItemJson> m_members;
};

} // namespace quorix::chat
