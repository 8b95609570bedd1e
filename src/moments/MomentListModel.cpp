/*
 * Holds the feed's records as a flat list and tells attached views exactly which rows and roles
 * change. Whole lists enter through setMoments, which edits the shown rows step by step, and
 * single records through replace; both use changedRoles to compare the old record with the new
 * one. Entries are matched by circleKey, and each structural change sits between its begin and end
 * calls, as QAbstractItemModel requires. The records handed in must not be null, since they are
 * dereferenced unchecked.
 */
#include "moments/MomentListModel.h"

#include <QVariantMap>

namespace quorix::moments {

namespace {

// Compares the likers by content and position, so a reloaded but equal list causes no redraw,
// while the same likers in another order count as a change. The size check also keeps the index
// valid for both lists.
bool sameLikes(const store::MomentModel &a, const store::MomentModel &b)
{
    if (a.praise.size() != b.praise.size())
        return false;
    for (qsizetype i = 0; i < a.praise.size(); ++i)
        if (!a.praise[i]->equals(*b.praise[i]))
            return false;
    return true;
}

bool sameComments(const store::MomentModel &a, const store::MomentModel &b)
{
    if (a.comment.size() != b.comment.size())
        return false;
    for (qsizetype i = 0; i < a.comment.size(); ++i)
        if (!a.comment[i]->equals(*b.comment[i]))
            return false;
    return true;
}

} // namespace

int MomentListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this list, and rows have no children, hence 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> MomentListModel::roleNames() const
{
    return {{CircleKeyRole, "circleKey"},         {CircleIdRole, "circleId"},       {UserIdRole, "userId"},
            {UserNameRole, "userName"},           {UserHeadImgRole, "userHeadImg"}, {ContentRole, "content"},
            {PicturesRole, "pictures"},           {LikersRole, "likers"},           {CommentsRole, "comments"},
            {CreateTimeStrRole, "createTimeStr"}, {IsPraiseRole, "isPraise"},       {IsOwnRole, "isOwn"}};
}

QVariant MomentListModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, rows past the end and indexes of another model, so the access to
    // m_rows below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const store::MomentModel &m = *m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ContentRole: return m.content;
    case CircleKeyRole: return m.circleKey;
    case CircleIdRole: return m.circleId;
    case UserIdRole: return m.userId;
    case UserNameRole: return m.userName;
    case UserHeadImgRole: return m.userHeadImg;
    case PicturesRole: return m.fileList;
    case LikersRole: {
        QStringList names;
        names.reserve(m.praise.size());
        for (const auto &like : m.praise)
            names.append(like->userName);
        return names;
    }
    case CommentsRole: {
        // Each comment becomes a map with string keys, which QML reads as an object. The commentId
        // lets a delegate name the comment being answered.
        QVariantList comments;
        comments.reserve(m.comment.size());
        for (const auto &c : m.comment)
            comments.append(QVariantMap{{QStringLiteral("commentId"), c->commentId},
                                        {QStringLiteral("commentUserName"), c->commentUserName},
                                        {QStringLiteral("replyUserName"), c->replyUserName},
                                        {QStringLiteral("content"), c->content}});
        return comments;
    }
    case CreateTimeStrRole: return m.createTimeStr;
    case IsPraiseRole: return m.isPraise;
    // An owner of 0 means none has been set, and then no moment counts as own, not even one whose
    // userId is 0.
    case IsOwnRole: return m_owner != 0 && m.userId == m_owner;
    default: return {};
    }
}

