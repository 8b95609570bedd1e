/*
 * Loads the people who can be added to or removed from the open group, keeps the user's choice
 * among them, and carries out the change. The choice lives in two parallel lists of ids and names,
 * mirrored into the row model as ticks by a signal. Carrying it out freezes the choice into a
 * request, posts it, writes a system line into the group's chat and then reads the group's data
 * again. Loads are numbered so that only the newest may fill the list, and the member calls
 * remember their own group, because the open chat can change while they wait.
 */
#include "contacts/OperateGroupMemberPageModel.h"

#include "chat/ChatPageModel.h"
#include "contacts/ContactRules.h"
#include "contacts/ContactsLog.h"
#include "core/CurrentUser.h"
#include "core/LoadingOverlayState.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "i18n/LocalizationHelper.h"
#include "net/ApiService.h"
#include "store/records/ChatCodes.h"
#include "wire/GroupMemberWire.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

namespace quorix::contacts {

namespace {

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

QList<MemberPickListModel::Entry> addableEntries(const QJsonArray &data)
{
    QList<MemberPickListModel::Entry> entries;
    for (const QJsonValue &v : data) {
        const wire::AddableFriendJson f = wire::AddableFriendJson::fromJson(v.toObject());
        const wire::FriendsItemJson &item = f.friendItem;
        // Two names are kept: the one to show, picked by displayName() from three candidates, and
        // the plain user name beside it.
        entries.append({item.friendId, displayName(item.friendName, item.realName, item.userName), item.userName,
                        item.headImg, item.chatNumber, item.friendMobile, indexLetter(f.initials)});
    }
    // By letter, "#" last, keeping the server's order within a letter.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return letterBefore(a.firstLetter, b.firstLetter); });
    return entries;
}

QList<MemberPickListModel::Entry> removableEntries(const QJsonArray &data, qint64 me)
{
    QList<MemberPickListModel::Entry> entries;
    for (const QJsonValue &v : data) {
        const wire::DelFriendJson m = wire::DelFriendJson::fromJson(v.toObject());
        if (m.userId == me)
            continue; // the user never removes himself here
        // The empty letter keeps the row model from drawing headers in this list, since it asks
        // for a non-empty letter.
        entries.append({m.userId, m.userName, m.userName, m.headImg, m.chatNumber, m.mobile, QString()});
    }
    return entries;
}

QStringList memberNamesOf(const QJsonObject &param)
{
    // The names are read back from the request itself, so the notice in the chat lists the people
    // the request was made for.
    QStringList names;
    const QJsonArray items = param.value(QLatin1String("memberNames")).toArray();
    for (const QJsonValue &v : items)
        names.append(v.toString());
    return names;
}

} // namespace

OperateGroupMemberPageModel::OperateGroupMemberPageModel(ApiService *api, ToastService *toast,
                                                         LoadingOverlayState *overlay, CurrentUser *user,
                                                         chat::ChatPageModel *chat, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_toast(toast)
    , m_overlay(overlay)
    , m_user(user)
    , m_chat(chat)
    , m_entries(new MemberPickListModel(this))
{
    // The row model has no other source for its ticks, so a change to m_selectedIds must be
    // followed by selectionChanged or the rows show an outdated choice.
    connect(this, &OperateGroupMemberPageModel::selectionChanged, this,
            [this] { m_entries->setSelected(m_selectedIds); });
}

OperateGroupMemberPageModel *OperateGroupMemberPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<OperateGroupMemberPageModel>();
}

QVariantList OperateGroupMemberPageModel::selectedIdList() const
{
    QVariantList ids;
    for (qint64 id : m_selectedIds)
        ids.append(id);
    return ids;
}

void OperateGroupMemberPageModel::updateSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_entries->setSearchText(text);
    emit searchTextChanged();
}

void OperateGroupMemberPageModel::getMemberList(const QString &mode)
{
    // Asking for the same mode again keeps the present rows until the new reply replaces them; a
    // change of mode empties them first.
    if (mode != m_operateType) {
        m_operateType = mode;
        // The other list's rows must not show while this one loads.
        m_entries->setEntries({});
        setLetterList({});
        emit operateTypeChanged();
    }
    if (adding())
        getMyFriendListForAdd();
    else
        getMyFriendListForDel();
}

void OperateGroupMemberPageModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void OperateGroupMemberPageModel::setLetterList(const QStringList &letters)
{
    if (letters == m_letterList)
        return;
    m_letterList = letters;
    emit letterListChanged();
}

QCoro::Task<bool> OperateGroupMemberPageModel::getMyFriendListForAdd()
{
    co_return co_await loadList(true);
}

QCoro::Task<bool> OperateGroupMemberPageModel::getMyFriendListForDel()
{
    co_return co_await loadList(false);
}

// The mode comes as a parameter and is not read from m_operateType after the wait, when the dialog
// may have switched to the other list.
QCoro::Task<bool> OperateGroupMemberPageModel::loadList(bool adding)
{
    QPointer<OperateGroupMemberPageModel> self(this);
    // If load 5 starts while load 4 is waiting, the reply to 4 no longer matches and is dropped,
    // whichever arrives first.
    const int request = ++m_listRequest;
    const QString groupId = m_chat->chatGroupId();
    setLoading(true);
    bool done = false;
    try {
        const ApiReply reply =
            co_await m_api->post(adding ? AddListPath : DelListPath, wire::groupFriendListParam(groupId));
        if (!self || request != m_listRequest)
            co_return false;
        if (checkReply(reply, m_toast)) {
            QStringList letters;
            if (adding) {
                const QList<MemberPickListModel::Entry> entries = addableEntries(reply.data.toArray());
                for (const auto &e : entries) {
                    // The entries are sorted, so first appearance gives the order of the letter
                    // bar: A, A, B, # becomes [A, B, #].
                    if (!letters.contains(e.firstLetter))
                        letters.append(e.firstLetter); // already in letter order
                }
                m_entries->setEntries(entries);
            } else {
                // letters stays empty on this branch, which clears the letter bar for the removal
                // list.
                m_entries->setEntries(removableEntries(reply.data.toArray(), m_user->id()));
            }
            setLetterList(letters);
            // A refused reply does not get here, so the rows and letters shown before stay in
            // place.
            done = true;
        }
    } catch (const std::exception &e) {
        qCWarning(lcContacts).noquote() << (adding ? "❌ getMyFriendListForAdd 出错 " : "❌ getMyFriendListForDel 出错 ")
                                               + errorText(e);
        if (self && adding)
            m_toast->showToast(strings().httpErrorTips(), ToastService::Error);
    }
    // An overtaken load leaves the flag alone, as the newer one is still running and will clear
    // it.
    if (self && request == m_listRequest)
        setLoading(false);
    co_return done;
}

// Ticks or unticks. Ids and names share their positions, so both lists change at the same index:
// with [7, 9] and ["Ann", "Bob"], a second call for 7 leaves [9] and ["Bob"].
void OperateGroupMemberPageModel::addMember(qint64 id, const QString &name)
{
    const qsizetype at = m_selectedIds.indexOf(id);
    if (at >= 0) {
        m_selectedIds.removeAt(at);
        m_selectedNames.removeAt(at);
    } else {
        m_selectedIds.append(id);
        m_selectedNames.append(name);
    }
    emit selectionChanged();
}

void OperateGroupMemberPageModel::clearSelection()
{
    if (m_selectedIds.isEmpty() && m_selectedNames.isEmpty())
        return;
    m_selectedIds.clear();
    m_selectedNames.clear();
    emit selectionChanged();
}

void OperateGroupMemberPageModel::cancelOperate()
{
    clearSelection();
}

QString OperateGroupMemberPageModel::confirmationText() const
{
    if (m_selectedIds.isEmpty())
        return {};
    return adding() ? strings().addMemberTips() : strings().deleteMemberTips();
}

void OperateGroupMemberPageModel::operate()
{
    sureOperate();
}

