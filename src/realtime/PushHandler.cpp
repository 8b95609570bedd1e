/*
 * Parses one pushed text frame, looks its code up in a route table and runs the matching handler,
 * which converts the JSON into records, writes them to the store and emits signals. Handlers
 * report failure by throwing: handleFrame() catches std::exception and logs it, so callers see no
 * error. Chat messages and friend-check refusals both take their merge context from
 * mergeForIncoming(). Nothing is remembered between frames here; repeats are recognised by asking
 * the store.
 */
#include "realtime/PushHandler.h"

#include "core/ChatFocus.h"
#include "core/CurrentUser.h"
#include "realtime/IncomingMessage.h"
#include "realtime/RealtimeLog.h"
#include "store/records/ChatCodes.h"
#include "store/records/JsonValues.h"
#include "store/records/RecordKeys.h"
#include "wire/PushRecords.h"
#include "wire/RecordConverters.h"
#include "wire/SendMsgParam.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace quorix {

using store::ChatMsgModel;

// The pointers are kept as given and not owned. The handlers use store and focus without a null
// check, so both must be valid whenever a frame arrives; only user may be null.
PushHandler::PushHandler(store::LocalStoreManager *store, CurrentUser *user, ChatFocus *focus, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_user(user)
    , m_focus(focus)
{
}

QString PushHandler::friendCheckText()
{
    return QStringLiteral("对方开启了好友验证，你还不是他（她）朋友，请先发送朋友验证请求，对方验证通过后，才能聊天。");
}

qint64 PushHandler::currentUserId() const
{
    // Throwing ends the handler before it has stored or emitted anything, because each handler
    // that needs the id asks for it ahead of those steps.
    if (!m_user || !m_user->isSet())
        throw std::runtime_error("no user record is loaded");
    return m_user->id();
}

void PushHandler::handleFrame(const QString &frame)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8(), &parseError);
    // This also drops valid JSON whose top level is an array; the logged parser text then reports
    // no error.
    if (!doc.isObject()) {
        qCWarning(lcRealtime).noquote() << "❌ 无法解析的 WebSocket 消息，已丢弃: " + parseError.errorString();
        return;
    }
    const QJsonObject root = doc.object();
    // toString() yields an empty string for a non-string value, so a numeric 440 matches no route
    // while the string "440" does.
    const QString code = root.value(QLatin1String("code")).toString();
    const QJsonValue messageValue = root.value(QLatin1String("message"));
    qCDebug(lcRealtime).noquote() << "📩 收到 WebSocket 消息 " + code;
    // A message that is not an object is logged as {}, since toObject() returns an empty object
    // for it.
    qCDebug(lcRealtime).noquote() << "📩 收到 WebSocket 消息: "
                                         + QString::fromUtf8(
                                             QJsonDocument(messageValue.toObject()).toJson(QJsonDocument::Compact));

    // Every code the client acts on: whether its "message" must be an object, and who handles
    // it. Other codes are ignored.
    struct Route
    {
        QLatin1String code;
        bool needsMessage;
        void (PushHandler::*handle)(const QJsonObject &);
    };
    static constexpr Route routes[] = {
        {QLatin1String("Chatting"), true, &PushHandler::handleChat},
        {QLatin1String("LaunchGroup"), true, &PushHandler::handleChat},
        {QLatin1String("FriendBindChange"), false, &PushHandler::handleFriendBind},
        {QLatin1String("440"), true, &PushHandler::handleFriendCheck},
        {QLatin1String("FriendCircle"), true, &PushHandler::handleMoment},
        {QLatin1String("SystemNotice"), true, &PushHandler::handleNotice},
    };
    const auto route =
        std::find_if(std::begin(routes), std::end(routes), [&](const Route &r) { return r.code == code; });
    if (route == std::end(routes))
        return;
    try {
        // Throwing here shares the log line below with handler failures. FriendBindChange skips
        // the check and its handler ignores the object it is given. Whatever a handler emitted or
        // stored before throwing stays in effect.
        if (route->needsMessage && !messageValue.isObject())
            throw std::runtime_error("message is not an object");
        (this->*route->handle)(messageValue.toObject());
    } catch (const std::exception &e) {
        qCWarning(lcRealtime).noquote() << "❌ WebSocket 消息处理失败 " + code + ": " + QString::fromUtf8(e.what());
    }
}

void PushHandler::handleFriendBind(const QJsonObject &)
{
    emit friendRelationChanged();
}

