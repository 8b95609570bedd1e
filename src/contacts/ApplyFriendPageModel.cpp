/*
 * Holds the friend request form and posts it. The target comes in through updateIdMobile(), which
 * has to run before addFriend(), because sendRequest() copies whatever target, remark and greeting
 * are stored at that moment. The busy flag is both what QML shows and the lock that keeps a second
 * request from starting. reset() empties the form and lets the greeting be preset again.
 */
#include "contacts/ApplyFriendPageModel.h"

#include "contacts/ContactsLog.h"
#include "core/CurrentUser.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"
#include "wire/FriendWire.h"

#include <QPointer>

namespace quorix::contacts {

ApplyFriendPageModel::ApplyFriendPageModel(ApiService *api, ToastService *toast, CurrentUser *user, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_toast(toast)
    , m_user(user)
{
}

ApplyFriendPageModel *ApplyFriendPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<ApplyFriendPageModel>();
}

void ApplyFriendPageModel::setDescription(const QString &text)
{
    if (text == m_description)
        return;
    m_description = text;
    emit descriptionChanged();
}

void ApplyFriendPageModel::setRemark(const QString &text)
{
    if (text == m_remark)
        return;
    m_remark = text;
    emit remarkChanged();
}

void ApplyFriendPageModel::setSubmitBtnLoad(bool busy)
{
    if (busy == m_submitBtnLoad)
        return;
    m_submitBtnLoad = busy;
    emit submitBtnLoadChanged();
}

void ApplyFriendPageModel::updateIdMobile(qint64 friendId, const QString &mobile, const QString &name)
{
    // A flag decides this, not an empty text, so a greeting the user has deleted stays deleted
    // until reset().
    if (!m_descriptionSet) {
        // "我是", a blank and the user's name; kept as typed afterwards.
        const auto user = m_user->user();
        setDescription(strings().iAm() + QLatin1Char(' ') + (user ? user->userName : QString()));
        m_descriptionSet = true;
    }
    // The remark is for this person: what was typed for someone else does not stay.
    if (friendId != m_friendId)
        setRemark(QString());
    // Stored only after the comparison above, which needs the previous id; opening the same person
    // again keeps the remark.
    m_friendId = friendId;
    m_friendMobile = mobile;
    m_friendName = name;
    emit targetChanged();
}

void ApplyFriendPageModel::addFriend()
{
    sendRequest();
}

QCoro::Task<void> ApplyFriendPageModel::sendRequest()
{
    // The flag is set before the co_await below, so a second click while the reply is pending
    // returns here.
    if (m_submitBtnLoad)
        co_return;
    // The model may be destroyed during the await; the pointer is then null and no member may be
    // touched.
    QPointer<ApplyFriendPageModel> self(this);
    wire::ApplyFriendParam param;
    param.friendId = m_friendId;
    param.friendName = m_friendName;
    param.friendTag = m_remark;
    param.friendMobile = m_friendMobile;
    param.friendPower = 0;
    param.description = m_description;
    setSubmitBtnLoad(true);
    try {
        const QJsonObject body = param.toJson();
        const ApiReply reply = co_await m_api->post(AddFriendPath, body);
        if (!self)
            co_return;
        if (checkReply(reply, m_toast)) {
            m_toast->showToast(strings().friendApplySent(), ToastService::Success);
            emit sent();
        }
    } catch (const std::exception &e) {
        // A failure that throws is only logged; control then goes on to release the button below.
        qCWarning(lcContacts).noquote() << "❌ addFriend 出错 " + QString::fromUtf8(e.what());
    }
    if (self)
        setSubmitBtnLoad(false);
}

void ApplyFriendPageModel::reset()
{
    m_descriptionSet = false;
    setDescription(QString());
    setRemark(QString());
    m_friendId = 0;
    m_friendMobile.clear();
    m_friendName.clear();
    emit targetChanged();
}

} // namespace quorix::contacts
