/*
 * Keeps shared notice records in one flat list and serves them to a view by role. New records are
 * checked against the listed ones by noticeKey with a linear search: append() skips a listed key,
 * while prepend() replaces that row where it stands. Markup in a notice's content is turned into
 * readable text each time the role is read, so the stored record stays as it came.
 */
#include "account/NoticeListModel.h"

#include "account/NoticeHtml.h"

#include <QRegularExpression>

namespace quorix {

namespace {

// Notification texts sometimes come as HTML (the server's editor wraps them in <p>): the card
// shows what they read, never the tags. Only a text with a tag ("<p>", "</b>", "<br/>") or an
// entity is read as HTML; anything else ("a < b && c > d") is left exactly as sent.
QString readableContent(const QString &content)
{
    // A letter must follow "<" or "</" directly and an entity must end in ";", which is why "a <
    // b" and "&&" do not match. Being static, the pattern is built once, not for each row read.
    static const QRegularExpression markup(
        QStringLiteral("<\\/?[A-Za-z][A-Za-z0-9]*(\\s[^<>]*)?\\/?>|&(#[0-9]+|#x[0-9A-Fa-f]+|[A-Za-z]+);"));
    if (!content.contains(markup))
        return content;
    return NoticeHtml::plainText(NoticeHtml::sanitize(content)).trimmed();
}

} // namespace

int NoticeListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent reports 0, as Qt expects of a flat list.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NoticeListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const store::SystemNoticeModel &n = *m_rows.at(index.row());
    switch (role) {
    case NoticeKeyRole: return n.noticeKey;
    case NoticeIdRole: return n.noticeId;
    case NoticeTypeRole: return n.noticeType;
    case Qt::DisplayRole:
    case NoticeTitleRole: return n.noticeTitle;
    case NoticeContentRole: return readableContent(n.noticeContent);
    case UpdateTimeRole: return n.updateTime;
    // Type 1 gives true here and false for OpensDetailsRole, type 2 the reverse, and another type
    // false for both.
    case IsNotificationRole: return n.noticeType == 1;
    case OpensDetailsRole: return n.noticeType == 2;
    default: return {};
    }
}

QHash<int, QByteArray> NoticeListModel::roleNames() const
{
    return {{NoticeKeyRole, "noticeKey"},           {NoticeIdRole, "noticeId"},
            {NoticeTypeRole, "noticeType"},         {NoticeTitleRole, "noticeTitle"},
            {NoticeContentRole, "noticeContent"},   {UpdateTimeRole, "updateTime"},
            {IsNotificationRole, "isNotification"}, {OpensDetailsRole, "opensDetails"}};
}

int NoticeListModel::indexOfKey(const QString &noticeKey) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i)->noticeKey == noticeKey)
            return i;
    return -1;
}

void NoticeListModel::setNotices(const QList<store::Shared<store::SystemNoticeModel>> &notices)
{
    // Clearing has to come first: append() skips listed keys and would otherwise keep their old
    // copies.
    clear();
    append(notices);
}

void NoticeListModel::append(const QList<store::Shared<store::SystemNoticeModel>> &notices)
{
    QList<store::Shared<store::SystemNoticeModel>> fresh;
    for (const auto &n : notices)
        if (n && indexOfKey(n->noticeKey) < 0)
            fresh.append(n);
    // The last row is inclusive: 3 rows plus 2 fresh ones announce 3 to 4. With nothing fresh it
    // would be 3 to 2, not a valid range.
    if (fresh.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + fresh.size() - 1));
    m_rows.append(fresh);
    endInsertRows();
}

void NoticeListModel::prepend(const store::Shared<store::SystemNoticeModel> &notice)
{
    if (!notice)
        return;
    const int at = indexOfKey(notice->noticeKey);
    if (at >= 0) {
        m_rows[at] = notice;
        // No roles are named, so views treat all of the row's data as changed.
        emit dataChanged(index(at), index(at));
        return;
    }
    beginInsertRows({}, 0, 0);
    m_rows.prepend(notice);
    endInsertRows();
}

void NoticeListModel::clear()
{
    // An empty list would announce the removal of rows 0 to -1.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_rows.size() - 1));
    m_rows.clear();
    endRemoveRows();
}

} // namespace quorix
