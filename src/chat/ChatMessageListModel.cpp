#include "chat/ChatMessageListModel.h"

#include "chat/MessageTexts.h"
#include "store/records/JsonValues.h"

namespace quorix::chat {

int ChatMessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QHash<int, QByteArray> ChatMessageListModel::roleNames() const
{
    return {{MsgKeyRole, "msgKey"},           {MsgIdRole, "msgId"},
            {GroupIdRole, "groupId"},         {SendMsgUserIdRole, "sendMsgUserId"},
            {UserNameRole, "userName"},       {UserAvatarRole, "userAvatar"},
            {MessageTypeRole, "messageType"}, {ContentTypeRole, "contentType"},
            {ContentRole, "content"},         {TextRole, "text"},
            {FullPathRole, "fullPath"},       {TimestampRole, "timestamp"},
            {ShowTimeFlagRole, "showTimeFlag"}, {GroupTypeRole, "groupType"},
            {IsOwnRole, "isOwn"},             {PlaceholderTextRole, "placeholderText"},
            {ReceiptTextRole, "receiptText"}, {OffersFriendApplyRole, "offersFriendApply"}};
}

QVariant ChatMessageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const store::ChatMsgModel &m = *m_messages.at(index.row());
    switch (role) {
    case MsgKeyRole: return m.msgKey;
    case MsgIdRole: return m.msgId;
    case GroupIdRole: return m.groupId;
    case SendMsgUserIdRole: return m.sendMsgUserId;
    case UserNameRole: return m.userName;
    case UserAvatarRole: return m.userAvatar;
    case MessageTypeRole: return m.messageType;
    case ContentTypeRole: return m.contentType;
    case ContentRole: return store::boxValueToJson(m.content).toObject().toVariantMap();
    case Qt::DisplayRole:
    case TextRole: return m.content.member(u"text").toString();
    case FullPathRole: return m.content.member(u"fullPath").toString();
    case TimestampRole: return m.timestamp;
    case ShowTimeFlagRole: return m.showTimeFlag;
    case GroupTypeRole: return m.groupType;
    case IsOwnRole: return me().has_value() && m.sendMsgUserId == *me();
    case PlaceholderTextRole: return MessageTexts::placeholder(m.messageType, m.contentType);
    case ReceiptTextRole:
        if (m.messageType != 0 || m.contentType != 7)
            return QString();
        // Without a signed-in user nobody is "你的".
        return MessageTexts::receiptText(store::boxValueToJson(m.content).toObject(), me().value_or(-1));
    case OffersFriendApplyRole:
        return m.messageType == 0 && m.contentType != 7
               && MessageTexts::offersFriendApply(store::boxValueToJson(m.content).toObject());
    default: return {};
    }
}

std::optional<qint64> ChatMessageListModel::me() const
{
    if (!m_user)
        return std::nullopt;
    const std::optional<SessionUser> user = m_user();
    return user ? std::optional<qint64>(user->id) : std::nullopt;
}

void ChatMessageListModel::clear()
{
    reset({});
}

void ChatMessageListModel::reset(const QList<std::shared_ptr<store::ChatMsgModel>> &messages)
{
    beginResetModel();
    m_messages = messages;
    endResetModel();
}

void ChatMessageListModel::prepend(const std::shared_ptr<store::ChatMsgModel> &message)
{
    beginInsertRows({}, 0, 0);
    m_messages.prepend(message);
    endInsertRows();
}

void ChatMessageListModel::append(const QList<std::shared_ptr<store::ChatMsgModel>> &older)
{
    if (older.isEmpty())
        return;
    const int first = int(m_messages.size());
    beginInsertRows({}, first, first + int(older.size()) - 1);
    m_messages.append(older);
    endInsertRows();
}

void ChatMessageListModel::flagsChanged(const QList<int> &rows)
{
    for (int row : rows)
        emit dataChanged(index(row), index(row), {ShowTimeFlagRole});
}

} // namespace quorix::chat
