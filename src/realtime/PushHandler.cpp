#include "realtime/PushHandler.h"

#include "chat/wire/SendMsgParam.h"
#include "i18n/LocalizationHelper.h"
#include "realtime/DesktopNotifier.h"
#include "realtime/RealtimeLog.h"
#include "store/local/LocalStoreManager.h"
#include "store/records/JsonValues.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace quorix {

using store::ChatMsgModel;

namespace {

std::shared_ptr<ChatMsgModel> buildMessage(const chat::SendMsgParam &p, qint64 owner)
{
    auto msg = std::make_shared<ChatMsgModel>();
    msg->msgId = p.id;
    msg->groupId = p.chatGroupId;
    msg->sendMsgUserId = p.userId;
    msg->userName = p.userName;
    msg->userAvatar = p.userAvatar;
    msg->mobile = p.mobile;
    msg->messageType = p.messageType;
    msg->contentType = p.contentType;
    msg->content = store::boxValueFromJson(p.content);
    msg->timestamp = p.timestamp;
    msg->platFrom = p.platFrom;
    msg->groupType = p.groupType;
    msg->memberCounts = p.memberCounts;
    msg->groupName = p.groupName;
    msg->groupAvatar = p.groupAvatar;
    msg->userId = owner;
    msg->showTimeFlag = false;
    msg->msgKey = p.id + QLatin1Char('_') + QString::number(owner);
    return msg;
}

// Ids and kinds of notices arrive as numbers or as decimal text.
qint64 integerOf(const QJsonValue &value, const char *name)
{
    if (value.isDouble())
        return value.toInteger();
    bool ok = false;
    const qint64 n = value.toString().trimmed().toLongLong(&ok);
    if (!value.isString() || !ok)
        throw std::runtime_error(std::string("SystemNotice: ") + name + " is not an integer");
    return n;
}

QString textOf(const QJsonValue &value)
{
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}

QString groupWord()
{
    auto *helper = LocalizationHelper::instance();
    if (helper && helper->isInitialized())
        return helper->currentLocalization()->text(QStringLiteral("group"));
    return QStringLiteral("群组");
}

} // namespace

PushHandler::PushHandler(store::LocalStoreManager *store, SessionUserSource user, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_user(std::move(user))
{
}

QString PushHandler::friendCheckText()
{
    return QStringLiteral("对方开启了好友验证，你还不是他（她）朋友，请先发送朋友验证请求，对方验证通过后，才能聊天。");
}

qint64 PushHandler::currentUserId() const
{
    const std::optional<SessionUser> user = m_user ? m_user() : std::nullopt;
    if (!user)
        throw std::runtime_error("no user record is loaded");
    return user->id;
}

void PushHandler::handleFrame(const QString &frame)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8(), &parseError);
    if (!doc.isObject()) {
        qCWarning(lcRealtime).noquote() << "❌ 无法解析的 WebSocket 消息，已丢弃: " + parseError.errorString();
        return;
    }
    const QJsonObject root = doc.object();
    const QString code = root.value(QLatin1String("code")).toString();
    const QJsonValue messageValue = root.value(QLatin1String("message"));
    qCDebug(lcRealtime).noquote() << "📩 收到 WebSocket 消息 " + code;
    qCDebug(lcRealtime).noquote() << "📩 收到 WebSocket 消息: "
                                         + QString::fromUtf8(QJsonDocument(messageValue.toObject()).toJson(QJsonDocument::Compact));

    try {
        const bool needsMessage = code == QLatin1String("Chatting") || code == QLatin1String("LaunchGroup")
                                  || code == QLatin1String("440") || code == QLatin1String("FriendCircle")
                                  || code == QLatin1String("SystemNotice");
        if (needsMessage && !messageValue.isObject())
            throw std::runtime_error("message is not an object");
        const QJsonObject message = messageValue.toObject();

        if (code == QLatin1String("Chatting") || code == QLatin1String("LaunchGroup"))
            handleChat(message);
        else if (code == QLatin1String("FriendBindChange")) {
            if (m_targets.checkFriendApply)
                m_targets.checkFriendApply();
        } else if (code == QLatin1String("440"))
            handleFriendCheck(message);
        else if (code == QLatin1String("FriendCircle"))
            handleMoment(message);
        else if (code == QLatin1String("SystemNotice"))
            handleNotice(message);
    } catch (const std::exception &e) {
        qCWarning(lcRealtime).noquote() << "❌ WebSocket 消息处理失败 " + code + ": " + QString::fromUtf8(e.what());
    }
}

