#include "contacts/CreateGroupPageModel.h"

#include "contacts/ContactFilterModel.h"
#include "contacts/ContactListModel.h"
#include "core/ModelRegistry.h"
#include "i18n/LocalizationHelper.h"

#include <QSet>

namespace quorix::contacts {

CreateGroupPageModel::CreateGroupPageModel(ContactListModel *directory, QObject *parent)
    : QObject(parent)
    , m_directory(directory)
    , m_filtered(new ContactFilterModel(directory, this))
{
    m_filtered->setMatchMobile(false);
    connect(m_filtered, &ContactFilterModel::searchTextChanged, this, &CreateGroupPageModel::searchTextChanged);
    connect(this, &CreateGroupPageModel::selectedIdsChanged, this, [this] { m_filtered->setSelected(m_selected); });
    connect(directory, &QAbstractItemModel::rowsRemoved, this, &CreateGroupPageModel::schedulePrune);
    connect(directory, &QAbstractItemModel::dataChanged, this, &CreateGroupPageModel::schedulePrune);
    connect(directory, &QAbstractItemModel::modelReset, this, &CreateGroupPageModel::schedulePrune);
}

void CreateGroupPageModel::schedulePrune()
{
    if (m_pruneScheduled)
        return;
    m_pruneScheduled = true;
    QMetaObject::invokeMethod(this, &CreateGroupPageModel::prune, Qt::QueuedConnection);
}

void CreateGroupPageModel::prune()
{
    m_pruneScheduled = false;
    QSet<qint64> friends;
    for (int i = 0; i < m_directory->rowCount(); ++i) {
        const auto &record = m_directory->rowAt(i).entry.record;
        if (record && record->isFriend)
            friends.insert(record->friendId);
    }
    const qsizetype before = m_selected.size();
    m_selected.removeIf([&](qint64 id) { return !friends.contains(id); });
    if (m_selected.size() != before)
        emit selectedIdsChanged();
}

CreateGroupPageModel *CreateGroupPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<CreateGroupPageModel>();
}

QVariantList CreateGroupPageModel::selectedIdList() const
{
    QVariantList out;
    out.reserve(m_selected.size());
    for (qint64 id : m_selected)
        out.append(id);
    return out;
}

QString CreateGroupPageModel::searchText() const
{
    return m_filtered->searchText();
}

void CreateGroupPageModel::updateSearchText(const QString &text)
{
    m_filtered->setSearchText(text);
}

void CreateGroupPageModel::addChatGroupId(qint64 friendId)
{
    // removeOne() tells whether the friend was chosen, so an id is never held twice. With 7, 9
    // chosen, toggling 7 leaves 9, and toggling it again gives 9, 7.
    if (!m_selected.removeOne(friendId))
        m_selected.append(friendId);
    // Taking out the last friend raises no problem by itself; that waits for finish().
    if (!m_selected.isEmpty())
        setProblem(QString());
    emit selectedIdsChanged();
}

bool CreateGroupPageModel::finish()
{
    if (m_selected.isEmpty()) {
        setProblem(strings().chooseGroupMembersTips());
        return false;
    }
    setProblem(QString());
    return true;
}

void CreateGroupPageModel::setProblem(const QString &text)
{
    if (text == m_problem)
        return;
    m_problem = text;
    emit problemChanged();
}

void CreateGroupPageModel::reset()
{
    m_selected.clear();
    emit selectedIdsChanged();
    m_filtered->setSearchText(QString());
    setProblem(QString());
}

} // namespace quorix::contacts
