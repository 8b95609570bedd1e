#include "notify/LocalNotificationService.h"

#include "chat/ChatPageModel.h"
#include "core/Clock.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "notify/NotifyLog.h"
#include "store/local/LocalStoreManager.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace quorix {

LocalNotificationService::LocalNotificationService(NotificationSink *sink, chat::ChatPageModel *chat,
                                                   store::LocalStoreManager *store, MainLayoutPageModel *layout,
                                                   QObject *parent)
    : QObject(parent)
    , m_sink(sink)
    , m_chat(chat)
    , m_store(store)
    , m_layout(layout)
{
    m_sink->setParent(this);
}

QCoro::Task<void> LocalNotificationService::init()
{
    if (m_initialised)
        co_return;
    m_initialised = true;
    connect(m_sink, &NotificationSink::clicked, this, [this](const QString &payload) {
        // Started without waiting: a second click runs interleaved and the last one to finish
        // decides which conversation is open.
        handleNotificationClick(payload);
    });
    QCoro::Task<void> registering = m_sink->init(NotificationRegistration{AppName, AppId, AppGuid});
    co_await registering;
}

void LocalNotificationService::showNotification(const QString &body, const QVariantMap &payload,
                                                const QString &title)
{
    const QString text =
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(payload)).toJson(QJsonDocument::Compact));
    const qint64 id = Clock::instance()->nowMs() / 1000;
    m_sink->show(id, title, body, text);
}

QString LocalNotificationService::titleFor(const QJsonObject &payload)
{
    if (payload.value(u"groupType").toInteger() == 1)
        return payload.value(u"groupName").toString() + QStringLiteral("【")
               + QString::number(payload.value(u"memberCounts").toInteger()) + QStringLiteral("】");
    return payload.value(u"userName").toString();
}

QCoro::Task<void> LocalNotificationService::handleNotificationClick(QString payloadText)
{
    if (payloadText.isEmpty())
        co_return;
    QPointer<LocalNotificationService> self(this);
    try {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(payloadText.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw std::invalid_argument(parseError.errorString().toStdString());
        if (!document.isObject())
            throw std::invalid_argument("payload is not a JSON object");
        const QJsonObject payload = document.object();
        // Anything but a group id as text would open a conversation that does not exist.
        const QString groupId = payload.value(u"groupId").toString();
        if (groupId.isEmpty())
            throw std::invalid_argument("payload has no groupId");
        if (!m_chat || !m_store || !m_layout)
            throw std::logic_error("the chat models are gone");

        QCoro::Task<void> opening = m_chat->updateChatGroupId(groupId);
        co_await opening;
        if (!self || !m_chat || !m_store || !m_layout)
            co_return;
        m_store->updateUnReadNum(groupId);
        m_chat->getChatMsgList();
        m_layout->updateMenuKey(MainLayoutPageModel::MenuMsg);
        m_layout->updateChatTitle(titleFor(payload));
    } catch (const std::exception &e) {
        qCWarning(lcNotify).noquote() << "❌ 解析通知 payload 失败: " + QString::fromUtf8(e.what());
    }
}

} // namespace quorix
