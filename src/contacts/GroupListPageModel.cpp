/*
 * Keeps a snapshot of the cached conversations and derives from it the rows that a QML dialog
 * shows. Loading the snapshot, changing the search text and resetting all end in one filtering
 * pass, which replaces the rows and the empty flag together before it signals. Opening a group
 * looks in the snapshot, not in the filtered rows, and passes the id and title on as a signal.
 */
#include "contacts/GroupListPageModel.h"

#include "contacts/ContactRules.h"
#include "core/ModelRegistry.h"
#include "i18n/LocalizationHelper.h"
#include "store/records/ChatCodes.h"

namespace quorix::contacts {

GroupListPageModel::GroupListPageModel(store::LocalStoreManager *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

GroupListPageModel *GroupListPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<GroupListPageModel>();
}

// "Team" with 5 members gives "Team(5)". ImproveGroupInfoPageModel builds the title of a new group
// here too, so both read alike.
QString GroupListPageModel::chatTitle(const QString &name, qint64 memberCounts)
{
    return name + QLatin1Char('(') + QString::number(memberCounts) + QLatin1Char(')');
}

void GroupListPageModel::updateGroupList()
{
    m_all = m_store->getUserMsgList();
    filter();
}

void GroupListPageModel::updateSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    filter();
}

void GroupListPageModel::filter()
{
    const QString needle = searchNeedle(m_searchText);
    QString suffix; // read when there is a group to label (a reset has none)
    QVariantList shown;
    bool any = false;
    for (const auto &c : std::as_const(m_all)) {
        if (!needle.isEmpty() && !c->groupName.contains(needle, Qt::CaseInsensitive))
            continue;
        // Set before the type check: a search that matches just a one-to-one chat leaves the list
        // empty but noConversation false.
        any = true;
        if (c->groupType != store::GroupChat)
            continue;
        if (suffix.isEmpty())
            suffix = QStringLiteral("【") + strings().group() + QStringLiteral("】");
        shown.append(QVariantMap{{QStringLiteral("groupId"), c->groupId},
                                 {QStringLiteral("groupName"), c->groupName},
                                 {QStringLiteral("groupAvatar"), c->groupAvatar},
                                 {QStringLiteral("memberCounts"), c->memberCounts},
                                 {QStringLiteral("label"), c->groupName + suffix}});
    }
    m_shown = shown;
    m_noConversation = !any;
    emit groupListChanged();
}

void GroupListPageModel::goGroupChat(const QString &groupId)
{
    // An id that is not in the snapshot emits nothing.
    for (const auto &c : std::as_const(m_all)) {
        if (c->groupId == groupId) {
            emit groupChatRequested(groupId, chatTitle(c->groupName, c->memberCounts));
            return;
        }
    }
}

void GroupListPageModel::reset()
{
    // Emptied before filter() runs, which then publishes an empty list with noConversation true.
    m_all.clear();
    m_searchText.clear();
    emit searchTextChanged();
    filter();
}

} // namespace quorix::contacts
