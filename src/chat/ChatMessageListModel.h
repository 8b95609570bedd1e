// ChatMessageListModel: the open chat's messages as QML draws them, newest first (row 0 is
// the newest). Opening a chat fills it anew; a message that arrives is one row inserted at
// the top, an older page rows appended at the end, new time separators data changes.
// Besides the message's fields it gives QML what depends on the signed-in user: whether a
// message is the user's own and the texts of red-envelope and transfer lines (MessageTexts).
#pragma once

#include "realtime/SessionUser.h"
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
        IsOwnRole,            // sent by the signed-in user
        PlaceholderTextRole,  // the line drawn instead of a red envelope or transfer, else ""
        ReceiptTextRole,      // a red-envelope receipt: receiver + "领取了" + sender, else ""
        OffersFriendApplyRole, // a system line with the "发送好友验证" link
    };

    using QAbstractListModel::QAbstractListModel;

    // Who is signed in; without it no message counts as the user's own.
    void setUserSource(SessionUserSource user) { m_user = std::move(user); }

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
    std::optional<qint64> me() const;

    QList<std::shared_ptr<store::ChatMsgModel>> m_messages;
    SessionUserSource m_user;
};

} // namespace quorix::chat
