/*
 * Holds a window of one chat's messages, newest at row 0, with m_keys mirroring the keys of
 * m_messages so that a message has one row at most. Pages extend the window at either end, and the
 * far end is then cut back to WindowRows; m_atNewest and m_moreAvailable tell whether newer or
 * older messages lie beyond it. Arrivals pass through the burst gate, while paging, replacing and
 * removing flush it first, so that gathered messages have their rows by then. Send states and the
 * unread marker are kept by message key, so they stay right when rows move.
 */
#include "chat/ChatMessageListModel.h"

#include "chat/MessageTexts.h"
#include "core/CurrentUser.h"
#include "store/records/ChatCodes.h"
#include "store/records/JsonValues.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace quorix::chat {

ChatMessageListModel::ChatMessageListModel(CurrentUser *user, QObject *parent)
    : QAbstractListModel(parent)
    , m_user(user)
    , m_arrivalGate(new BurstGate(this))
{
}

// A message still gathered in m_arrivals counts as present although it has no row yet; rowOf()
// gives -1 for it until it is shown.
bool ChatMessageListModel::contains(const QString &msgKey) const
{
    return m_keys.contains(msgKey)
           || std::any_of(m_arrivals.cbegin(), m_arrivals.cend(), [&](const auto &m) { return m->msgKey == msgKey; });
}

int ChatMessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QHash<int, QByteArray> ChatMessageListModel::roleNames() const
{
    return {{MsgKeyRole, "msgKey"},
            {MsgIdRole, "msgId"},
            {GroupIdRole, "groupId"},
            {SendMsgUserIdRole, "sendMsgUserId"},
            {UserNameRole, "userName"},
            {UserAvatarRole, "userAvatar"},
            {MessageTypeRole, "messageType"},
            {ContentTypeRole, "contentType"},
            {ContentRole, "content"},
            {TextRole, "text"},
            {FullPathRole, "fullPath"},
            {TimestampRole, "timestamp"},
            {ShowTimeFlagRole, "showTimeFlag"},
            {GroupTypeRole, "groupType"},
            {IsOwnRole, "isOwn"},
            {PlaceholderTextRole, "placeholderText"},
            {ReceiptTextRole, "receiptText"},
            {OffersFriendApplyRole, "offersFriendApply"},
            {KindRole, "kind"},
            {BodyRole, "body"},
            {InGroupRole, "inGroup"},
            {FirstUnreadRole, "firstUnread"},
            {SendStateRole, "sendState"},
            {UploadProgressRole, "uploadProgress"},
            {CallTextRole, "callText"},
            {CallVideoRole, "callVideo"},
            {CallOutgoingRole, "callOutgoing"}};
}