void PushHandler::handleChat(const QJsonObject &message)
{
    const wire::SendMsgParam param = wire::SendMsgParam::fromJson(message);
    const qint64 me = currentUserId();
    const ChatMsgModel msg = wire::cachedMessage(param, me);
    const wire::ChatBodyFacts facts = wire::ChatBodyFacts::fromJson(param.contentObject());

    // Group status: only the open chat holds it in memory; the cache learns it on reopening.
    if (facts.groupStatus)
        emit groupStatusChanged(msg.groupId, *facts.groupStatus);

    // The other person accepted a transfer the current user made: mark the own message.
    if (msg.contentType == store::TransferContent && facts.fromUserId == me && msg.sendMsgUserId != me) {
        // The trade code serves as the lookup key for the own message; when the cache has none,
        // nothing is marked. The existing body is extended rather than rebuilt, so its other
        // members survive.
        if (auto own = m_store->getChatMsgItem(facts.tradeCode)) {
            ChatMsgModel accepted = *own;
            QJsonObject body = store::boxValueToJson(own->content).toObject();
            body.insert(QLatin1String("receiveAllFlag"), true);
            body.insert(QLatin1String("receiveTime"), facts.receiveTime);
            accepted.content = store::boxValueFromJson(body);
            m_store->updateChatMsg(accepted);
        }
    }

    // Someone else joined or left a group: its information and members changed.
    static const QStringList membership{QStringLiteral("quitGroup"), QStringLiteral("joinGroupMember"),
                                        QStringLiteral("deleteGroupMember"), QStringLiteral("deleteMember")};
    // For deleteMember, another person's memberId emits groupMembersChanged, while the user's own
    // id skips this and emits groupClosed with "removed" below. A quitGroup carrying the user's
    // own id emits neither.
    if (membership.contains(facts.sysMsgType) && facts.memberId != me)
        emit groupMembersChanged(msg.groupId);
    // The server tells a removed member, and every member of a dismissed group.
    if (facts.sysMsgType == QLatin1String("deleteMember") && facts.memberId == me)
        emit groupClosed(msg.groupId, QStringLiteral("removed"));
    else if (facts.sysMsgType == QLatin1String("dismissGroup"))
        emit groupClosed(msg.groupId, QStringLiteral("dismissed"));

    // This inner try keeps a store failure from reaching handleFrame(), so the echo signal at the
    // end is still emitted.
    try {
        // A push delivered twice is announced once; the user's own messages (from this or
        // another device) and those of a muted conversation are not announced at all.
        const bool repeated = m_store->hasChatMsg(msg.msgKey);
        // The repeat check has to come before this write: afterwards the key would be found for a
        // first delivery too, and no message would be announced.
        m_store->updateChatMsg(msg, mergeForIncoming(msg, me, *m_focus));
        const auto row = m_store->getMessage(msg.groupId);
        // A conversation without a row counts as not muted.
        if (msg.sendMsgUserId != me && !repeated && !(row && row->isMuted)) {
            // Listeners get the cache's copy, which may differ from the pushed one after merging;
            // the local message is only the fallback when the lookup returns nothing.
            const auto stored = m_store->getChatMsg(msg.msgKey);
            emit messageReceived(stored ? stored : std::make_shared<const ChatMsgModel>(msg));
        }
    } catch (const std::exception &e) {
        qCWarning(lcRealtime).noquote() << "❌ 消息无法存入本地缓存: " + QString::fromUtf8(e.what());
    }
    if (msg.sendMsgUserId == me)
        emit ownMessageEchoed(msg.msgId);
}

void PushHandler::handleFriendCheck(const QJsonObject &message)
{
    wire::SendMsgParam param = wire::SendMsgParam::fromJson(message);
    QJsonObject content = param.contentObject();
    // insert() replaces any text or code the server sent. Both must be set before cachedMessage()
    // runs, because the stored record is built from param.
    content.insert(QLatin1String("text"), friendCheckText());
    content.insert(QLatin1String("code"), QStringLiteral("440"));
    param.content = content;
    const qint64 me = currentUserId();
    ChatMsgModel msg = wire::cachedMessage(param, me);
    // Set after the conversion, this overrides whatever type cachedMessage() chose. The line is
    // stored without emitting messageReceived, so a refusal is not announced as a new message.
    msg.messageType = store::SystemLine;
    m_store->updateChatMsg(msg, mergeForIncoming(msg, me, *m_focus));
    // Reached only once the store call has returned; an exception from it skips this signal,
    // unlike the echo in handleChat().
    if (param.userId == me)
        emit ownMessageRefused(param.id);
}

void PushHandler::handleMoment(const QJsonObject &message)
{
    const qint64 owner = currentUserId();
    const wire::MomentPushJson push = wire::MomentPushJson::fromJson(message);
    // The key combines the moment with the signed-in user, so the update addresses that user's own
    // copy.
    const QString key = store::RecordKeys::moment(push.circleId, owner);
    // A push is taken as either a comment or a likes change: if it carries a comment, its likes
    // and isPraise values are not passed on.
    if (push.comment)
        m_store->updateMomentItem(key, std::nullopt, std::nullopt, push.comment);
    else
        m_store->updateMomentItem(key, push.likes, push.isPraise, nullptr);
}

void PushHandler::handleNotice(const QJsonObject &message)
{
    const qint64 owner = currentUserId();
    const store::SystemNoticeModel notice = wire::cachedNotice(wire::NoticePushJson::fromJson(message), owner);
    store::NoticeMerge merge;
    // Read state is sampled on arrival: the notice is stored as read only if noticesShown() is
    // true at this moment.
    merge.read = m_focus->noticesShown();
    merge.conversationTitle = noticeConversationTitle();
    m_store->saveSystemNotice(notice, merge);
}

} // namespace quorix
