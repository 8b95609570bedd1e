/*
 * Turns messages and calls into notifications for the sink, and the sink's signals back into
 * requests for the rest of the program. The link between the two is the payload, a JSON text that
 * goes out with a notification and comes back with the user's action: "groupId" marks a
 * conversation, "call" a ringing call. It also carries m_session, and endSession raises that
 * number, so actions on notifications of an ended session are ignored. init must run first, since
 * it connects the signals.
 */
#include "notify/LocalNotificationService.h"

#include "core/Clock.h"
#include "i18n/LocalizationHelper.h"
#include "notify/NotifyLog.h"
#include "realtime/IncomingMessage.h"
#include "store/records/ChatCodes.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace quorix {

namespace {

QString groupWord()
{
    return LocalizationHelper::texts().group();
}

} // namespace

LocalNotificationService::LocalNotificationService(NotificationSink *sink, QObject *parent)
    : QObject(parent)
    , m_sink(sink)
{
    // Takes ownership of the sink, which must not be null.
    m_sink->setParent(this);
}

QCoro::Task<void> LocalNotificationService::init()
{
    if (m_initialised)
        co_return;
    // Set before the wait, so a second call does not connect the signals again and handle each
    // click twice.
    m_initialised = true;
    // Connected before the sink is initialised, so an action reported during registration is not
    // lost.
    connect(m_sink, &NotificationSink::clicked, this,
            [this](const QString &payload) { handleNotificationClick(payload); });
    connect(m_sink, &NotificationSink::markReadRequested, this,
            [this](const QString &payload) { handleMarkRead(payload); });
    connect(m_sink, &NotificationSink::replied, this,
            [this](const QString &payload, const QString &text) { handleReply(payload, text); });
    connect(m_sink, &NotificationSink::callAnswerRequested, this, [this](const QString &payload) {
        if (const QString call = callOf(payload); !call.isEmpty())
            emit callAnswerRequested(call);
    });
    connect(m_sink, &NotificationSink::callRejectRequested, this, [this](const QString &payload) {
        if (const QString call = callOf(payload); !call.isEmpty())
            emit callRejectRequested(call);
    });
    QCoro::Task<void> registering = m_sink->init(NotificationRegistration{AppName, AppId, AppGuid});
    co_await registering;
}

void LocalNotificationService::notifyMessage(const store::Shared<store::ChatMsgModel> &msg)
{
    const bool group = msg->groupType == store::GroupChat;
    // Group "Team" with sender "Ann" and preview "hi" shows "Ann: hi" under the group's name; a
    // single chat shows "Ann" and "hi".
    const QString title =
        group ? msg->groupName + QStringLiteral("【") + groupWord() + QStringLiteral("】") : msg->userName;
    const QString preview = messagePreview(*msg);
    const QString body = group ? msg->userName + QStringLiteral(": ") + preview : preview;
    const QVariantMap payload{{QStringLiteral("groupId"), msg->groupId},
                              {QStringLiteral("groupType"), msg->groupType},
                              {QStringLiteral("groupName"), msg->groupName},
                              {QStringLiteral("memberCounts"), msg->memberCounts},
                              {QStringLiteral("userName"), msg->userName}};
    showNotification(body, payload, title);
}

void LocalNotificationService::showNotification(const QString &body, const QVariantMap &payload, const QString &title)
{
    QJsonObject carried = QJsonObject::fromVariantMap(payload);
    // Inserted last, so it replaces a "session" the caller may have passed; readPayload and callOf
    // compare it later.
    carried.insert(QStringLiteral("session"), m_session);
    const QString text = QString::fromUtf8(QJsonDocument(carried).toJson(QJsonDocument::Compact));
    const qint64 id = Clock::instance()->nowMs() / 1000;
    m_sink->show(id, title, body, text);
}

QString LocalNotificationService::titleFor(const QJsonObject &payload)
{
    // The title for the opened conversation, not the one shown: a group "Team" of 5 gives
    // "Team【5】", anything else the user name.
    if (payload.value(u"groupType").toInteger() == 1)
        return payload.value(u"groupName").toString() + QStringLiteral("【")
               + QString::number(payload.value(u"memberCounts").toInteger()) + QStringLiteral("】");
    return payload.value(u"userName").toString();
}