QVariant ChatMessageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const store::ChatMsgModel &m = *m_messages.at(index.row());
    switch (role) {
    case MsgKeyRole: return m.msgKey;
    case MsgIdRole: return m.msgId;
    case GroupIdRole: return m.groupId;
    case SendMsgUserIdRole: return m.sendMsgUserId;
    case UserNameRole: return m.userName;
    case UserAvatarRole: return m.userAvatar;
    case MessageTypeRole: return m.messageType;
    case ContentTypeRole: return m.contentType;
    case ContentRole: return store::boxValueToJson(m.content).toObject().toVariantMap();
    case Qt::DisplayRole:
    case TextRole: return m.content.member(u"text").toString();
    case FullPathRole: return m.content.member(u"fullPath").toString();
    case TimestampRole: return m.timestamp;
    case ShowTimeFlagRole: return m.showTimeFlag;
    case GroupTypeRole: return m.groupType;
    case IsOwnRole: return m_user && m_user->isSet() && m.sendMsgUserId == me();
    case PlaceholderTextRole: return MessageTexts::placeholder(m.messageType, m.contentType);
    case ReceiptTextRole:
        if (m.messageType != store::SystemLine || m.contentType != store::RedEnvelopeContent)
            return QString();
        return MessageTexts::receiptText(store::boxValueToJson(m.content).toObject(), me());
    case OffersFriendApplyRole:
        return m.messageType == store::SystemLine && m.contentType != store::RedEnvelopeContent
               && MessageTexts::offersFriendApply(store::boxValueToJson(m.content).toObject());
    // Plain numbers: QML compares them with the enums' values.
    case KindRole: return int(kindOf(m));
    case BodyRole:
        if (store::isCallContent(m.contentType))
            return int(Body::Call);
        if (m.contentType == store::TextContent)
            return int(Body::Text);
        return int(m.contentType == store::ImageContent ? Body::Image : Body::Nothing);
    case InGroupRole: return m.groupType == store::GroupChat;
    case FirstUnreadRole: return !m_markerKey.isEmpty() && m.msgKey == m_markerKey;
    // A key without an entry reads as a default Sending. setSendState() removes the entry of a
    // sent message, so this is the usual case.
    case SendStateRole: return int(m_sendStates.value(m.msgKey).state);
    case UploadProgressRole: return m_sendStates.value(m.msgKey).progress;
    case CallTextRole:
    case CallOutgoingRole: {
        if (m.messageType == store::SystemLine || !store::isCallContent(m.contentType))
            return role == CallTextRole ? QVariant(QString()) : QVariant(false);
        // The record may be absent, because none is cached or no lookup is set. The line then
        // falls back to status 4 and zero seconds, and the direction is taken from the message's
        // sender.
        const auto record = m_callRecords ? m_callRecords(m.msgId) : nullptr;
        const bool outgoing = record ? record->isOutgoing : (m_user && m_user->isSet() && m.sendMsgUserId == me());
        if (role == CallOutgoingRole)
            return outgoing;
        // Ended calls keep their seconds as text ("65.50"); a number is read as well.
        double seconds = 0;
        if (record)
            seconds = record->duration.isString()   ? record->duration.toString().toDouble()
                      : record->duration.isNumber() ? record->duration.toDouble()
                                                    : 0;
        return MessageTexts::callLine(record ? record->callStatus : 4, seconds, outgoing,
                                      m.contentType == store::VideoCallContent);
    }
    case CallVideoRole: return m.contentType == store::VideoCallContent;
    default: return {};
    }
}

// The caller does not say which record changed, so the rows of calls are all announced, limited to
// the two roles that read the record.
void ChatMessageListModel::callRecordsChanged()
{
    for (int row = 0; row < m_messages.size(); ++row) {
        if (store::isCallContent(m_messages.at(row)->contentType))
            emit dataChanged(index(row), index(row), {CallTextRole, CallOutgoingRole});
    }
}

// The order of the tests matters: a system line is told apart before its sender is looked at, and
// a message that has a placeholder text becomes a placeholder even when the user sent it.
ChatMessageListModel::Kind ChatMessageListModel::kindOf(const store::ChatMsgModel &m) const
{
    if (m.messageType == store::SystemLine)
        return m.contentType == store::RedEnvelopeContent ? Kind::Receipt : Kind::SystemLine;
    if (!MessageTexts::placeholder(m.messageType, m.contentType).isEmpty())
        return Kind::Placeholder;
    return m_user && m_user->isSet() && m.sendMsgUserId == me() ? Kind::OwnMessage : Kind::OtherMessage;
}

qint64 ChatMessageListModel::me() const
{
    // Without a signed-in user nobody is "你的": no message has the id -1.
    return m_user && m_user->isSet() ? m_user->id() : -1;
}

bool ChatMessageListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_moreAvailable;
}

void ChatMessageListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Asked while this model announces a change (a view or checker reacting to it): the
    // older rows come once that change is complete.
    if (m_changing)
        QMetaObject::invokeMethod(this, &ChatMessageListModel::moreRequested, Qt::QueuedConnection);
    else
        emit moreRequested();
}

void ChatMessageListModel::clear()
{
    reset({});
}

