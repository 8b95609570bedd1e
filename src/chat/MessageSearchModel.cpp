#include "chat/MessageSearchModel.h"

#include "chat/ChatLog.h"
#include "core/ModelRegistry.h"

namespace quorix::chat {

MessageSearchModel::MessageSearchModel(store::LocalStoreManager *store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
}

int MessageSearchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant MessageSearchModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const store::MessageHit &h = m_hits.at(index.row());
    switch (role) {
    case GroupIdRole: return h.groupId;
    case MsgIdRole: return h.msgId;
    case MsgKeyRole: return h.msgKey;
    case TimestampRole: return double(h.timestamp);
    case SnippetRole: return h.snippet;
    case MatchStartRole: return h.matchStart;
    case MatchLengthRole: return h.matchLength;
    case ConversationNameRole: return m_names.at(index.row());
    case ConversationAvatarRole: return m_avatars.at(index.row());
    default: return {};
    }
}

QHash<int, QByteArray> MessageSearchModel::roleNames() const
{
    return {
        {GroupIdRole, "groupId"},
        {MsgIdRole, "msgId"},
        {MsgKeyRole, "msgKey"},
        {TimestampRole, "timestamp"},
        {SnippetRole, "snippet"},
        {MatchStartRole, "matchStart"},
        {MatchLengthRole, "matchLength"},
        {ConversationNameRole, "conversationName"},
        {ConversationAvatarRole, "conversationAvatar"},
    };
}

void MessageSearchModel::search(const QString &text)
{
    if (text != m_query) {
        m_query = text;
        emit queryChanged();
    }
    QList<store::MessageHit> hits;
    if (!text.trimmed().isEmpty()) {
        try {
            hits = m_store->searchMessages(text, scope(), Limit);
        } catch (const std::exception &e) {
            qCWarning(lcChat).noquote() << "❌ searchMessages 出错 " + QString::fromUtf8(e.what());
        }
    }
    setHits(hits);
}

void MessageSearchModel::refresh()
{
    if (!m_query.trimmed().isEmpty())
        search(m_query);
}

void MessageSearchModel::clear()
{
    search(QString());
}

void MessageSearchModel::activate(int row)
{
    if (row >= 0 && row < m_hits.size())
        emit hitActivated(m_hits.at(row).groupId, m_hits.at(row).msgKey);
}

void MessageSearchModel::setHits(const QList<store::MessageHit> &hits)
{
    // A new answer replaces the old one as a whole: the rows have nothing in common.
    const int before = int(m_hits.size());
    beginResetModel();
    m_hits = hits;
    m_names.clear();
    m_avatars.clear();
    QHash<QString, std::pair<QString, QString>> conversations;
    for (const store::MessageHit &h : m_hits) {
        auto found = conversations.find(h.groupId);
        if (found == conversations.end()) {
            const auto row = m_store->getMessage(h.groupId);
            found = conversations.insert(h.groupId, row ? std::pair(row->groupName, row->groupAvatar)
                                                        : std::pair(QString(), QString()));
        }
        m_names.append(found->first);
        m_avatars.append(found->second);
    }
    endResetModel();
    if (before != m_hits.size())
        emit countChanged();
}

GlobalSearchModel *GlobalSearchModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<GlobalSearchModel>();
}

ChatSearchModel *ChatSearchModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<ChatSearchModel>();
}

void ChatSearchModel::setGroupId(const QString &groupId)
{
    if (groupId == m_groupId)
        return;
    m_groupId = groupId;
    emit groupIdChanged();
    clear();
}

} // namespace quorix::chat
