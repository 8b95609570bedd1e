/*
 * Keeps two parallel lists: the shared cache rows, and value copies of what each row last showed.
 * data() reads the copies, so a cache row altered in place reaches the views only when setRows()
 * compares it with its copy and signals the difference. Both lists must keep the same length and
 * order, since a position found in one is used in the other. Drafts are kept apart by conversation
 * id, so they outlast the moving or removal of rows.
 */
#include "chat/ConversationListModel.h"

#include "store/records/ChatCodes.h"

namespace quorix::chat {

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return {{GroupIdRole, "groupId"},
            {GroupNameRole, "groupName"},
            {GroupTypeRole, "groupType"},
            {MemberCountsRole, "memberCounts"},
            {GroupAvatarRole, "groupAvatar"},
            {LastMsgContentRole, "lastMsgContent"},
            {LastMsgUserNameRole, "lastMsgUserName"},
            {LastMsgTimeRole, "lastMsgTime"},
            {UnReadNumRole, "unReadNum"},
            {IsPinnedRole, "isPinned"},
            {IsMutedRole, "isMuted"},
            {ChatGroupStatusRole, "chatGroupStatus"},
            {IsGroupRole, "isGroup"},
            {IsNoticeRole, "isNotice"},
            {DraftRole, "draft"}};
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Shown &r = m_shown.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case GroupNameRole: return r.groupName;
    case GroupIdRole: return r.groupId;
    case GroupTypeRole: return r.groupType;
    case MemberCountsRole: return r.memberCounts;
    case GroupAvatarRole: return r.groupAvatar;
    case LastMsgContentRole: return r.lastMsgContent;
    case LastMsgUserNameRole: return r.lastMsgUserName;
    case LastMsgTimeRole: return r.lastMsgTime;
    // The cache keeps the count as text; the screens get the number (0 for anything unreadable).
    case UnReadNumRole: return qMax(0, r.unReadNum.toInt());
    case IsPinnedRole: return r.isPinned;
    case IsMutedRole: return r.isMuted;
    case ChatGroupStatusRole: return r.chatGroupStatus;
    case IsGroupRole: return r.groupType == store::GroupChat;
    case IsNoticeRole: return r.groupType == store::NoticeChat;
    case DraftRole: return m_drafts.value(r.groupId);
    default: return {};
    }
}

void ConversationListModel::setDraft(const QString &groupId, const QString &text)
{
    if (text.isEmpty())
        m_drafts.remove(groupId);
    else
        m_drafts.insert(groupId, text);
    // A draft for a conversation without a row is still kept; data() finds it by id once the row
    // appears.
    if (const int i = indexOf(groupId); i >= 0)
        emit dataChanged(index(i), index(i), {DraftRole});
}

void ConversationListModel::setDrafts(const QHash<QString, QString> &drafts)
{
    m_drafts = drafts;
    // Every row is signalled, because a draft missing from the new set must disappear too. With no
    // rows the range would end at -1, hence the check.
    if (!m_shown.isEmpty())
        emit dataChanged(index(0), index(int(m_shown.size()) - 1), {DraftRole});
}

// A field added to Shown must be copied here as well. Left out, it keeps its default on both sides
// of the comparison, and its changes would never be signalled.
ConversationListModel::Shown ConversationListModel::snapshot(const store::MsgListModel &row)
{
    Shown s;
    s.groupId = row.groupId;
    s.groupName = row.groupName;
    s.groupAvatar = row.groupAvatar;
    s.lastMsgContent = row.lastMsgContent;
    s.lastMsgUserName = row.lastMsgUserName;
    s.unReadNum = row.unReadNum;
    s.groupType = row.groupType;
    s.memberCounts = row.memberCounts;
    s.lastMsgTime = row.lastMsgTime;
    s.isPinned = row.isPinned;
    s.isMuted = row.isMuted;
    s.chatGroupStatus = row.chatGroupStatus;
    return s;
}

// From A B C to C A D: step 0 finds C at 2 and lifts it, giving C A B; step 1 finds A in place;
// step 2 finds no D and inserts it, giving C A D B; the leftover B is then cut off the end.
void ConversationListModel::setRows(const QList<store::Shared<store::MsgListModel>> &rows)
{
    // Rows before i already match the new order; each step settles row i.
    for (int i = 0; i < rows.size(); ++i) {
        const Shown wanted = snapshot(*rows.at(i));
        int found = -1;
        // Because the search starts at i, an id listed twice cannot take back the row already
        // settled for it: the second occurrence gets its own row, and indexOf() finds the first.
        for (int j = i; j < m_rows.size(); ++j)
            if (m_shown.at(j).groupId == wanted.groupId) {
                found = j;
                break;
            }
        if (found < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, rows.at(i));
            m_shown.insert(i, wanted);
            endInsertRows();
            continue;
        }
        if (found != i) {
            // Taken out and put back rather than moved: the search filter in front of the views
            // turns a move into a layout change, which views take as a reset and answer by
            // rebuilding every row (and losing the scroll position).
            const auto moving = m_rows.at(found);
            // The old copy travels with the row, so the comparison below still notices content
            // that changed along with the position.
            const Shown shown = m_shown.at(found);
            beginRemoveRows({}, found, found);
            m_rows.removeAt(found);
            m_shown.removeAt(found);
            endRemoveRows();
            beginInsertRows({}, i, i);
            m_rows.insert(i, moving);
            m_shown.insert(i, shown);
            endInsertRows();
        }
        // Replaced even when nothing shown differs, so that row() returns the object from the
        // latest list.
        m_rows[i] = rows.at(i);
        if (!(m_shown.at(i) == wanted)) {
            m_shown[i] = wanted;
            emit dataChanged(index(i), index(i));
        }
    }
    // The wanted rows now fill the front, so whatever follows is no longer listed. With 5 rows
    // held and 3 wanted, rows 3 to 4 go.
    if (m_rows.size() > rows.size()) {
        beginRemoveRows({}, int(rows.size()), int(m_rows.size()) - 1);
        m_rows.resize(rows.size());
        m_shown.resize(rows.size());
        endRemoveRows();
    }
}

store::Shared<store::MsgListModel> ConversationListModel::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr;
}

int ConversationListModel::indexOf(const QString &groupId) const
{
    for (int i = 0; i < m_shown.size(); ++i)
        if (m_shown.at(i).groupId == groupId)
            return i;
    return -1;
}

} // namespace quorix::chat