// Replaces the window and forgets what belonged to the old one: gathered arrivals, send states and
// the unread marker. A caller that wants to keep the marker has to save it first, as resetWindow()
// does.
void ChatMessageListModel::reset(const QList<std::shared_ptr<store::ChatMsgModel>> &messages)
{
    // What arrived meanwhile is in the cache, and so in what the chat read.
    m_arrivals.clear();
    m_arrivalGate->cancel(this);
    setAtNewest(true);
    // While this is true, fetchMore() queues its request instead of emitting it inside the reset.
    // The old value comes back at the end of the scope, so nested changes do not clear it early.
    const QScopedValueRollback changing(m_changing, true);
    beginResetModel();
    m_messages.clear();
    m_keys.clear();
    m_sendStates.clear();
    countFailed();
    setUnreadAtOpen(0);
    m_markerKey.clear();
    // Of messages with the same key the first one in the list wins.
    for (const auto &message : messages)
        if (!m_keys.contains(message->msgKey)) {
            m_keys.insert(message->msgKey);
            m_messages.append(message);
        }
    endResetModel();
}

// Shows a message at once, past the gate. Gathered arrivals go in first, and newestNeeded is
// emitted before the insert, so that a directly connected handler can move the window to the
// newest rows beforehand. False means that the key already has a row.
bool ChatMessageListModel::insert(const std::shared_ptr<store::ChatMsgModel> &message)
{
    m_arrivalGate->flush(this);
    if (!m_atNewest)
        emit newestNeeded();
    return insertNow(message);
}

void ChatMessageListModel::resetWindow(const QList<std::shared_ptr<store::ChatMsgModel>> &messages, bool atNewest,
                                       bool moreAvailable)
{
    // Before the reset: the view asks whether there is more as it takes the new rows.
    setMoreAvailable(moreAvailable);
    // reset() clears these three, so they are carried over it by hand.
    const int unreadAtOpen = m_unreadAtOpen;
    const qint64 newestAtOpen = m_newestAtOpen;
    const QString marker = m_markerKey;
    reset(messages);
    setAtNewest(atNewest);
    // The "以下为新消息" line stays with its message wherever the window goes.
    setUnreadAtOpen(unreadAtOpen);
    m_newestAtOpen = newestAtOpen;
    m_markerKey = marker;
    if (const int row = firstUnreadRow(); row >= 0)
        emit dataChanged(index(row), index(row), {FirstUnreadRole});
}

void ChatMessageListModel::setAtNewest(bool atNewest)
{
    if (atNewest == m_atNewest)
        return;
    m_atNewest = atNewest;
    emit atNewestChanged();
}

// Cuts rows off the top, where the newest are. A count of zero or less does nothing, so callers
// can pass the row count minus WindowRows without checking it.
void ChatMessageListModel::dropNewest(int count)
{
    if (count <= 0)
        return;
    const QScopedValueRollback changing(m_changing, true);
    beginRemoveRows({}, 0, count - 1);
    // The keys are read from the rows, so this has to come before the rows go. A key left behind
    // would make contains() true and keep the message from being inserted again.
    for (int i = 0; i < count; ++i)
        m_keys.remove(m_messages.at(i)->msgKey);
    m_messages.remove(0, count);
    endRemoveRows();
    setAtNewest(false);
}

// Cuts rows off the bottom, where the oldest are: with 50 rows and a count of 10, rows 40 to 49
// go. They can be read again later, hence m_moreAvailable becomes true.
void ChatMessageListModel::dropOldest(int count)
{
    if (count <= 0)
        return;
    const int first = int(m_messages.size()) - count;
    const QScopedValueRollback changing(m_changing, true);
    beginRemoveRows({}, first, int(m_messages.size()) - 1);
    for (int i = first; i < m_messages.size(); ++i)
        m_keys.remove(m_messages.at(i)->msgKey);
    m_messages.remove(first, count);
    endRemoveRows();
    setMoreAvailable(true);
}

// Adds a page above the shown rows. The page is not sorted here, so it must come newest first and
// be newer than row 0.
void ChatMessageListModel::prepend(const QList<std::shared_ptr<store::ChatMsgModel>> &newer, bool reachesNewest)
{
    m_arrivalGate->flush(this);
    QList<std::shared_ptr<store::ChatMsgModel>> fresh;
    // Inserting the key inside the loop also drops duplicates within the page itself.
    for (const auto &message : newer)
        if (!m_keys.contains(message->msgKey)) {
            m_keys.insert(message->msgKey);
            fresh.append(message);
        }
    if (!fresh.isEmpty()) {
        const QScopedValueRollback changing(m_changing, true);
        beginInsertRows({}, 0, int(fresh.size()) - 1);
        m_messages = fresh + m_messages;
        endInsertRows();
    }
    setAtNewest(reachesNewest);
    dropOldest(int(m_messages.size()) - WindowRows);
}

