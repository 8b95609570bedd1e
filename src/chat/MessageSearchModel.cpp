/*
 * Turns typed text into rows and keeps them current as the store changes. New text, clear() and
 * refresh() go through search(), which asks the store and passes the answer to setHits(); that
 * patches the rows where it can and resets the model otherwise. Store signals lead back to
 * refresh(), by a timer for message changes and directly once the index is ready. Hits, names and
 * avatars are parallel lists, so a row must mean the same message in all three.
 */
#include "chat/MessageSearchModel.h"

#include "chat/ChatLog.h"
#include "core/ModelRegistry.h"

namespace quorix::chat {

namespace {
// How long a burst of stored messages may go on before the hits are searched again.
constexpr int RefreshDelayMs = 150;
} // namespace

MessageSearchModel::MessageSearchModel(store::LocalStoreManager *store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(RefreshDelayMs);
    connect(&m_refresh, &QTimer::timeout, this, &MessageSearchModel::refresh);
    connect(m_store, &store::LocalStoreManager::searchIndexBuilding, this, &MessageSearchModel::setIndexProgress);
    connect(m_store, &store::LocalStoreManager::searchReady, this, [this] {
        // Only a search that found the index unfinished sets m_indexing; without one, no query
        // waits for an answer.
        if (!m_indexing)
            return;
        setIndexing(false);
        refresh();
    });
    connect(m_store, &store::LocalStoreManager::messageAdded, this, &MessageSearchModel::messagesChanged);
    connect(m_store, &store::LocalStoreManager::messageUpdated, this, &MessageSearchModel::messagesChanged);
}

void MessageSearchModel::messagesChanged()
{
    // A running timer is left alone, not restarted, so a steady stream cannot put the search off
    // forever: changes at 0, 100 and 140 ms lead to one search at about 150 ms. While indexing,
    // searchReady brings the refresh instead.
    if (!m_query.trimmed().isEmpty() && !m_indexing && !m_refresh.isActive())
        m_refresh.start();
}

void MessageSearchModel::setIndexProgress(double progress)
{
    // Cut to a whole percent to limit signals: 0.251 and 0.258 both give 25 and emit once.
    const int percent = int(progress * 100);
    if (percent != m_indexProgress) {
        m_indexProgress = percent;
        emit indexProgressChanged();
    }
}

void MessageSearchModel::setIndexing(bool indexing)
{
    if (indexing == m_indexing)
        return;
    m_indexing = indexing;
    emit indexingChanged();
}

void MessageSearchModel::prepare()
{
    try {
        m_store->prepareSearch();
    } catch (const std::exception &e) {
        qCWarning(lcChat).noquote() << "❌ prepareSearch 出错 " + QString::fromUtf8(e.what());
    }
}

int MessageSearchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant MessageSearchModel::data(const QModelIndex &index, int role) const
{
    // Guards m_names and m_avatars too, which setHits() keeps as long as m_hits.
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
    // This search covers whatever a pending refresh would have found.
    m_refresh.stop();
    // Stays empty for blank text, an unfinished index or a store that throws, so setHits() then
    // clears the old rows.
    QList<store::MessageHit> hits;
    bool building = false;
    if (!text.trimmed().isEmpty()) {
        try {
            // While the index is built, nothing is shown: it is searched once ready.
            building = !m_store->prepareSearch();
            if (building)
                setIndexProgress(m_store->searchIndexProgress());
            else
                hits = m_store->searchMessages(text, scope(), Limit);
        } catch (const std::exception &e) {
            qCWarning(lcChat).noquote() << "❌ searchMessages 出错 " + QString::fromUtf8(e.what());
        }
    }
    setIndexing(building);
    setHits(hits);
}

void MessageSearchModel::refresh()
{
    // The argument is m_query itself, so search() sees no change and emits no queryChanged.
    if (!m_query.trimmed().isEmpty())
        search(m_query);
}

void MessageSearchModel::clear()
{
    // Going through search() also stops the timer and ends the indexing state.
    search(QString());
}

void MessageSearchModel::activate(int row)
{
    if (row >= 0 && row < m_hits.size())
        emit hitActivated(m_hits.at(row).groupId, m_hits.at(row).msgKey);
}

void MessageSearchModel::setHits(const QList<store::MessageHit> &hits)
{
    QList<QString> names;
    QList<QString> avatars;
    // Each conversation is looked up once per call: 100 hits from 3 chats cost 3 getMessage()
    // calls. One without a row is kept with empty strings.
    QHash<QString, std::pair<QString, QString>> conversations;
    for (const store::MessageHit &h : hits) {
        auto found = conversations.find(h.groupId);
        if (found == conversations.end()) {
            const auto row = m_store->getMessage(h.groupId);
            found = conversations.insert(h.groupId, row ? std::pair(row->groupName, row->groupAvatar)
                                                        : std::pair(QString(), QString()));
        }
        names.append(found->first);
        avatars.append(found->second);
    }
    const auto sameMessages = [&](qsizetype newAt, qsizetype oldAt, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i)
            if (hits.at(newAt + i).msgKey != m_hits.at(oldAt + i).msgKey)
                return false;
        return true;
    };
    const int before = int(m_hits.size());
    // The same query again after messages came: the new hits are the newest, so the old ones
    // follow them, perhaps with the oldest pushed out at the end. Rows that stay stay (the
    // keyboard's place and the scrolling with them); any other answer replaces the rows.
    const qsizetype oldFirst = m_hits.isEmpty() ? -1 : [&] {
        for (qsizetype i = 0; i < hits.size(); ++i)
            if (hits.at(i).msgKey == m_hits.first().msgKey)
                return i;
        return qsizetype(-1);
    }();
    // Old rows A B C D and new hits X A B C give oldFirst 1 and kept min(4 - 1, 4) = 3: D is
    // removed at the end, then X is inserted at row 0.
    const qsizetype kept = oldFirst < 0 ? 0 : std::min(hits.size() - oldFirst, m_hits.size());
    if (oldFirst >= 0 && sameMessages(oldFirst, 0, kept)) {
        if (kept < m_hits.size()) {
            beginRemoveRows({}, int(kept), int(m_hits.size()) - 1);
            m_hits.resize(kept);
            m_names.resize(kept);
            m_avatars.resize(kept);
            endRemoveRows();
        }
        if (oldFirst > 0) {
            beginInsertRows({}, 0, int(oldFirst) - 1);
            // Between begin and end the lists must grow by just the announced rows, so hits beyond
            // the kept ones wait for the next step.
            m_hits = hits.mid(0, oldFirst + kept);
            m_names = names.mid(0, oldFirst + kept);
            m_avatars = avatars.mid(0, oldFirst + kept);
            endInsertRows();
        }
        // A wider query (or older messages) may add hits after the kept ones too.
        if (hits.size() > oldFirst + kept) {
            beginInsertRows({}, int(oldFirst + kept), int(hits.size()) - 1);
            m_hits = hits;
            m_names = names;
            m_avatars = avatars;
            endInsertRows();
        }
        // Needed when nothing was inserted: the kept rows still hold their old snippets, names and
        // avatars.
        m_hits = hits;
        m_names = names;
        m_avatars = avatars;
        // A kept message may read differently now (its text changed, its conversation was renamed).
        if (kept > 0)
            emit dataChanged(index(int(oldFirst)), index(int(oldFirst + kept) - 1));
    } else {
        // Reached when the list was empty, its first hit is missing from the answer, or the
        // overlapping keys differ.
        beginResetModel();
        m_hits = hits;
        m_names = names;
        m_avatars = avatars;
        endResetModel();
    }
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
    // Empties the query as well as the rows; setting the same id again returns above and keeps
    // both.
    clear();
}

} // namespace quorix::chat