// Must cover each role that data() serves: a role left out here would keep its old value on screen
// after an update. One field can feed two roles, so userId also reports IsOwnRole and content also
// reports DisplayRole.
QList<int> MomentListModel::changedRoles(const store::MomentModel &a, const store::MomentModel &b) const
{
    QList<int> roles;
    if (a.circleKey != b.circleKey)
        roles << CircleKeyRole;
    if (a.circleId != b.circleId)
        roles << CircleIdRole;
    if (a.userId != b.userId)
        roles << UserIdRole << IsOwnRole;
    if (a.userName != b.userName)
        roles << UserNameRole;
    if (a.userHeadImg != b.userHeadImg)
        roles << UserHeadImgRole;
    if (a.content != b.content)
        roles << Qt::DisplayRole << ContentRole;
    if (a.fileList != b.fileList)
        roles << PicturesRole;
    if (!sameLikes(a, b))
        roles << LikersRole;
    if (!sameComments(a, b))
        roles << CommentsRole;
    if (a.createTimeStr != b.createTimeStr)
        roles << CreateTimeStrRole;
    if (a.isPraise != b.isPraise)
        roles << IsPraiseRole;
    return roles;
}

// With A B C D shown and C A E wanted, C moves to row 0 (C A B D), A already stands at row 1, E is
// inserted at row 2 (C A E B D), and the two leftover rows B and D are cut from the end.
void MomentListModel::setMoments(const QList<store::Shared<store::MomentModel>> &moments)
{
    const int before = int(m_rows.size());
    // Rows before i already match the new order; each step settles row i.
    for (int i = 0; i < moments.size(); ++i) {
        const auto &wanted = moments.at(i);
        int found = -1;
        // The search starts at i because the rows before it are settled; a key that occurs twice
        // in the new list therefore gets a second row instead of taking back the first.
        for (int j = i; j < m_rows.size(); ++j)
            if (m_rows.at(j)->circleKey == wanted->circleKey) {
                found = j;
                break;
            }
        if (found < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, wanted);
            endInsertRows();
            // An inserted row already holds the wanted record, so there is nothing to compare.
            continue;
        }
        if (found != i) {
            // The entries in between (i .. found-1) are no longer wanted here: most often they
            // left the feed or moved down, so taking them out keeps the moment's own delegate.
            beginMoveRows({}, found, found, {}, i);
            m_rows.move(found, i);
            endMoveRows();
        }
        // Keeps the old record at hand for the comparison after its row has been overwritten.
        const auto shown = m_rows.at(i);
        // The row takes the new record even when no role differs, so at() and moments() hand out
        // the latest one.
        m_rows[i] = wanted;
        if (shown != wanted) {
            const QList<int> roles = changedRoles(*shown, *wanted);
            if (!roles.isEmpty())
                emit dataChanged(index(i), index(i), roles);
        }
    }
    // All wanted entries now fill the front, so whatever lies beyond them is no longer in the
    // feed. The last row passed to beginRemoveRows is inclusive.
    if (m_rows.size() > moments.size()) {
        beginRemoveRows({}, int(moments.size()), int(m_rows.size()) - 1);
        m_rows.resize(moments.size());
        endRemoveRows();
    }
    if (before != m_rows.size())
        emit countChanged();
}

// Redraws the entry where it stands: the order is not checked again, and the count cannot change,
// so countChanged is not emitted.
bool MomentListModel::replace(const store::Shared<store::MomentModel> &moment)
{
    const int i = indexOf(moment->circleKey);
    if (i < 0)
        return false;
    const auto shown = m_rows.at(i);
    m_rows[i] = moment;
    const QList<int> roles = changedRoles(*shown, *moment);
    if (!roles.isEmpty())
        emit dataChanged(index(i), index(i), roles);
    return true;
}

int MomentListModel::removeKey(const QString &circleKey)
{
    int removed = 0;
    // Runs backwards so that a removal shifts only rows already checked. The count is announced
    // once, after the last removal.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i)
        if (m_rows.at(i)->circleKey == circleKey) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
            ++removed;
        }
    if (removed)
        emit countChanged();
    return removed;
}

int MomentListModel::indexOf(const QString &circleKey) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i)->circleKey == circleKey)
            return i;
    return -1;
}

store::Shared<store::MomentModel> MomentListModel::at(int index) const
{
    // An index out of range, such as the -1 from indexOf, gives a null record.
    return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr;
}

} // namespace quorix::moments