// Takes a message that came in by itself. With the window at the newest rows it is shown at once
// if the gate is open and nothing is gathered, else it joins m_arrivals; a message that has a row
// already is replaced.
void ChatMessageListModel::arrive(const std::shared_ptr<store::ChatMsgModel> &message)
{
    if (!m_atNewest) {
        // Newer than the window: read with the newer pages when the user comes down.
        if (!m_keys.contains(message->msgKey))
            emit arrivedUnseen();
        else
            replace(message);
        return;
    }
    // The gathered list must be empty too, or this message would overtake those that came before
    // it.
    if (m_arrivals.isEmpty() && m_arrivalGate->isOpen(this)) {
        if (!insertNow(message))
            replace(message);
        // The gate closes once this pass of the event loop is over (with the conversation
        // list's change of this message in the same frame); what comes later waits.
        m_arrivalGate->schedule(this, [] {});
        return;
    }
    // The same message again (its echo, or a push delivered twice): the later one counts.
    m_arrivals.removeIf([&](const auto &m) { return m->msgKey == message->msgKey; });
    m_arrivals.append(message);
    m_arrivalGate->schedule(this, [this] { showArrivals(); });
}

void ChatMessageListModel::showArrivals()
{
    // Emptied before any row changes, so that code reacting to the changes does not find these
    // messages still waiting.
    auto arrivals = std::exchange(m_arrivals, {});
    if (arrivals.isEmpty())
        return;
    // Newest first; of the same time, the later arrival first (where one by one it would go).
    std::reverse(arrivals.begin(), arrivals.end());
    // Arrivals A at 10, B at 12 and C at 12 are reversed to C, B, A, and the stable sort keeps C
    // before B.
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const auto &a, const auto &b) { return a->timestamp > b->timestamp; });
    // Most arrive newer than what is shown: those go in with one insert at the top, so the
    // view lays its rows out once; the others (shown already, or late) one by one.
    QList<std::shared_ptr<store::ChatMsgModel>> top, rest;
    for (const auto &m : std::as_const(arrivals)) {
        // The first message that fails this test sends those sorted after it to rest as well, so
        // top is an unbroken run of the newest arrivals and can be put above row 0 as it is.
        const bool newest =
            !m_keys.contains(m->msgKey) && (m_messages.isEmpty() || m->timestamp >= m_messages.first()->timestamp);
        (newest && rest.isEmpty() ? top : rest).append(m);
    }
    if (!top.isEmpty()) {
        const QScopedValueRollback changing(m_changing, true);
        beginInsertRows({}, 0, int(top.size()) - 1);
        for (const auto &m : std::as_const(top))
            m_keys.insert(m->msgKey);
        m_messages = top + m_messages;
        endInsertRows();
    }
    for (const auto &m : std::as_const(rest))
        if (!insertNow(m))
            replace(m);
    // insertNow() does this for the messages in rest; those in top went in without it.
    if (std::any_of(top.cbegin(), top.cend(), [this](const auto &m) { return kindOf(*m) == Kind::OwnMessage; }))
        dropFirstUnread();
}

// Puts one message at its place by time and returns false, changing nothing, when its key has a
// row. The gate is not touched, so showArrivals() and arrive() can use it from within the gate's
// own path.
bool ChatMessageListModel::insertNow(const std::shared_ptr<store::ChatMsgModel> &message)
{
    if (m_keys.contains(message->msgKey))
        return false;
    // Newest first: before the first shown message that is older.
    int row = 0;
    // At an equal time the new message goes above: among rows at 30, 20 and 10, a new one at 20
    // takes row 1.
    while (row < m_messages.size() && m_messages.at(row)->timestamp > message->timestamp)
        ++row;
    const QScopedValueRollback changing(m_changing, true);
    beginInsertRows({}, row, row);
    m_messages.insert(row, message);
    m_keys.insert(message->msgKey);
    endInsertRows();
    if (kindOf(*message) == Kind::OwnMessage)
        dropFirstUnread();
    return true;
}

