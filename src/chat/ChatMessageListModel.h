// ChatMessageListModel: the open chat's messages as QML draws them, newest first (row 0 is
// the newest). Opening a chat fills it anew; a message that arrives is one row inserted at
// the top, an older page rows appended at the end, new time separators data changes.
#pragma once

#include "store/records/ChatMsgModel.h"

#include <QAbstractListModel>
#include <QQmlEngine>

#include <memory>

namespace quorix::chat {

class ChatMessageListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by ChatPageModel")

public:
    enum Roles {
        MsgKeyRole = Qt::UserRole + 1,
        MsgIdRole,
        GroupIdRole,
        SendMsgUserIdRole,
        UserNameRole,
        UserAvatarRole,
        MessageTypeRole,
        ContentTypeRole,
        ContentRole, // the body as a map
        TextRole,
        FullPathRole,
        TimestampRole,
        ShowTimeFlagRole,
        GroupTypeRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<std::shared_ptr<store::ChatMsgModel>> &messages() const { return m_messages; }
    void clear();
    // Replaces everything: a different chat was opened.
    void reset(const QList<std::shared_ptr<store::ChatMsgModel>> &messages);
    void prepend(const std::shared_ptr<store::ChatMsgModel> &message);
    void append(const QList<std::shared_ptr<store::ChatMsgModel>> &older);
    // The rows whose time separator flag changed.
    void flagsChanged(const QList<int> &rows);

private:
    QList<std::shared_ptr<store::ChatMsgModel>> m_messages;
};

} // namespace quorix::chat