void PushHandler::handleChat(const QJsonObject &message)
{
    const chat::SendMsgParam param = chat::SendMsgParam::fromJson(message);
    const qint64 me = currentUserId();
    auto msg = buildMessage(param, me);
    const QJsonObject content = param.contentObject();
    const std::optional<QString> open = m_targets.openChatGroupId ? m_targets.openChatGroupId() : std::nullopt;
    const bool isOpenGroup = open && *open == msg->groupId;

    // Group status: only the open chat holds it in memory; the cache learns it on reopening.
    const QJsonValue status = content.value(QLatin1String("chatGroupStatus"));
    if (!status.isNull() && !status.isUndefined() && isOpenGroup && m_targets.updateChatGroupStatus)
        m_targets.updateChatGroupStatus(status.toBool());

    // The other person accepted a transfer the current user made: mark the own message.
    if (msg->contentType == 13 && content.value(QLatin1String("fromUserId")).toInteger() == me && msg->sendMsgUserId != me) {
        const QString tradeCode =
            content.value(QLatin1String("tradeRecord")).toObject().value(QLatin1String("tradeCode")).toString();
        if (auto own = m_store->getChatMsgItem(tradeCode)) {
            QJsonObject body = store::boxValueToJson(own->content).toObject();
            body.insert(QLatin1String("receiveAllFlag"), true);
            body.insert(QLatin1String("receiveTime"), content.value(QLatin1String("receiveTime")));
            own->content = store::boxValueFromJson(body);
            m_store->updateChatMsg(own);
        }
    }

    // Someone else joined or left the open group: its information and members changed.
    static const QStringList membership{QStringLiteral("quitGroup"), QStringLiteral("joinGroupMember"),
                                        QStringLiteral("deleteGroupMember"), QStringLiteral("deleteMember")};
    if (membership.contains(content.value(QLatin1String("sysMsgType")).toString())
        && content.value(QLatin1String("memberId")).toInteger() != me && isOpenGroup && m_targets.reloadOpenGroup)
        m_targets.reloadOpenGroup();

    try {
        m_store->updateChatMsg(msg);
        if (m_targets.addMessage)
            m_targets.addMessage(msg);
        if (msg->sendMsgUserId != me)
            notify(*msg);
    } catch (const std::exception &e) {
        qCWarning(lcRealtime).noquote() << "❌ JSON 解析失败: " + QString::fromUtf8(e.what());
    }
}

void PushHandler::notify(const ChatMsgModel &msg)
{
    if (!m_notifier)
        return;
    const bool group = msg.groupType == 1;
    const QString title = group ? msg.groupName + QStringLiteral("【") + groupWord() + QStringLiteral("】") : msg.userName;
    const QString preview = msg.contentType == 2 ? QStringLiteral("[图片]") : msg.content.member(u"text").toString();
    const QString body = group ? msg.userName + QStringLiteral(": ") + preview : preview;
    const QVariantMap payload{{QStringLiteral("groupId"), msg.groupId},
                              {QStringLiteral("groupType"), msg.groupType},
                              {QStringLiteral("groupName"), msg.groupName},
                              {QStringLiteral("memberCounts"), msg.memberCounts},
                              {QStringLiteral("userName"), msg.userName}};
    m_notifier->showNotification(body, payload, title);
}