// Adds an older page below the shown rows. Like prepend() it does not sort, so the page must come
// newest first and be older than the last row.
void ChatMessageListModel::append(const QList<std::shared_ptr<store::ChatMsgModel>> &older)
{
    m_arrivalGate->flush(this);
    QList<std::shared_ptr<store::ChatMsgModel>> fresh;
    for (const auto &message : older)
        if (!m_keys.contains(message->msgKey)) {
            m_keys.insert(message->msgKey);
            fresh.append(message);
        }
    // An empty insert would be an invalid row range, so a page that brings nothing new ends here
    // without a signal.
    if (fresh.isEmpty())
        return;
    const int first = int(m_messages.size());
    const QScopedValueRollback changing(m_changing, true);
    beginInsertRows({}, first, first + int(fresh.size()) - 1);
    m_messages.append(fresh);
    endInsertRows();
    placeMarker(); // counted from the newest rows, before they may go
    dropNewest(int(m_messages.size()) - WindowRows);
}

// Sets the marker from the unread count at opening; a negative count becomes 0, meaning no marker.
// The newest time is kept so that later arrivals are not counted as unread at opening.
void ChatMessageListModel::markFirstUnread(int unread)
{
    m_arrivalGate->flush(this);
    setUnreadAtOpen(std::max(unread, 0));
    m_newestAtOpen = m_messages.isEmpty() ? 0 : m_messages.first()->timestamp;
    m_markerKey.clear();
    placeMarker();
}

void ChatMessageListModel::setFirstUnreadKey(const QString &msgKey)
{
    if (m_markerKey == msgKey)
        return;
    // Looked up before the key changes, since the row that loses the marker must be redrawn as
    // well as the one that gains it.
    const int before = firstUnreadRow();
    m_markerKey = msgKey;
    if (before >= 0)
        emit dataChanged(index(before), index(before), {FirstUnreadRole});
    if (const int row = firstUnreadRow(); row >= 0)
        emit dataChanged(index(row), index(row), {FirstUnreadRole});
}

// Gives 0 for a row out of range and for rows without a sender to picture, such as system lines,
// receipts and placeholders.
double ChatMessageListModel::avatarSenderAt(int row) const
{
    if (row < 0 || row >= m_messages.size())
        return 0;
    const auto &message = *m_messages.at(row);
    const Kind kind = kindOf(message);
    return kind == Kind::OwnMessage || kind == Kind::OtherMessage ? double(message.sendMsgUserId) : 0;
}

void ChatMessageListModel::setUnreadAtOpen(int unread)
{
    // unreadPending() is compared before and after the change, so the signal goes out when its
    // answer changes and not for each new count.
    const bool pending = unreadPending();
    m_unreadAtOpen = unread;
    if (pending != unreadPending())
        emit unreadPendingChanged();
}

// Gives -1 both without a marker and when the marked message lies outside the window; m_markerKey
// stays set in the second case.
int ChatMessageListModel::firstUnreadRow() const
{
    if (m_markerKey.isEmpty())
        return -1;
    for (int row = 0; row < m_messages.size(); ++row)
        if (m_messages.at(row)->msgKey == m_markerKey)
            return row;
    return -1;
}

// Called when a message of the user's own goes in. The count is zeroed along with the key, as
// placeMarker() would otherwise set the marker again.
void ChatMessageListModel::dropFirstUnread()
{
    // No later page puts it back either.
    setUnreadAtOpen(0);
    const int row = firstUnreadRow();
    m_markerKey.clear();
    if (row >= 0)
        emit dataChanged(index(row), index(row), {FirstUnreadRole});
}

void ChatMessageListModel::placeMarker()
{
    // Counted from the newest rows: a window back in the history places it by key instead.
    if (m_unreadAtOpen == 0 || !m_markerKey.isEmpty() || m_messages.isEmpty() || !m_atNewest)
        return;
    // Rows above the newest message at opening arrived later.
    int first = 0;
    while (first < m_messages.size() && m_messages.at(first)->timestamp > m_newestAtOpen)
        ++first;
    // With rows at 50, 40, 30 and 20, newest at opening 40 and 2 unread, first is 1 and the marker
    // goes to row 2, the message at 30.
    int row = first + m_unreadAtOpen - 1;
    if (row >= m_messages.size()) {
        if (m_moreAvailable)
            return; // the next older page decides
        // The chat holds fewer messages than the unread count, so the oldest one gets the marker.
        row = int(m_messages.size()) - 1;
    }
    m_markerKey = m_messages.at(row)->msgKey;
    emit dataChanged(index(row), index(row), {FirstUnreadRole});
}

