// FriendApplyListModel: the friend requests as the new-friends dialog lists them, the last one
// the server sent first. A check that brings the same requests only redraws the rows whose
// status changed, so the row the keyboard is on keeps its place.
#pragma once

#include "wire/FriendWire.h"

#include <QAbstractListModel>
#include <QQmlEngine>

namespace quorix::contacts {

class FriendApplyListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by ContactsPageModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        ApplyIdRole = Qt::UserRole + 1,
        AvatarRole,
        UserNameRole,
        CreateTimeRole,
        RemarkRole,
        StatusRole,
        IsFriendRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_shown.size()); }

    // The requests in the server's order.
    void setRequests(const QList<wire::FriendApplyItemJson> &requests);
    const QList<wire::FriendApplyItemJson> &requests() const { return m_requests; }
    // The request shown at this row (the server's last first); nullopt when out of range.
    std::optional<wire::FriendApplyItemJson> requestAt(int row) const;

signals:
    void countChanged();

private:
    QList<wire::FriendApplyItemJson> m_requests;
    QList<wire::FriendApplyItemJson> m_shown; // reversed
};

} // namespace quorix::contacts