// nullopt means the action is dropped: quietly for an empty text, with a warning for broken JSON
// or a groupId that is missing or not a string (the number 42 reads as an empty text), with an
// info line for an ended session.
std::optional<QJsonObject> LocalNotificationService::readPayload(const QString &payloadText) const
{
    if (payloadText.isEmpty())
        return std::nullopt;
    try {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(payloadText.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw std::invalid_argument(parseError.errorString().toStdString());
        if (!document.isObject())
            throw std::invalid_argument("payload is not a JSON object");
        const QJsonObject payload = document.object();
        // Anything but a group id as text would open a conversation that does not exist.
        if (payload.value(u"groupId").toString().isEmpty())
            throw std::invalid_argument("payload has no groupId");
        if (payload.value(u"session").toInteger() != m_session) {
            qCInfo(lcNotify).noquote() << "⚠️ 通知属于已结束的会话，点击不处理";
            return std::nullopt;
        }
        return payload;
    } catch (const std::exception &e) {
        qCWarning(lcNotify).noquote() << "❌ 解析通知 payload 失败: " + QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

void LocalNotificationService::notifyIncomingCall(const QString &callId, const QString &name, bool video)
{
    if (callId.isEmpty())
        return;
    const QJsonObject carried{{QStringLiteral("call"), callId}, {QStringLiteral("session"), m_session}};
    const QString text = QString::fromUtf8(QJsonDocument(carried).toJson(QJsonDocument::Compact));
    // Kept because withdraw() is given the payload text, while withdrawCall has only the call id.
    m_callPayloads.insert(callId, text);
    m_sink->showCall(Clock::instance()->nowMs() / 1000, name,
                     video ? QStringLiteral("邀请你视频通话") : QStringLiteral("邀请你语音通话"), text);
}

void LocalNotificationService::withdrawCall(const QString &callId)
{
    // take() also forgets the call, and gives an empty text for an unknown one, so a repeated
    // withdrawal does nothing.
    const QString text = m_callPayloads.take(callId);
    if (!text.isEmpty())
        m_sink->withdraw(text);
}

void LocalNotificationService::notifyMissedCall(const QString &chatGroupId, const QString &name, bool video)
{
    if (chatGroupId.isEmpty())
        return;
    // An ordinary conversation payload without "call", so a click opens the chat rather than a
    // call window.
    const QVariantMap payload{{QStringLiteral("groupId"), chatGroupId},
                              {QStringLiteral("groupType"), qint64(store::SingleChat)},
                              {QStringLiteral("groupName"), name},
                              {QStringLiteral("memberCounts"), 2},
                              {QStringLiteral("userName"), name}};
    showNotification(video ? QStringLiteral("未接视频通话") : QStringLiteral("未接语音通话"), payload, name);
}

QString LocalNotificationService::callOf(const QString &payloadText) const
{
    // Message payloads come through here as well, so nothing is logged: broken JSON, another
    // session or no "call" all give an empty text.
    const QJsonObject payload = QJsonDocument::fromJson(payloadText.toUtf8()).object();
    if (payload.value(u"session").toInteger() != m_session)
        return QString();
    return payload.value(u"call").toString();
}

void LocalNotificationService::handleNotificationClick(const QString &payloadText)
{
    // A ringing call's notification brings its window up.
    if (const QString call = callOf(payloadText); !call.isEmpty()) {
        // Calls are handled first: their payload has no groupId, and readPayload would report it
        // as broken.
        emit callWindowRequested(call);
        return;
    }
    if (const auto payload = readPayload(payloadText))
        emit conversationRequested(payload->value(u"groupId").toString(), titleFor(*payload));
}

void LocalNotificationService::handleMarkRead(const QString &payloadText)
{
    if (const auto payload = readPayload(payloadText))
        emit markReadRequested(payload->value(u"groupId").toString());
}

void LocalNotificationService::handleReply(const QString &payloadText, const QString &text)
{
    // Blanks alone are no reply; otherwise the text goes on as typed, untrimmed.
    if (text.trimmed().isEmpty())
        return;
    if (const auto payload = readPayload(payloadText))
        emit replyRequested(payload->value(u"groupId").toString(), text);
}

void LocalNotificationService::endSession()
{
    // Raised before withdrawAll, so an action the sink reports meanwhile already counts as stale:
    // a payload with session 3 no longer matches once m_session is 4.
    ++m_session;
    m_callPayloads.clear();
    m_sink->withdrawAll();
}

} // namespace quorix