QCoro::Task<bool> OperateGroupMemberPageModel::sureOperate()
{
    // Nothing is sent without a choice, a signed-in user and an open group, and in these cases the
    // choice is kept.
    if (m_selectedIds.isEmpty() || !m_user->isSet() || m_chat->chatGroupId().isEmpty())
        co_return false;
    // Built before the first wait, so switching to another chat or ticking more rows does not
    // alter what is sent.
    const QJsonObject param =
        wire::operateMemberParam(m_chat->chatGroupId(), m_user->id(), m_selectedNames, m_selectedIds);
    QPointer<OperateGroupMemberPageModel> self(this);
    const bool done = adding() ? co_await addMemberForGroup(param) : co_await deleteMemberForGroup(param);
    // A refused operation empties the choice too: the list is read again anyway.
    if (self)
        clearSelection();
    co_return done;
}

QCoro::Task<bool> OperateGroupMemberPageModel::addMemberForGroup(QJsonObject param)
{
    const QString inviter = m_user->isSet() ? m_user->user()->userName : QString();
    co_return co_await runMemberCall(AddPath, param, wire::joinMembersNotice(inviter, memberNamesOf(param)), true);
}

QCoro::Task<bool> OperateGroupMemberPageModel::deleteMemberForGroup(QJsonObject param)
{
    // Only the owner removes members; the server refuses anyone else as well.
    if (!m_chat->isOwner()) {
        // Ends without a request, and sureOperate() then empties the choice as after a refusal by
        // the server.
        m_toast->showToast(strings().onlyOwnerCanModify(), ToastService::Error);
        co_return false;
    }
    co_return co_await runMemberCall(DeletePath, param, wire::deleteMembersNotice(memberNamesOf(param)), false);
}

QCoro::Task<bool> OperateGroupMemberPageModel::runMemberCall(QString path, QJsonObject param, QJsonObject notice,
                                                             bool adding)
{
    QPointer<OperateGroupMemberPageModel> self(this);
    // Taken from the request, since by the time the reply comes m_chat may have another group
    // open.
    const QString groupId = param.value(QLatin1String("chatGroupId")).toString();
    m_overlay->show();
    bool done = false;
    try {
        const ApiReply reply = co_await m_api->post(path, param);
        if (!self)
            co_return false;
        // The overlay covers just the member call. The system line and the refreshes below run
        // after it is gone, so they do not block the user.
        m_overlay->hide();
        done = checkReply(reply, m_toast);
        // The line belongs to this group, whichever chat is open by now (and whatever the
        // group's restriction); the lists shown are the open chat's.
        if (done) {
            chat::ChatPageModel::GroupOverride into;
            into.groupId = groupId;
            co_await m_chat->sendMsg(store::SystemLine, store::TextContent, notice, into);
            // From here on the early exits return true: the server has accepted the change, and
            // just the refresh is skipped. With another chat open, the calls below would read that
            // chat's data and not this group's.
            if (!self || m_chat->chatGroupId() != groupId)
                co_return true;
            co_await m_chat->getChatGroupInfo();
            if (!self)
                co_return true;
            // Started without waiting: the load runs on beside the member refresh below, guarded
            // by its own pointer and request number.
            if (adding)
                getMyFriendListForAdd();
            else
                getMyFriendListForDel();
            co_await m_chat->getChatGroupMembers();
        }
    } catch (const std::exception &e) {
        if (self)
            m_overlay->hide();
        qCWarning(lcContacts).noquote() << (adding ? "❌ addMemberForGroup 出错 " : "❌ deleteMemberForGroup 出错 ")
                                               + errorText(e);
    }
    // done was set as soon as the reply was checked, so an exception in the notice or the refresh
    // still reports an accepted change as true.
    co_return done;
}

void OperateGroupMemberPageModel::reset()
{
    // Makes a load still on its way outdated, so it cannot fill the emptied list. Such a load will
    // not clear the loading flag either, which is why that is done below.
    ++m_listRequest;
    m_entries->setEntries({});
    updateSearchText(QString());
    // Also unticks the rows, through the connection made in the constructor.
    clearSelection();
    setLetterList({});
    setLoading(false);
    // With the mode empty, the next getMemberList() with a non-empty mode counts as a change and
    // announces it, even if it names the mode used before.
    if (!m_operateType.isEmpty()) {
        m_operateType.clear();
        emit operateTypeChanged();
    }
}

} // namespace quorix::contacts