void PushHandler::handleFriendCheck(const QJsonObject &message)
{
    chat::SendMsgParam param = chat::SendMsgParam::fromJson(message);
    QJsonObject content = param.contentObject();
    content.insert(QLatin1String("text"), friendCheckText());
    content.insert(QLatin1String("code"), QStringLiteral("440"));
    param.content = content;
    auto msg = buildMessage(param, currentUserId());
    msg->messageType = 0;
    m_store->updateChatMsg(msg);
    if (m_targets.addMessage)
        m_targets.addMessage(msg);
}

void PushHandler::handleMoment(const QJsonObject &message)
{
    const QJsonObject c = message.value(QLatin1String("content")).toObject();
    const QString owner = QString::number(currentUserId());
    const QJsonValue praise = c.value(QLatin1String("praise"));
    const QJsonValue isPraise = c.value(QLatin1String("isPraise"));
    const bool absentPraise = praise.isUndefined() || praise.isNull();
    const bool absentIsPraise = isPraise.isUndefined() || isPraise.isNull();

    if (absentPraise || absentIsPraise) {
        QJsonObject fields = c;
        // A comment that answers nobody comes without the reply entries.
        if (fields.value(QLatin1String("replyUserId")).isNull() || !fields.contains(QLatin1String("replyUserId")))
            fields.insert(QLatin1String("replyUserId"), 0);
        if (fields.value(QLatin1String("replyUserName")).isNull() || !fields.contains(QLatin1String("replyUserName")))
            fields.insert(QLatin1String("replyUserName"), QString());
        auto comment = store::CommentJsonModel::fromJson(fields);
        const QString key = textOf(c.value(QLatin1String("friendCircleId"))) + QLatin1Char('_') + owner;
        m_store->updateMomentItem(key, std::nullopt, std::nullopt, comment);
        return;
    }

    if (!praise.isString())
        throw std::runtime_error("FriendCircle: praise is not a text");
    QJsonParseError error{};
    const QJsonDocument list = QJsonDocument::fromJson(praise.toString().toUtf8(), &error);
    if (!list.isArray())
        throw std::runtime_error("FriendCircle: praise is not a JSON array");
    QList<std::shared_ptr<store::PraiseJsonModel>> likes;
    for (const QJsonValue &item : list.array())
        likes.append(store::PraiseJsonModel::fromJson(item.toObject()));
    const QString key = textOf(c.value(QLatin1String("circleId"))) + QLatin1Char('_') + owner;
    m_store->updateMomentItem(key, likes, isPraise.toBool(), nullptr);
}

void PushHandler::handleNotice(const QJsonObject &message)
{
    const QJsonObject c = message.value(QLatin1String("content")).toObject();
    const qint64 owner = currentUserId();
    auto notice = std::make_shared<store::SystemNoticeModel>();
    notice->noticeId = integerOf(c.value(QLatin1String("noticeId")), "noticeId");
    notice->noticeType = integerOf(c.value(QLatin1String("noticeType")), "noticeType");
    const QJsonValue title = c.value(QLatin1String("noticeTitle"));
    if (!title.isString())
        throw std::runtime_error("SystemNotice: noticeTitle is missing");
    notice->noticeTitle = title.toString();
    notice->noticeContent = c.value(QLatin1String("noticeContent")).toString();
    notice->createTime = integerOf(c.value(QLatin1String("createTime")), "createTime");
    const QJsonValue updated = c.value(QLatin1String("updateTime"));
    notice->updateTime = (updated.isUndefined() || updated.isNull()) ? notice->createTime : integerOf(updated, "updateTime");
    notice->ownerId = owner;
    notice->noticeKey = QString::number(notice->noticeId) + QLatin1Char('_') + QString::number(owner);
    m_store->saveSystemNotice(notice);
    if (m_targets.addNoticeItem)
        m_targets.addNoticeItem(notice);
}

} // namespace quorix