int ChatMessageListModel::rowOf(const QString &msgKey) const
{
    // The key set answers for absent messages without a walk over the rows.
    if (!m_keys.contains(msgKey))
        return -1;
    for (int row = 0; row < m_messages.size(); ++row)
        if (m_messages.at(row)->msgKey == msgKey)
            return row;
    return -1;
}

// Swaps in another object for the same key. The row keeps its position even when the new timestamp
// differs, and false means that the message has no row.
bool ChatMessageListModel::replace(const std::shared_ptr<store::ChatMsgModel> &message)
{
    m_arrivalGate->flush(this);
    const int row = rowOf(message->msgKey);
    if (row < 0)
        return false;
    // The time separator is the view's, and stays with the row.
    message->showTimeFlag = m_messages.at(row)->showTimeFlag;
    m_messages[row] = message;
    emit dataChanged(index(row), index(row));
    return true;
}

bool ChatMessageListModel::remove(const QString &msgKey)
{
    m_arrivalGate->flush(this);
    const int row = rowOf(msgKey);
    if (row < 0)
        return false;
    const QScopedValueRollback changing(m_changing, true);
    beginRemoveRows({}, row, row);
    m_messages.removeAt(row);
    m_keys.remove(msgKey);
    // The send state goes with the row; a failed entry left here would still be counted by
    // countFailed().
    m_sendStates.remove(msgKey);
    endRemoveRows();
    countFailed();
    return true;
}

// The state is kept by key even when the message has no row, so it shows as soon as one is
// inserted. Flushing first gives a gathered message its row before the change is announced.
void ChatMessageListModel::setSendState(const QString &msgKey, SendState state, double progress)
{
    m_arrivalGate->flush(this);
    if (state == SendState::Sent)
        m_sendStates.remove(msgKey);
    else
        m_sendStates.insert(msgKey, {state, progress});
    countFailed();
    const int row = rowOf(msgKey);
    if (row >= 0)
        emit dataChanged(index(row), index(row), {SendStateRole, UploadProgressRole});
}

// Counts anew from m_sendStates, so it has to run after each change to that table; the signal goes
// out when the number differs.
void ChatMessageListModel::countFailed()
{
    int failed = 0;
    for (const Sending &sending : std::as_const(m_sendStates))
        failed += sending.state == SendState::Failed ? 1 : 0;
    if (failed == m_failed)
        return;
    m_failed = failed;
    emit failedCountChanged();
}

void ChatMessageListModel::resendFailed()
{
    // Oldest first, so that they go out in the order they were written.
    QStringList keys;
    for (qsizetype row = m_messages.size() - 1; row >= 0; --row)
        if (m_sendStates.value(m_messages.at(row)->msgKey).state == SendState::Failed)
            keys.append(m_messages.at(row)->msgKey);
    // The keys are gathered before the first signal, because a handler may change send states or
    // rows while the list is walked.
    for (const QString &key : std::as_const(keys))
        emit resendRequested(key);
}

bool ChatMessageListModel::updateContent(const store::ChatMsgModel &message)
{
    m_arrivalGate->flush(this);
    if (!m_keys.contains(message.msgKey))
        return false;
    for (int row = 0; row < m_messages.size(); ++row) {
        if (m_messages.at(row)->msgKey != message.msgKey)
            continue;
        // Written into the shared message object, so other holders of the same pointer see the new
        // content too. The remaining fields stay as they are, unlike in replace().
        m_messages[row]->content = message.content;
        emit dataChanged(index(row), index(row));
        return true;
    }
    return false;
}

// Announces flags already written into the messages; rows are positions at the time of the call,
// so no insert or removal may come in between.
void ChatMessageListModel::flagsChanged(const QList<int> &rows)
{
    for (int row : rows)
        emit dataChanged(index(row), index(row), {ShowTimeFlagRole});
}

} // namespace quorix::chat
