/*
 * Keeps the directory's rows and brings them to a new list step by step, so that views and the
 * filter on top can follow. setEntries() builds rows with makeRow(), drops contacts no longer
 * wanted, then walks the new list from the top; after pass i, rows 0 to i match it. Rows are added
 * or removed only between a begin call and its end call, as attached views and proxies require.
 * sameShown() decides whether a row kept in place is announced.
 */
#include "contacts/ContactListModel.h"

#include <QHash>

namespace quorix::contacts {

int ContactListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> ContactListModel::roleNames() const
{
    return {
        {FriendIdRole, "friendId"},     {MobileRole, "mobile"},           {DisplayNameRole, "displayName"},
        {AvatarRole, "avatar"},         {FirstLetterRole, "firstLetter"}, {UpdateTimeRole, "updateTime"},
        {ChatNumberRole, "chatNumber"}, {IsFriendRole, "isFriend"},       {ShowLetterHeaderRole, "showLetterHeader"}};
}

QVariant ContactListModel::data(const QModelIndex &index, int role) const
{
    // An index that is out of range or belongs to another model gets an empty value; past this
    // check at() is within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &r = m_rows.at(index.row());
    const store::ContactsModel &c = *r.entry.record;
    switch (role) {
    case Qt::DisplayRole:
    case DisplayNameRole: return r.displayName;
    case FriendIdRole: return c.friendId;
    case MobileRole: return c.mobile;
    case AvatarRole: return c.avatar;
    case FirstLetterRole: return c.firstLetter;
    case UpdateTimeRole: return c.updateTime;
    case ChatNumberRole: return c.chatNumber;
    case IsFriendRole: return c.isFriend;
    case ShowLetterHeaderRole: return r.entry.showLetterHeader;
    default: return {};
    }
}

ContactListModel::Row ContactListModel::makeRow(const ContactEntry &entry)
{
    Row r;
    r.entry = entry;
    r.displayName = displayName(*entry.record);
    r.lowerName = r.displayName.toLower();
    r.lowerMobile = entry.record->mobile.toLower();
    return r;
}

bool ContactListModel::sameShown(const Row &a, const Row &b)
{
    // setEntries() has already matched the ids, so they are not compared. isFriend counts as shown
    // because the filter decides by it; the lower-cased texts follow from the name and the mobile.
    const store::ContactsModel &x = *a.entry.record;
    const store::ContactsModel &y = *b.entry.record;
    return a.displayName == b.displayName && a.entry.showLetterHeader == b.entry.showLetterHeader
           && x.mobile == y.mobile && x.avatar == y.avatar && x.firstLetter == y.firstLetter
           && x.updateTime == y.updateTime && x.chatNumber == y.chatNumber && x.isFriend == y.isFriend;
}

void ContactListModel::setEntries(const QList<ContactEntry> &entries)
{
    if (m_rows.isEmpty()) {
        if (entries.isEmpty())
            return;
        // The first fill, as when the pane opens from the cache: one insert.
        beginInsertRows({}, 0, int(entries.size()) - 1);
        m_rows.reserve(entries.size());
        for (const ContactEntry &e : entries)
            m_rows.append(makeRow(e));
        endInsertRows();
        return;
    }

    // A row is a contact (its user id). Rows that are gone go first, from the end.
    QHash<qint64, int> wanted;
    wanted.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        wanted.insert(entries.at(i).record->friendId, i);
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (wanted.contains(m_rows.at(i).entry.record->friendId)) {
            --i;
            continue;
        }
        int first = i;
        // Neighbouring rows that are gone leave in one removal. If rows 3 to 5 are gone, i is 5,
        // first drops to 3, three rows are removed and the walk goes on at row 2.
        while (first > 0 && !wanted.contains(m_rows.at(first - 1).entry.record->friendId))
            --first;
        beginRemoveRows({}, first, i);
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Then each new row i is settled in order: in place, taken out from further down and put
    // back (a contact that changed its letter), or inserted. Rows already shown keep their
    // order, so nothing moves but what changed.
    QHash<qint64, int> shown;
    // These positions go stale with the first insert or removal below, so the map only tells
    // whether an id had a row; the row itself is searched for again.
    for (int i = 0; i < m_rows.size(); ++i)
        shown.insert(m_rows.at(i).entry.record->friendId, i);
    for (int i = 0; i < entries.size(); ++i) {
        Row next = makeRow(entries.at(i));
        const qint64 id = next.entry.record->friendId;
        if (i < m_rows.size() && m_rows.at(i).entry.record->friendId == id) {
            const bool changed = !sameShown(m_rows.at(i), next);
            m_rows[i] = std::move(next);
            if (changed)
                emit dataChanged(index(i), index(i));
            continue;
        }
        if (shown.contains(id)) {
            int from = -1;
            // Rows before i are settled, so the search starts after i. With ids 1, 2, 3 shown and
            // 3, 1, 2 wanted, 3 is taken from row 2 and put in at row 0; 1 and 2 are then in
            // place.
            for (int j = i + 1; j < m_rows.size(); ++j)
                if (m_rows.at(j).entry.record->friendId == id) {
                    from = j;
                    break;
                }
            if (from >= 0) {
                beginRemoveRows({}, from, from);
                m_rows.removeAt(from);
                endRemoveRows();
            }
        }
        beginInsertRows({}, i, i);
        m_rows.insert(i, std::move(next));
        endInsertRows();
    }
    // Rows are left over only when the old list held an id more often than the new one: ids 5, 5
    // brought to a single 5 leave row 1 to cut.
    if (m_rows.size() > entries.size()) {
        beginRemoveRows({}, int(entries.size()), int(m_rows.size()) - 1);
        m_rows.resize(entries.size());
        endRemoveRows();
    }
}

} // namespace quorix::contacts
