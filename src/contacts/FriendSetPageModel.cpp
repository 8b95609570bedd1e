#include "contacts/FriendSetPageModel.h"

#include "contacts/ContactsLog.h"
#include "contacts/ContactsPageModel.h"
#include "contacts/FriendInfoPageModel.h"
#include "core/LoadingOverlayState.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"
#include "store/local/LocalStoreManager.h"

#include <QPointer>

namespace quorix::contacts {

FriendSetPageModel::FriendSetPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast,
                                       LoadingOverlayState *overlay, FriendInfoPageModel *info,
                                       ContactsPageModel *contacts, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_toast(toast)
    , m_overlay(overlay)
    , m_info(info)
    , m_contacts(contacts)
{
}

FriendSetPageModel *FriendSetPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<FriendSetPageModel>();
}

void FriendSetPageModel::setRemarkText(const QString &text)
{
    if (text == m_remark)
        return;
    m_remark = text;
    emit remarkChanged();
}

void FriendSetPageModel::initRemark()
{
    setRemarkText(m_info->displayName());
}

void FriendSetPageModel::setRemark()
{
    saveRemark();
}

QCoro::Task<void> FriendSetPageModel::saveRemark()
{
    const auto contact = m_info->contact();
    if (!contact || m_busy)
        co_return;
    QPointer<FriendSetPageModel> self(this);
    m_busy = true;
    m_overlay->show();
    try {
        const QJsonObject body{{"friendId", contact->friendId}, {"friendName", m_remark}};
        const ApiReply reply = co_await m_api->post(RemarkPath, body);
        if (!self)
            co_return;
        if (checkReply(reply, m_toast)) {
            m_toast->showToast(strings().setSuccess(), ToastService::Success);
            co_await m_contacts->getMyFriendList();
            if (!self)
                co_return;
            m_info->updateFriendInfo(contact->mobile);
        }
    } catch (const std::exception &e) {
        qCWarning(lcContacts).noquote() << "❌ setRemark 出错 " + QString::fromUtf8(e.what());
    }
    if (self) {
        m_overlay->hide();
        m_busy = false;
    }
}

void FriendSetPageModel::deleteMsg()
{
    const auto contact = m_info->contact();
    if (!contact)
        return;
    // The conversation is found by the friend, whoever started it; success is told once no
    // history of the friend is left (also when there was none).
    try {
        const QString groupId = m_store->singleChatWith(contact->friendId);
        if (groupId.isEmpty() || m_store->clearHistory(groupId))
            m_toast->showToast(strings().deleteSuccess(), ToastService::Success);
    } catch (const std::exception &e) {
        qCWarning(lcContacts).noquote() << "❌ deleteMsg 出错 " + QString::fromUtf8(e.what());
    }
}

void FriendSetPageModel::deleteFriend()
{
    removeFriend();
}

QCoro::Task<void> FriendSetPageModel::removeFriend()
{
    const auto contact = m_info->contact();
    if (!contact || m_busy)
        co_return;
    QPointer<FriendSetPageModel> self(this);
    m_busy = true;
    m_overlay->show();
    try {
        const QJsonObject body{{"friendId", contact->friendId}};
        const ApiReply reply = co_await m_api->post(DeletePath, body);
        if (!self)
            co_return;
        if (checkReply(reply, m_toast)) {
            // Found before the contact goes (it remembers the conversation). The clear mark keeps
            // the old messages away should the conversation come back with a new friendship.
            const QString groupId = m_store->singleChatWith(contact->friendId);
            m_store->deleteFriend(contact->friendId);
            if (!groupId.isEmpty()) {
                m_store->clearHistory(groupId);
                m_store->deleteMessage(groupId);
            }
            m_contacts->initContacts();
            m_toast->showToast(strings().deleteSuccess(), ToastService::Success);
            emit friendDeleted();
        }
    } catch (const std::exception &e) {
        qCWarning(lcContacts).noquote() << "❌ deleteFriend 出错 " + QString::fromUtf8(e.what());
    }
    if (self) {
        m_overlay->hide();
        m_busy = false;
    }
}

void FriendSetPageModel::reset()
{
    setRemarkText(QString());
}

} // namespace quorix::contacts
