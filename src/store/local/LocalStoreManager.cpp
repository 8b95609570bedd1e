/*
 * Keeps a local cache of conversation rows, messages, images, contacts, calls, moments and
 * notices, one box for each kind, and answers for the current user through a lookup that turns
 * owners and ids into box keys. init opens the rows' box, and the rest follows at once, step by
 * step, on a second thread or on demand through needAll. A change copies the stored record, puts
 * the new object and then emits a signal. Messages whose write the system refuses wait in
 * m_unwritten, with their rows in m_unwrittenRows, and are merged again in order before
 * updateChatMsg stores a newer one.
 */
#include "LocalStoreManager.h"

#include "CacheIndex.h"
#include "CacheScan.h"

#include "store/records/ChatCodes.h"
#include "store/records/JsonValues.h"
#include "store/records/RecordKeys.h"

#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
#include <limits>

Q_LOGGING_CATEGORY(lcLocalStore, "quorix.localstore")

namespace quorix::store {

namespace {

// Pages count from 0 and are turned into a skip and a take: page 2 of a chat skips 2 * 20 = 40
// messages and takes the next 20.
constexpr int kChatPageSize = 20;
constexpr int kMomentPageSize = 10;
constexpr int kNoticePageSize = 10;

// A contact written by this build is keyed by the contact's user id and its owner, like the
// records of the other boxes. Earlier builds keyed friends by the relation id and searched users
// by their user id, both as integers with no owner: a search hit could overwrite a friend and two
// accounts of one computer each other. Records under such integer keys are still read (the
// operations find contacts by owner and user id, never by key) and are saved back under the key
// they have; no new integer key is ever written, so they can collide with nothing any more.
BoxKey contactKey(qint64 friendId, qint64 owner) {
    return RecordKeys::contact(friendId, owner);
}

// The background open gives way to the window: on a busy machine the window's thread (and the
// first frames) come first, the open takes what is left. Lowered, never starved: a niceness, not
// an idle class, since an operation may wait for the open. The pool's one thread does nothing
// else, so it stays lowered (an unprivileged thread could not raise itself back).
void yieldToTheWindow() {
#ifdef Q_OS_LINUX
    ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10);
#endif
}

} // namespace

// The rest of the cache as another thread opens it (openRestInBackground).
struct LocalStoreManager::Background {
    // Finishes when the job's lambda returns. Until then the fields below belong to the worker;
    // waiting on this future is what lets the manager's thread read them.
    QFuture<void> done;
    struct Opened {
        Box *CacheBoxes::*member; // where it goes
        const QString *name;
        std::unique_ptr<Box> box;
    };
    // Growing the vector moves the unique_ptrs and not the boxes, so the raw Box pointers that the
    // worker copies out of it stay valid.
    std::vector<Opened> boxes;           // in order
    std::unique_ptr<CacheLookup> lookup; // after the boxes: it goes first
    // Holds whatever stopped the job. When it is set, takeOverBackground adopts nothing, even if
    // some of the boxes had opened.
    std::exception_ptr error;
};

// The search driver is given callbacks instead of a box and a user id, since nothing is open yet
// at this point. Asking for the message box goes through boxes(), and so through needAll, which
// opens what is still closed.
LocalStoreManager::LocalStoreManager(std::function<QString()> userIdSetting, QObject *parent)
    : QObject(parent), m_userIdSetting(std::move(userIdSetting)),
      m_search(new MessageSearchDriver([this] { return boxes().chatMsg; },
                                       [this] { return getCurrentUserId(); }, this)) {
    connect(m_search, &MessageSearchDriver::building, this, &LocalStoreManager::searchIndexBuilding);
    connect(m_search, &MessageSearchDriver::ready, this, &LocalStoreManager::searchReady);
    // The niceness set by yieldToTheWindow lasts as long as its thread, so the job has a pool of
    // its own; on the global pool, unrelated work would later run on the lowered thread.
    m_openPool.setMaxThreadCount(1);
}

LocalStoreManager::~LocalStoreManager() {
    // The job works on m_store and on the rows' box through raw pointers, so it has to end before
    // anything here is taken apart.
    if (m_background)
        m_background->done.waitForFinished();
    // A job that finished but was not taken over is discarded here. Its lookup was built over the
    // rows' box too, so it goes while that box is still open.
    m_background.reset();
    m_search->drop(); // the indexes' listeners go before the boxes close
    m_lookup.reset(); // its listeners go before the boxes close
}

QString LocalStoreManager::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// An empty directory stands for the default one. With Opening::Staged this returns with the rows'
// box open and nothing else, and the caller goes on with openNext or openRestInBackground;
// otherwise everything is open on return.
void LocalStoreManager::init(const QString &directory, Lookup lookup, Opening opening) {
    m_store.init(directory.isEmpty() ? defaultDirectory() : directory);
    // Registered before any box is opened and not changed here afterwards, which is what lets the
    // background job read the codecs from its own thread.
    registerRecordCodecs(m_store.codecs());
    m_lookupKind = lookup;
    m_boxes.msgList = openBox(kMsgListBox);
    if (opening == Opening::Staged) {
        // This scan knows the rows' box alone. That is enough for getUserMsgList and getMessage,
        // which ask lookup(); the other questions go through all(), which opens the rest first.
        CacheBoxes rows;
        rows.msgList = m_boxes.msgList;
        m_rowsOnly = std::make_unique<CacheScan>(rows);
        return;
    }
    openRest();
}

// Does one piece of the opening for each call and returns true while there is more. After a staged
// init, six calls open one box each, the seventh builds the lookup, emits opened and returns
// false, and later calls return false at once.
bool LocalStoreManager::openNext() {
    if (m_lookup)
        return false;
    // In the fixed order of the boxes.
    const std::pair<Box **, const QString *> order[] = {
        {&m_boxes.chatMsg, &kChatMsgBox},       {&m_boxes.contacts, &kContactsBox},
        {&m_boxes.callRecord, &kCallRecordBox}, {&m_boxes.msgImg, &kMsgImgBox},
        {&m_boxes.moment, &kMomentBox},         {&m_boxes.systemNotice, &kSystemNoticeBox}};
    for (const auto &[slot, name] : order) {
        // A filled slot is passed over. When openBox throws, the slot stays empty, so the next
        // call goes on with the very box that failed and does not open the earlier ones again.
        if (!*slot) {
            *slot = openBox(*name);
            return true;
        }
    }
    // A set m_lookup is what openNext, openRestInBackground and needAll read as "everything is
    // open", so it is built only when all seven boxes are in m_boxes.
    if (m_lookupKind == Lookup::Indexed)
        m_lookup = std::make_unique<CacheIndex>(m_boxes);
    else
        m_lookup = std::make_unique<CacheScan>(m_boxes);
    m_rowsOnly.reset();
    // This only queues its signal, so cacheDamaged is emitted after opened although it is asked
    // for first.
    announceDamage();
    emit opened();
    return false;
}

void LocalStoreManager::openRest() {
    while (openNext()) {
    }
}

// The job opens into a Background of its own and leaves m_boxes alone; the manager's state changes
// only in takeOverBackground, on the manager's thread. A call while a job is held, or after
// everything is open, does nothing.
void LocalStoreManager::openRestInBackground() {
    if (m_lookup || m_background)
        return;
    // The rows' box walked once here, so that the walks on both threads only read it.
    m_boxes.msgList->entries().begin();
    auto job = std::make_unique<Background>();
    // The worker keeps this raw pointer. Moving the unique_ptr into m_background at the end leaves
    // the object where it is, and both places that destroy it wait for the job first.
    Background *work = job.get();
    // What the other thread touches: the store's directory and codecs (read only), the boxes it
    // opens itself, and the conversation rows' box (read only; every write here waits for it).
    work->done = QtConcurrent::run(&m_openPool, [store = &m_store, work, boxes = m_boxes,
                                                 kind = m_lookupKind]() mutable {
        yieldToTheWindow();
        // Caught here and carried in work->error. Left to the future, the exception would be
        // thrown again by waitForFinished, which the destructor calls too.
        try {
            const std::pair<Box * CacheBoxes::*, const QString *> order[] = {
                {&CacheBoxes::chatMsg, &kChatMsgBox},       {&CacheBoxes::contacts, &kContactsBox},
                {&CacheBoxes::callRecord, &kCallRecordBox}, {&CacheBoxes::msgImg, &kMsgImgBox},
                {&CacheBoxes::moment, &kMomentBox},         {&CacheBoxes::systemNotice, &kSystemNoticeBox}};
            for (const auto &[member, name] : order) {
                // Boxes that openNext opened before the job began are kept as they are. The boxes
                // variable is the job's own copy of the pointers, not the member.
                if (boxes.*member)
                    continue;
                // Detached means that the store does not yet count the box among its own: that
                // step is left to adopt, on the manager's thread, so the two threads do not change
                // the store at once.
                work->boxes.push_back({member, name, store->openDetached(*name)});
                // The copy fills up as the boxes open, because the lookup built after the loop
                // needs pointers to all of them.
                boxes.*member = work->boxes.back().box.get();
            }
            if (kind == Lookup::Indexed)
                work->lookup = std::make_unique<CacheIndex>(boxes);
            else
                work->lookup = std::make_unique<CacheScan>(boxes);
        } catch (...) {
            work->error = std::current_exception();
        }
    });
    // Taken over from the event loop once done, unless an operation that needed it did first.
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        // Deferred, since the watcher is still in the middle of emitting the signal that led here.
        watcher->deleteLater();
        // Finds m_background empty and returns when needAll took the job over before the event
        // loop got to this signal.
        takeOverBackground();
    });
    // Set after the connection, as Qt asks for, so that a job which ends at once is still noticed.
    watcher->setFuture(work->done);
    m_background = std::move(job);
}

// Ends the job on the manager's thread, called by the watcher or by needAll, whichever comes
// first. It takes over all the opened boxes together with their lookup or, after an error, none of
// them.
void LocalStoreManager::takeOverBackground() {
    if (!m_background)
        return;
    // When the pool has not started it yet, this runs it here.
    m_background->done.waitForFinished();
    // Taken out of the member before anything else, so that a later call returns at the top, and
    // whatever is not adopted is destroyed when this function ends.
    std::unique_ptr<Background> job = std::move(m_background);
    if (job->error) {
        try {
            std::rethrow_exception(job->error);
        } catch (const std::exception &e) {
            // Told once; whatever needs the boxes opens them again here (see needAll).
            const QString error = QString::fromUtf8(e.what());
            qCWarning(lcLocalStore).noquote() << "❌ 打开本地缓存出错 " + error;
            // From now on needAll remembers a failure of its own attempt instead of trying again
            // for each operation.
            m_backgroundFailed = true;
            // Queued because needAll may have led here in the middle of an operation; listeners
            // hear of the failure once the event loop runs again.
            QMetaObject::invokeMethod(
                this, [this, error] { emit openFailed(error); }, Qt::QueuedConnection);
        }
        announceDamage(); // what was found damaged so far is told all the same
        return;           // the boxes it opened close with it
    }
    for (auto &opened : job->boxes) {
        // Asked before the move below, which leaves opened.box empty.
        const bool damaged = bool(opened.box->damage());
        m_boxes.*opened.member = m_store.adopt(std::move(opened.box));
        if (damaged)
            m_damaged.append(*opened.name);
    }
    // Built by the worker over the boxes adopted above, so it is installed after they are in
    // place. From here on needAll returns at once.
    m_lookup = std::move(job->lookup);
    m_rowsOnly.reset();
    announceDamage();
    emit opened();
}

// Opens whatever is still closed, by the means that are left: a running job is waited for and
// taken over, otherwise the boxes are opened on this thread. When it returns m_lookup is set; when
// it cannot get there it throws.
void LocalStoreManager::needAll() const {
    if (m_lookup)
        return;
    // Const getters may set off the opening, as it changes when the files are read and not what a
    // reader is told. The cast holds only as long as no manager is itself created as a const
    // object.
    auto *self = const_cast<LocalStoreManager *>(this);
    if (m_background)
        self->takeOverBackground();
    // Still unset here means that there was no job, or that it failed.
    if (m_lookup)
        return;
    if (!m_openError.isEmpty())
        throw BoxError(m_openError);
    try {
        self->openRest();
    } catch (const BoxError &e) {
        // After the other thread failed, one more try here; then every operation that needs the
        // boxes fails at once with the error rather than reading the files again each time.
        if (m_backgroundFailed)
            self->m_openError = e.message();
        throw;
    }
}

// Until everything is open this is the scan over the conversation rows, so it may be asked about
// conversations only. One of the two pointers is set once init has returned.
const CacheLookup &LocalStoreManager::lookup() const {
    return m_lookup ? *m_lookup : *m_rowsOnly;
}

const CacheLookup &LocalStoreManager::all() const {
    needAll();
    return *m_lookup;
}

const CacheBoxes &LocalStoreManager::boxes() const {
    needAll();
    return m_boxes;
}

// Damage found while opening is only collected by name here. openNext announces it after the last
// box, so listeners get one list and not a signal for each box.
Box *LocalStoreManager::openBox(const QString &name) {
    Box *box = m_store.openBox(name);
    if (box->damage())
        m_damaged.append(name);
    return box;
}

// Adds up what the damaged boxes could still give back. A name that came through noteDamaged may
// belong to a box that is not open or has no damage details; it then adds nothing.
qsizetype LocalStoreManager::recoveredEntries() const {
    qsizetype total = 0;
    for (const QString &name : m_damaged)
        if (m_store.isOpen(name))
            if (const auto &damage = m_store.box(name)->damage())
                total += damage->recoveredEntries;
    return total;
}

// Takes damage that was found elsewhere, each name once. Before everything is open it is only
// noted, and the end of the opening announces it.
void LocalStoreManager::noteDamaged(const QString &box) {
    if (!m_damaged.contains(box))
        m_damaged.append(box);
    if (m_lookup)
        announceDamage();
}

// The signal is sent once. Its lambda reads m_damaged when it runs and not when it is queued, so
// names noted before the event loop gets there are told as well.
void LocalStoreManager::announceDamage() {
    if (m_damaged.isEmpty() || m_damageAnnounced)
        return;
    m_damageAnnounced = true;
    QMetaObject::invokeMethod(
        this, [this] { emit cacheDamaged(m_damaged); }, Qt::QueuedConnection);
}

// Asks the setting again on each call, so a change of account takes effect with the next
// operation. The text " 42 " gives 42; an empty text, "42a" or a number too large for 64 bits
// gives 0, as does a missing setting function.
qint64 LocalStoreManager::getCurrentUserId() const {
    const QString text = m_userIdSetting ? m_userIdSetting().trimmed() : QString();
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? id : 0;
}

// Keeps the order of the keys. A key whose value is not a record of type T is left out, so the
// result can be shorter than the list of keys.
template <class T>
QList<Shared<T>> LocalStoreManager::load(const Box *box, const std::vector<BoxKey> &keys) const {
    QList<Shared<T>> out;
    out.reserve(qsizetype(keys.size()));
    for (const BoxKey &key : keys)
        if (auto record = std::dynamic_pointer_cast<const T>(box->get(key).toRecord()))
            out.append(record);
    return out;
}

// Null covers both cases: the lookup found no key, or the value under the key is not a record of
// type T.
template <class T>
Shared<T> LocalStoreManager::loadOne(const Box *box, const std::optional<BoxKey> &key) const {
    return key ? std::dynamic_pointer_cast<const T>(box->get(*key).toRecord()) : nullptr;
}

namespace {

// A changed record is stored as a new object, so that every copy handed out stays as it was.
template <class T> std::shared_ptr<T> editable(const Shared<T> &record) {
    return std::make_shared<T>(*record);
}

// Copies the caller's record, so that what goes into a box and out with the signals does not
// change when the caller goes on using its own object.
template <class T> std::shared_ptr<T> stored(const T &record) {
    return std::make_shared<T>(record);
}

} // namespace

// Replaces the row under its own key. That key is made from the group and the owner, so two
// accounts in the same group have a row each.
void LocalStoreManager::putMsgRow(const std::shared_ptr<MsgListModel> &row) {
    m_boxes.msgList->put(row->msgListKey, BoxValue(row));
}

// ---- conversations ---------------------------------------------------------------------

// The conversation rows are what the first screen shows: they are answered while the rest of the
// cache is still to be opened (by a walk of the rows, a few thousand at most).
QList<Shared<MsgListModel>> LocalStoreManager::getUserMsgList() const {
    QList<Shared<MsgListModel>> rows =
        load<MsgListModel>(m_boxes.msgList, lookup().conversations(getCurrentUserId()));
    // This is nearly always the case: rows are kept in memory only while the disk refuses
    // messages.
    if (m_unwrittenRows.isEmpty())
        return rows;
    // The rows as the messages kept in memory make them.
    const qint64 owner = getCurrentUserId();
    // A working copy. Each kept row that replaces a stored one is taken out of it, so that what
    // remains has no stored row.
    QHash<QString, std::shared_ptr<MsgListModel>> kept = m_unwrittenRows;
    for (Shared<MsgListModel> &row : rows)
        if (const auto found = kept.value(row->groupId); found && found->ownerId == owner) {
            row = found;
            kept.remove(row->groupId);
        }
    // These conversations began with a message that is still in memory. With A and B stored and
    // newer B and C kept, the result is A, the newer B and C.
    for (const auto &row : std::as_const(kept))
        if (row->ownerId == owner)
            rows.append(row);
    return rows;
}

// Returns a conversation row, not a message. A row kept in memory comes first, as it already
// counts messages that the stored row does not know of.
Shared<MsgListModel> LocalStoreManager::getMessage(const QString &groupId) const {
    if (const auto kept = m_unwrittenRows.value(groupId); kept && kept->ownerId == getCurrentUserId())
        return kept;
    return loadOne<MsgListModel>(m_boxes.msgList, lookup().conversation(getCurrentUserId(), groupId));
}

// Changes a conversation row or adds it. A row that exists takes over only the fields copied
// below, so isMuted, isPinned and its key stay as they were. A missing row is added only when msg
// belongs to the current user.
void LocalStoreManager::updateMsg(const MsgListModel &msg) {
    needAll();
    const qint64 owner = getCurrentUserId();
    const auto current = loadOne<MsgListModel>(m_boxes.msgList, all().conversation(owner, msg.groupId));
    if (!current) {
        if (msg.ownerId != owner)
            return;
        auto row = stored(msg);
        putMsgRow(row);
        emit conversationChanged(row);
        return;
    }
    auto row = editable(current);
    row->lastMsgContent = msg.lastMsgContent;
    row->lastMsgTime = msg.lastMsgTime;
    row->unReadNum = msg.unReadNum;
    row->lastMsgUserName = msg.lastMsgUserName;
    row->groupName = msg.groupName;
    row->groupType = msg.groupType;
    row->memberCounts = msg.memberCounts;
    row->groupAvatar = msg.groupAvatar;
    row->createUser = msg.createUser;
    row->chatGroupStatus = msg.chatGroupStatus;
    putMsgRow(row);
    emit conversationChanged(row);
}

void LocalStoreManager::updateUnReadNum(const QString &groupId) {
    needAll();
    const auto current = getMessage(groupId);
    if (!current)
        return;
    auto row = editable(current);
    // The count is held as text, so code that raises it has to parse it and write it back.
    row->unReadNum = QStringLiteral("0");
    putMsgRow(row);
    emit conversationChanged(row);
}

// An empty optional leaves that setting alone: passing nullopt and true pins the conversation
// without touching whether it is muted.
void LocalStoreManager::changeMsgSet(const QString &groupId, std::optional<bool> isMuted,
                                     std::optional<bool> isPinned) {
    needAll();
    const auto current = getMessage(groupId);
    if (!current)
        return;
    auto row = editable(current);
    if (isPinned)
        row->isPinned = *isPinned;
    if (isMuted)
        row->isMuted = *isMuted;
    putMsgRow(row);
    emit conversationChanged(row);
}

// Links a contact to its one-to-one conversation and adds the row when there is none. Without a
// contact nothing happens, since the new row takes its name from there.
void LocalStoreManager::createSingleChat(const QString &groupId, qint64 friendId) {
    needAll();
    const qint64 owner = getCurrentUserId();
    const auto known = loadOne<ContactsModel>(m_boxes.contacts, all().contactByFriendId(owner, friendId));
    if (!known)
        return;
    auto contact = editable(known);
    contact->chatGroupId = groupId;
    // Put back under the key it was read with. A contact from an earlier build may have an integer
    // key, and a freshly made contactKey would leave two records for one person.
    m_boxes.contacts->put(known->key(), BoxValue(contact));
    emit contactsChanged();
    // A conversation that exists keeps its preview, time and unread count.
    if (getMessage(groupId))
        return;
    MsgListModel row;
    row.groupId = groupId;
    row.groupName = contact->friendName;
    row.groupType = SingleChat;
    row.memberCounts = 2;
    row.lastMsgTime = 0;
    row.unReadNum = QStringLiteral("0");
    row.ownerId = owner;
    row.createUser = 0;
    row.msgListKey = RecordKeys::conversation(groupId, owner);
    // No row was found above, so updateMsg adds this one; it demands that ownerId is the current
    // user, and it emits conversationChanged itself.
    updateMsg(row);
}

// Sets the same link as createSingleChat but never makes a row. When the contact already has this
// link, there is neither a write nor a signal.
void LocalStoreManager::linkSingleChat(const QString &groupId, qint64 friendId) {
    if (groupId.isEmpty() || friendId == 0)
        return;
    needAll();
    const qint64 owner = getCurrentUserId();
    const auto known = loadOne<ContactsModel>(m_boxes.contacts, all().contactByFriendId(owner, friendId));
    if (!known || known->chatGroupId == groupId)
        return;
    auto contact = editable(known);
    contact->chatGroupId = groupId;
    m_boxes.contacts->put(known->key(), BoxValue(contact));
    emit contactsChanged();
}

// Gives the group id of the one-to-one chat with a friend, or an empty string. The contact's link
// is tried first and used only while its conversation still has a row. The search behind it loads
// the messages of one chat after another, so it is far slower.
QString LocalStoreManager::singleChatWith(qint64 friendId) const {
    needAll();
    const qint64 owner = getCurrentUserId();
    // The user's own id has to stop here: the search below looks for a sender, and the user's own
    // messages would match the first chat they wrote in.
    if (friendId == 0 || friendId == owner)
        return {};
    const auto contact = loadOne<ContactsModel>(m_boxes.contacts, all().contactByFriendId(owner, friendId));
    if (contact && !contact->chatGroupId.isEmpty() && getMessage(contact->chatGroupId))
        return contact->chatGroupId;
    // A conversation this cache learnt before it remembered whose it is: one-to-one, and the
    // friend wrote in it.
    for (const auto &row : getUserMsgList()) {
        if (row->groupType != SingleChat)
            continue;
        for (const auto &msg : load<ChatMsgModel>(m_boxes.chatMsg, all().messages(owner, row->groupId)))
            if (msg->sendMsgUserId == friendId)
                return row->groupId;
    }
    return {};
}

void LocalStoreManager::setMarkStorage(ClearMarks::Read read, ClearMarks::Write write) {
    m_clearMarks.setStorage(std::move(read), std::move(write));
}

// Without a mark for the group nothing counts as cleared; with one, the message's time and id are
// both given to covers.
bool LocalStoreManager::isCleared(const QString &groupId, qint64 timestamp, const QString &msgId) const {
    const auto mark = m_clearMarks.mark(getCurrentUserId(), groupId);
    return mark && mark->covers(timestamp, msgId);
}

// Describes what is cached of a conversation at this moment. The time is the latest one found in
// the row or in any message, and the ids are those of the newest messages, up to
// ClearMark::MaxIds.
ClearMark LocalStoreManager::markOfCached(qint64 owner, const QString &groupId) const {
    ClearMark mark;
    if (const auto row = loadOne<MsgListModel>(m_boxes.msgList, all().conversation(owner, groupId)))
        mark.time = row->lastMsgTime;
    auto messages = load<ChatMsgModel>(m_boxes.chatMsg, all().messages(owner, groupId));
    // What is shown from memory (the disk refused it) is cleared as well.
    for (const Unwritten &kept : m_unwritten)
        if (kept.owner == owner && kept.msg->groupId == groupId && !kept.known)
            messages.append(kept.msg);
    // Newest first, so that in a chat with more than MaxIds messages it is the older ids that are
    // left out.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const auto &a, const auto &b) { return a->timestamp > b->timestamp; });
    // A row time of 12500 and a newest message at 11900 give a mark time of 12500; seconds 12 and
    // 11 differ, so the ids are dropped after the loop. With a newest message at 12100 both fall
    // in second 12 and the ids stay.
    for (const auto &msg : std::as_const(messages)) {
        mark.time = std::max(mark.time, msg->timestamp);
        if (mark.ids.size() < ClearMark::MaxIds)
            mark.ids.append(msg->msgId);
    }
    // The row tells of a later second than any message names: that whole second is covered.
    if (!messages.isEmpty() && mark.time / 1000 > messages.first()->timestamp / 1000)
        mark.ids.clear();
    return mark;
}

// Empties a conversation and keeps its row, in which only the preview text and its sender are
// blanked. Returns false, with nothing changed, when the current user has no row for the group.
bool LocalStoreManager::clearHistory(const QString &groupId) {
    needAll();
    const qint64 owner = getCurrentUserId();
    const auto current = loadOne<MsgListModel>(m_boxes.msgList, all().conversation(owner, groupId));
    if (!current)
        return false;
    // The mark first: nothing that arrives from here on can slip in behind it.
    m_clearMarks.set(owner, groupId, markOfCached(owner, groupId));
    // Only now may the messages go, because markOfCached read them to make the mark.
    deleteMessagesByGroupId(groupId);
    deleteMsgImgGroupId(groupId);
    auto row = editable(current);
    row->lastMsgContent.clear();
    row->lastMsgUserName.clear();
    putMsgRow(row);
    emit conversationChanged(row);
    return true;
}

// Removes a whole conversation, with its row, messages and images. Unlike clearHistory it sets no
// clear mark.
void LocalStoreManager::deleteMessage(const QString &groupId) {
    needAll();
    const QString key = RecordKeys::conversation(groupId, getCurrentUserId());
    if (!m_boxes.msgList->contains(key))
        return;
    m_boxes.msgList->remove(key);
    emit conversationRemoved(groupId);
    deleteMessagesByGroupId(groupId);
    deleteMsgImgGroupId(groupId);
}

void LocalStoreManager::deleteMessagesByGroupId(const QString &groupId) {
    needAll();
    // Messages waiting in memory have to go as well, or the next retry would write them into the
    // conversation just emptied.
    dropUnwritten(getCurrentUserId(), groupId);
    // Copied out before the removal, since removing messages changes what the lookup answers.
    const auto keys = all().messages(getCurrentUserId(), groupId);
    m_boxes.chatMsg->removeMany(QList<BoxKey>(keys.begin(), keys.end()));
    emit messagesRemoved(groupId);
}

void LocalStoreManager::clearAllMessages() {
    needAll();
    const qint64 owner = getCurrentUserId();
    dropUnwritten(owner, QString());
    // The marks are made while the rows and messages are still in their boxes, because
    // markOfCached reads both.
    for (const auto &row : getUserMsgList())
        m_clearMarks.set(owner, row->groupId, markOfCached(owner, row->groupId));
    for (const BoxKey &key : all().conversations(owner))
        m_boxes.msgList->remove(key);
    for (const BoxKey &key : all().messagesOfOwner(owner))
        m_boxes.chatMsg->remove(key);
    for (const BoxKey &key : all().imagesOfOwner(owner))
        m_boxes.msgImg->remove(key);
    emit conversationsReset();
    // An empty group id in messagesRemoved and chatImagesChanged stands for all conversations.
    emit messagesRemoved(QString());
    emit chatImagesChanged(QString());
}

// ---- messages ------------------------------------------------------------------------------

bool LocalStoreManager::updateChatMsg(const ChatMsgModel &incoming, const MessageMerge &merge) {
    // True means that the message was taken in, whether it is stored or waiting in memory. False
    // means that it falls under a clear mark and was dropped.
    needAll();
    // What the owner cleared stays cleared, whoever brings it back.
    if (!m_boxes.chatMsg->contains(incoming.msgKey) && !isUnwritten(incoming.msgKey) &&
        isCleared(incoming.groupId, incoming.timestamp, incoming.msgId))
        return false;
    // Nothing overtakes a message the disk refused: those are written first, in order, and
    // while the disk still refuses, this one waits behind them.
    const qint64 owner = getCurrentUserId();
    if (!m_unwritten.empty() && !writeUnwritten()) {
        // No error is passed along: the message at the head of the queue was already reported when
        // it was refused, and keepUnwritten reports once until writing works again.
        keepUnwritten(incoming, merge, owner, m_boxes.chatMsg->contains(incoming.msgKey), std::nullopt);
        return true;
    }
    // Asked after writeUnwritten and not before, since that call may just have stored a message
    // under this very key.
    const bool known = m_boxes.chatMsg->contains(incoming.msgKey);
    try {
        return mergeChatMsg(incoming, merge, owner, known);
    } catch (const BoxError &e) {
        // Only a write the system refused is kept for later; anything else is a fault.
        if (e.systemError() == 0)
            throw;
        keepUnwritten(incoming, merge, owner, known, e);
        return true;
    }
}

// Works out the row as it stands after msg, without storing it: mergeChatMsg writes the result and
// keepUnwritten holds it in memory. Unless merge.read is set each call counts one more unread
// message, "3" becoming "4" and a new row starting at "1", so it must run once for each new
// message.
std::shared_ptr<MsgListModel> LocalStoreManager::mergedRow(const ChatMsgModel &msg, const MessageMerge &merge,
                                                           qint64 owner,
                                                           const Shared<MsgListModel> &current) {
    const bool fromMe = msg.sendMsgUserId == owner;
    std::shared_ptr<MsgListModel> row;
    if (!current) {
        row = std::make_shared<MsgListModel>();
        row->groupId = msg.groupId;
        row->groupType = msg.groupType;
        row->memberCounts = msg.memberCounts;
        // In a one-to-one chat the row shows the other person. When they wrote, that is the
        // sender's avatar; when the owner wrote, the sender is the wrong one and the message's
        // group fields are used. The name further down follows the same rule.
        row->groupAvatar = (msg.groupType != SingleChat || fromMe) ? msg.groupAvatar : msg.userAvatar;
        row->unReadNum = merge.read ? QStringLiteral("0") : QStringLiteral("1");
        row->ownerId = owner;
        row->createUser = 0;
        row->msgListKey = RecordKeys::conversation(msg.groupId, owner);
    } else {
        row = editable(current);
        if (!merge.read)
            row->unReadNum = QString::number(row->unReadNum.toLongLong() + 1);
    }
    row->lastMsgContent = merge.preview;
    row->lastMsgUserName = merge.senderLabel.value_or(msg.userName);
    row->groupName = (msg.groupType != SingleChat || fromMe) ? msg.groupName : msg.userName;
    row->lastMsgTime = msg.timestamp;
    return row;
}

// Returns the sender's contact and also rewrites msg.userName, which is why msg is not const. A
// friendName that differs from realName wins, then userName, then realName: "Bo" beside the real
// name "Robert" gives "Bo", while "Robert" in both gives the userName, if there is one. Without a
// contact the name in the message stays.
Shared<ContactsModel> LocalStoreManager::senderContact(ChatMsgModel &msg, qint64 owner) const {
    auto contact =
        loadOne<ContactsModel>(m_boxes.contacts, all().contactByFriendId(owner, msg.sendMsgUserId));
    if (!contact)
        return nullptr;
    if (!contact->friendName.isEmpty() && contact->friendName != contact->realName)
        msg.userName = contact->friendName;
    else if (!contact->userName.isEmpty())
        msg.userName = contact->userName;
    else
        msg.userName = contact->realName;
    return contact;
}

// Writes one message and all that follows from it, and emits only after the last put. When a put
// throws, no signal has gone out, so the caller can keep the message and run the whole merge again
// later. The owner is passed in, because a delayed message may belong to someone who is no longer
// the current user.
bool LocalStoreManager::mergeChatMsg(const ChatMsgModel &incoming, const MessageMerge &merge, qint64 owner,
                                     bool known) {
    auto msg = stored(incoming);
    bool linked = false;

    // 1. The sender's name as the owner knows the contact; a friend's message in a one-to-one
    // chat tells the contact which conversation is theirs.
    if (auto contact = senderContact(*msg, owner)) {
        // The contact is written only when its link changes, so an ordinary message costs no
        // contact write.
        if (msg->groupType == SingleChat && msg->sendMsgUserId != owner &&
            contact->chatGroupId != msg->groupId && !msg->groupId.isEmpty()) {
            auto changed = editable(contact);
            changed->chatGroupId = msg->groupId;
            m_boxes.contacts->put(contact->key(), BoxValue(changed));
            linked = true;
        }
    }

    // 2. A message already stored only gets its body replaced (a red envelope's new state).
    if (known) {
        // The row is left alone here, so a repeated message does not raise the unread count. If
        // the key holds no message record after all, the steps below store the message as a new
        // one.
        if (auto stored =
                std::dynamic_pointer_cast<const ChatMsgModel>(m_boxes.chatMsg->get(msg->msgKey).toRecord())) {
            auto changed = editable(stored);
            changed->content = msg->content;
            m_boxes.chatMsg->put(changed->msgKey, BoxValue(changed));
            if (linked)
                emit contactsChanged();
            emit messageUpdated(changed);
            return true;
        }
    }

    // 3. Store it. Every write from here to the row may be done again when a later one is
    // refused (the record under its key, once more): the row, which counts the message, is
    // written last, so a message written again is never counted twice.
    m_boxes.chatMsg->put(msg->msgKey, BoxValue(msg));

    // 4. Images go to the chat's image list.
    const bool image = msg->contentType == ImageContent;
    if (image) {
        auto img = std::make_shared<MsgImgModel>();
        img->groupId = msg->groupId;
        // The image record shares the key of its message, so writing the message again replaces
        // the record and adds no second one.
        img->msgKey = msg->msgKey;
        img->ownerId = owner;
        img->fullPath = msg->content.member(u"fullPath").toString();
        img->timestamp = msg->timestamp;
        m_boxes.msgImg->put(img->msgKey, BoxValue(img));
    }

    // 5. Calls leave a call record.
    const bool fromMe = msg->sendMsgUserId == owner;
    const bool call = isCallContent(msg->contentType);
    if (call) {
        auto record = std::make_shared<CallRecordModel>();
        record->msgId = msg->msgId;
        record->callType = msg->contentType;
        record->callStatus = 4;
        record->duration = BoxValue(0);
        record->timestamp = msg->timestamp;
        record->ownerId = owner;
        record->groupId = msg->groupId;
        record->isOutgoing = fromMe;
        // For an outgoing call the other side is what the message names as its group; for an
        // incoming one it is the sender, under the name that step 1 has set.
        record->peerName = fromMe ? msg->groupName : msg->userName;
        record->peerAvatar = fromMe ? msg->groupAvatar : msg->userAvatar;
        // Made from the message id and the owner, which is how updateCallRecordOf and
        // getCallRecordOf find the record again.
        record->recordKey = RecordKeys::callRecord(msg->msgId, owner);
        m_boxes.callRecord->put(record->recordKey, BoxValue(record));
    }

    // 6. The conversation row: found and written with nothing in between.
    const auto row = mergedRow(
        *msg, merge, owner, loadOne<MsgListModel>(m_boxes.msgList, all().conversation(owner, msg->groupId)));
    putMsgRow(row);

    // 7. Tell the world, now that everything is written.
    if (linked)
        emit contactsChanged();
    emit messageAdded(msg);
    if (image)
        emit chatImagesChanged(msg->groupId);
    if (call)
        emit callRecordsChanged();
    emit conversationChanged(row);
    return true;
}

// ---- messages the disk refused ---------------------------------------------------------------

bool LocalStoreManager::isUnwritten(const QString &msgKey) const {
    return std::any_of(m_unwritten.begin(), m_unwritten.end(),
                       [&](const Unwritten &u) { return u.msg->msgKey == msgKey; });
}

// Shows a message that could not be stored as if it were, with the same signals but from a copy in
// memory. Merge, owner and known are kept beside it, so that writeUnwritten can later call
// mergeChatMsg with the same arguments.
void LocalStoreManager::keepUnwritten(const ChatMsgModel &incoming, const MessageMerge &merge, qint64 owner,
                                      bool known, const std::optional<BoxError> &error) {
    auto msg = stored(incoming);
    // Called for the name it writes into msg; linking the contact to the chat is left to
    // mergeChatMsg, as that is a write too.
    senderContact(*msg, owner);
    // The same message again (a push repeated) only takes the new body, as it would stored.
    for (Unwritten &kept : m_unwritten) {
        if (kept.msg->msgKey != msg->msgKey)
            continue;
        auto changed = editable(Shared<ChatMsgModel>(kept.msg));
        changed->content = msg->content;
        kept.msg = changed;
        emit messageUpdated(changed);
        // Leaves before the row is touched, so the repeated message is not counted again.
        return;
    }
    // A body change of a stored message needs no row; a new message is shown with the row it
    // makes, counted on top of what the rows kept here already count.
    if (known) {
        if (auto stored =
                std::dynamic_pointer_cast<const ChatMsgModel>(m_boxes.chatMsg->get(msg->msgKey).toRecord())) {
            // Built from the stored message with the new body, so that listeners get the complete
            // record with its other fields as they were.
            auto changed = editable(stored);
            changed->content = msg->content;
            msg = changed;
        }
    }
    m_unwritten.push_back({msg, merge, owner, known});
    if (known) {
        emit messageUpdated(msg);
    } else {
        // Rows in memory build on one another. With "2" unread stored, a first kept message makes
        // "3" from the stored row and a second makes "4" from the kept one.
        const auto shown = m_unwrittenRows.value(msg->groupId);
        const auto row = mergedRow(
            *msg, merge, owner,
            shown ? shown : loadOne<MsgListModel>(m_boxes.msgList, all().conversation(owner, msg->groupId)));
        m_unwrittenRows.insert(msg->groupId, row);
        emit messageAdded(msg);
        emit conversationChanged(row);
    }
    // One warning and one writeFailed for a whole run of refusals; writeUnwritten clears the flag
    // when everything has been written.
    if (!m_writeRefused) {
        m_writeRefused = true;
        const QString why = error ? error->message() : QString();
        qCWarning(lcLocalStore).noquote() << "messages are kept in memory until they can be written:" << why;
        emit writeFailed(why, error && error->isOutOfSpace());
    }
    if (!m_retryArmed)
        scheduleRetry();
}

void LocalStoreManager::retryWrites() {
    // The timer that led here is spent, so the flag is cleared before anything below can want a
    // new one.
    m_retryArmed = false;
    try {
        // The flag can be set again while writing: a merged message emits signals, and a listener
        // that calls updateChatMsg may arm a retry. A second timer beside it is not needed.
        if (m_unwritten.empty() || writeUnwritten() || m_retryArmed)
            return;
    } catch (const std::exception &e) {
        // The boxes themselves failed (closed, say): trying again would fail the same way.
        qCWarning(lcLocalStore).noquote() << "the messages kept in memory cannot be written:" << e.what();
        // No new timer is set. The messages stay in m_unwritten, and the next updateChatMsg tries
        // them again.
        return;
    }
    scheduleRetry();
}

void LocalStoreManager::scheduleRetry() {
    m_retryArmed = true;
    // A scheduler set in m_schedule may run the callback after this object is gone, and the
    // pointer is then null. QTimer, given this object as context, drops the call by itself.
    QPointer<LocalStoreManager> self(this);
    auto retry = [self] {
        if (self)
            self->retryWrites();
    };
    if (m_schedule)
        m_schedule(RetryWriteMs, this, retry);
    else
        QTimer::singleShot(RetryWriteMs, this, retry);
}

// Writes the waiting messages from the oldest on and returns true when none is left. With three
// waiting and the second refused, the first is gone, two remain in their order and the result is
// false.
bool LocalStoreManager::writeUnwritten() {
    while (!m_unwritten.empty()) {
        const Unwritten &next = m_unwritten.front();
        try {
            mergeChatMsg(*next.msg, next.merge, next.owner, next.known);
        } catch (const BoxError &e) {
            if (e.systemError() == 0)
                throw;
            return false;
        }
        // Removed only after the merge went through; a refused message stays at the front and
        // nothing overtakes it.
        m_unwritten.pop_front();
    }
    // Dropped only now that the stored rows count all the messages. Any earlier, conversations
    // would seem to lose the ones still waiting.
    m_unwrittenRows.clear();
    if (m_writeRefused) {
        m_writeRefused = false;
        qCInfo(lcLocalStore) << "the messages kept in memory are written";
        emit writesResumed();
    }
    return true;
}

// An empty groupId drops all that waits for this owner; what other owners have waiting stays. An
// armed timer is not cancelled: retryWrites returns when it finds the list empty.
void LocalStoreManager::dropUnwritten(qint64 owner, const QString &groupId) {
    const auto gone = [&](const Unwritten &u) {
        return u.owner == owner && (groupId.isEmpty() || u.msg->groupId == groupId);
    };
    m_unwritten.erase(std::remove_if(m_unwritten.begin(), m_unwritten.end(), gone), m_unwritten.end());
    m_unwrittenRows.removeIf([&](const auto &entry) {
        return entry.value()->ownerId == owner && (groupId.isEmpty() || entry.key() == groupId);
    });
}

QList<Shared<ChatMsgModel>> LocalStoreManager::getChatMsgList(const QString &groupId, int page) const {
    needAll();
    const qint64 owner = getCurrentUserId();
    QList<Shared<ChatMsgModel>> list = load<ChatMsgModel>(
        m_boxes.chatMsg, all().messagePage(owner, groupId, page * kChatPageSize, kChatPageSize));
    // Later pages come from the box alone. The first one can be longer than a page: 20 stored
    // messages and 3 new ones kept in memory make 23.
    if (page != 0 || m_unwritten.empty())
        return list;
    // The messages kept in memory are the newest: they come with the first page, newest first.
    bool added = false;
    for (const Unwritten &kept : m_unwritten) {
        if (kept.owner != owner || kept.msg->groupId != groupId)
            continue;
        // A body change waiting for a stored message takes that message's place, so the message is
        // not listed twice.
        const auto same = std::find_if(list.begin(), list.end(), [&](const Shared<ChatMsgModel> &m) {
            return m->msgKey == kept.msg->msgKey;
        });
        if (same != list.end())
            *same = kept.msg;
        else
            list.append(kept.msg);
        added = true;
    }
    if (added)
        std::stable_sort(list.begin(), list.end(),
                         [](const Shared<ChatMsgModel> &a, const Shared<ChatMsgModel> &b) {
                             return a->timestamp > b->timestamp;
                         });
    return list;
}

// Reads the box alone. Skip and take go to the lookup as they are, so any stretch can be asked for
// and not only whole pages.
QList<Shared<ChatMsgModel>> LocalStoreManager::getChatMsgRange(const QString &groupId, int skip,
                                                               int take) const {
    needAll();
    return load<ChatMsgModel>(m_boxes.chatMsg, all().messagePage(getCurrentUserId(), groupId, skip, take));
}

// The count is also the message's position in the newest-first list: with 45 newer ones it stands
// on page 2, which holds positions 40 to 59.
int LocalStoreManager::countChatMsgNewerThan(const QString &groupId, const QString &msgKey) const {
    needAll();
    return all().messagesNewerThan(getCurrentUserId(), groupId, BoxKey(msgKey));
}

Shared<ChatMsgModel> LocalStoreManager::getChatMsgItem(const QString &tradeCode) const {
    needAll();
    return loadOne<ChatMsgModel>(m_boxes.chatMsg, all().sentTrade(getCurrentUserId(), tradeCode));
}

// The copy in memory wins over the stored one, as it may carry a newer body. In both places a
// message of another owner gives null.
Shared<ChatMsgModel> LocalStoreManager::getChatMsg(const QString &msgKey) const {
    needAll();
    for (const Unwritten &kept : m_unwritten)
        if (kept.msg->msgKey == msgKey)
            return kept.owner == getCurrentUserId() ? kept.msg : nullptr;
    auto msg = std::dynamic_pointer_cast<const ChatMsgModel>(m_boxes.chatMsg->get(msgKey).toRecord());
    return msg && msg->userId == getCurrentUserId() ? msg : nullptr;
}

// Looks for the key alone and does not compare the owner, unlike getChatMsg. A message that waits
// in memory counts as held.
bool LocalStoreManager::hasChatMsg(const QString &msgKey) const {
    needAll();
    return m_boxes.chatMsg->contains(msgKey) || isUnwritten(msgKey);
}

// ---- chat images ---------------------------------------------------------------------------

void LocalStoreManager::saveNewMsgImg(const MsgImgModel &img) {
    needAll();
    m_boxes.msgImg->put(img.msgKey, BoxValue(stored(img)));
    emit chatImagesChanged(img.groupId);
}

QList<Shared<MsgImgModel>> LocalStoreManager::getChatMsgImgList(const QString &groupId) const {
    needAll();
    auto images = load<MsgImgModel>(m_boxes.msgImg, all().images(getCurrentUserId(), groupId));
    // Oldest first, the other way round from the message pages.
    std::stable_sort(images.begin(), images.end(),
                     [](const auto &a, const auto &b) { return a->timestamp < b->timestamp; });
    return images;
}

void LocalStoreManager::deleteMsgImgGroupId(const QString &groupId) {
    needAll();
    for (const BoxKey &key : all().images(getCurrentUserId(), groupId))
        m_boxes.msgImg->remove(key);
    emit chatImagesChanged(groupId);
}

// ---- contacts ------------------------------------------------------------------------------

QList<Shared<ContactsModel>> LocalStoreManager::getContactsList() const {
    needAll();
    return load<ContactsModel>(m_boxes.contacts, all().contacts(getCurrentUserId()));
}

Shared<ContactsModel> LocalStoreManager::getContactsInfo(const QString &mobile) const {
    needAll();
    return loadOne<ContactsModel>(m_boxes.contacts, all().contactByMobile(getCurrentUserId(), mobile));
}

Shared<ContactsModel> LocalStoreManager::getContactsInfoId(qint64 friendId) const {
    needAll();
    return loadOne<ContactsModel>(m_boxes.contacts, all().contactByFriendId(getCurrentUserId(), friendId));
}

// Merges one entry of the directory, not a list. A known contact takes over the fields below and
// becomes a friend, while the rest, such as its chatGroupId, stays.
void LocalStoreManager::updateContactsList(const ContactsModel &listed) {
    needAll();
    const qint64 owner = getCurrentUserId();
    const qint64 friendId = listed.friendId;
    if (const auto known = getContactsInfoId(friendId)) {
        auto contact = editable(known);
        contact->friendName = listed.friendName;
        contact->userName = listed.userName;
        contact->updateTime = listed.updateTime;
        contact->mobile = listed.mobile;
        contact->avatar = listed.avatar;
        contact->firstLetter = listed.firstLetter;
        contact->isFriend = true;
        // Every refresh of the directory merges every friend: one that did not change costs no
        // write (a large directory would otherwise append itself to the file on every refresh).
        if (contact->equals(*known))
            return;
        m_boxes.contacts->put(known->key(), BoxValue(contact));
        emit contactsChanged();
        return;
    }
    // A new contact always belongs to the current user, whatever owner the listed record names.
    auto contact = std::make_shared<ContactsModel>(listed);
    contact->ownerId = owner;
    contact->isFriend = true;
    contact->showLetterHeader = false;
    m_boxes.contacts->put(contactKey(friendId, owner), BoxValue(contact));
    emit contactsChanged();
}

// Refreshes only the user name and avatar of a known contact, so a friend found this way stays a
// friend and keeps the friendName. An unknown one is stored with isFriend as it came.
void LocalStoreManager::updateContactsInfo(const ContactsModel &found) {
    needAll();
    const qint64 owner = getCurrentUserId();
    const qint64 id = found.friendId;
    if (const auto known = getContactsInfoId(id)) {
        auto contact = editable(known);
        contact->userName = found.userName;
        contact->avatar = found.avatar;
        m_boxes.contacts->put(known->key(), BoxValue(contact));
        emit contactsChanged();
        return;
    }
    auto contact = std::make_shared<ContactsModel>(found);
    contact->ownerId = owner;
    contact->showLetterHeader = false;
    m_boxes.contacts->put(contactKey(id, owner), BoxValue(contact));
    emit contactsChanged();
}

// Friends missing from the set lose isFriend but stay as contacts: with friends 1, 2 and 3 and the
// set {1, 3}, only 2 changes. The set has to be the complete list, since an empty one turns every
// friend into a mere contact.
void LocalStoreManager::updateFriendsNotListed(const QSet<qint64> &listedFriendIds) {
    std::vector<std::pair<BoxKey, BoxValue>> changed;
    for (const auto &known : getContactsList()) {
        if (!known->isFriend || listedFriendIds.contains(known->friendId))
            continue;
        auto contact = editable(known);
        contact->isFriend = false;
        changed.emplace_back(known->key(), BoxValue(contact));
    }
    if (changed.empty())
        return;
    // Written together in one call and announced by a single signal.
    m_boxes.contacts->putMany(changed);
    emit contactsChanged();
}

// Removes the contact record itself, where updateFriendsNotListed only clears a flag. The
// conversation with that person is not touched.
void LocalStoreManager::deleteFriend(qint64 friendId) {
    needAll();
    if (auto key = all().contactByFriendId(getCurrentUserId(), friendId)) {
        m_boxes.contacts->remove(*key);
        emit contactsChanged();
    }
}

// Takes all contacts of the current user, including those that are not friends.
void LocalStoreManager::clearAllFriend() {
    needAll();
    for (const BoxKey &key : all().contacts(getCurrentUserId()))
        m_boxes.contacts->remove(key);
    emit contactsChanged();
}

// ---- moments -------------------------------------------------------------------------------

void LocalStoreManager::saveNewMoment(const MomentModel &moment) {
    needAll();
    auto copy = stored(moment);
    m_boxes.moment->put(copy->circleKey, BoxValue(copy));
    emit momentChanged(copy);
}

// Arguments left empty change nothing. A given praise list replaces the old one, whereas a comment
// is added to those already there. A moment that is not cached is ignored.
void LocalStoreManager::updateMomentItem(const QString &circleKey,
                                         std::optional<QList<std::shared_ptr<PraiseJsonModel>>> praise,
                                         std::optional<bool> isPraise,
                                         const std::shared_ptr<CommentJsonModel> &comment) {
    needAll();
    const auto known =
        std::dynamic_pointer_cast<const MomentModel>(m_boxes.moment->get(circleKey).toRecord());
    if (!known)
        return;
    auto moment = editable(known);
    if (praise)
        moment->praise = *praise;
    if (isPraise)
        moment->isPraise = *isPraise;
    if (comment) {
        // A comment already held (the feed was read from the server after it was made, and its
        // push came later) is not shown twice.
        const bool held = std::any_of(moment->comment.cbegin(), moment->comment.cend(),
                                      [&](const auto &c) { return c->commentId == comment->commentId; });
        if (!held) {
            auto comments = moment->comment;
            comments.append(comment);
            moment->comment = comments;
        }
    }
    m_boxes.moment->put(circleKey, BoxValue(moment));
    emit momentChanged(moment);
}

// The nullopt leaves the author open, where getIdMomentList narrows the page to one. Page 3 skips
// 3 * 10 = 30 moments.
QList<Shared<MomentModel>> LocalStoreManager::getMomentList(int page) const {
    needAll();
    return load<MomentModel>(m_boxes.moment, all().momentPage(getCurrentUserId(), std::nullopt,
                                                              page * kMomentPageSize, kMomentPageSize));
}

QList<Shared<MomentModel>> LocalStoreManager::getIdMomentList(qint64 userId, int page) const {
    needAll();
    return load<MomentModel>(m_boxes.moment, all().momentPage(getCurrentUserId(), userId,
                                                              page * kMomentPageSize, kMomentPageSize));
}

void LocalStoreManager::deleteMoment(const QString &circleKey) {
    needAll();
    m_boxes.moment->remove(circleKey);
    emit momentsRemoved();
}

// Empties the box for all accounts on this computer; deleteOwnerAllMoment keeps to the current
// user and deleteIdAllMoment to one author within that.
void LocalStoreManager::deleteAllMoment() {
    needAll();
    m_boxes.moment->clear();
    emit momentsRemoved();
}

void LocalStoreManager::deleteOwnerAllMoment() {
    const qint64 owner = getCurrentUserId();
    // A page that starts at 0 and has the largest int as its size serves as "all of them".
    for (const BoxKey &key : all().momentPage(owner, std::nullopt, 0, std::numeric_limits<int>::max()))
        m_boxes.moment->remove(key);
    emit momentsRemoved();
}

void LocalStoreManager::deleteIdAllMoment(qint64 userId) {
    needAll();
    for (const BoxKey &key : all().moments(getCurrentUserId(), userId))
        m_boxes.moment->remove(key);
    emit momentsRemoved();
}

// ---- call records --------------------------------------------------------------------------

void LocalStoreManager::addCallRecord(const CallRecordModel &record) {
    needAll();
    m_boxes.callRecord->put(record.recordKey, BoxValue(stored(record)));
    emit callRecordsChanged();
}

QList<Shared<CallRecordModel>> LocalStoreManager::getCallRecordList() const {
    needAll();
    return load<CallRecordModel>(m_boxes.callRecord, all().callRecords(getCurrentUserId()));
}

// Has no id to go by and so changes the newest call of the current user; updateCallRecordOf is for
// a call that can be named. Without a duration the recorded one stays.
void LocalStoreManager::updateCallRecord(qint64 status, std::optional<BoxValue> duration) {
    needAll();
    const auto newest =
        loadOne<CallRecordModel>(m_boxes.callRecord, all().lastCallRecord(getCurrentUserId()));
    if (!newest)
        return;
    auto record = editable(newest);
    record->callStatus = status;
    if (duration)
        record->duration = *duration;
    m_boxes.callRecord->put(record->recordKey, BoxValue(record));
    emit callRecordsChanged();
}

// Returns false when the current user has no call recorded under this message id; nothing is
// written or emitted then.
bool LocalStoreManager::updateCallRecordOf(const QString &msgId, qint64 status,
                                           std::optional<BoxValue> duration) {
    needAll();
    const auto known = loadOne<CallRecordModel>(m_boxes.callRecord,
                                                BoxKey(RecordKeys::callRecord(msgId, getCurrentUserId())));
    if (!known)
        return false;
    auto record = editable(known);
    record->callStatus = status;
    if (duration)
        record->duration = *duration;
    m_boxes.callRecord->put(record->recordKey, BoxValue(record));
    emit callRecordsChanged();
    return true;
}

Shared<CallRecordModel> LocalStoreManager::getCallRecordOf(const QString &msgId) const {
    needAll();
    return loadOne<CallRecordModel>(m_boxes.callRecord,
                                    BoxKey(RecordKeys::callRecord(msgId, getCurrentUserId())));
}

void LocalStoreManager::clearAllCallRecord() {
    needAll();
    for (const BoxKey &key : all().callRecords(getCurrentUserId()))
        m_boxes.callRecord->remove(key);
    emit callRecordsChanged();
}

// ---- system notices ------------------------------------------------------------------------

void LocalStoreManager::saveSystemNotice(const SystemNoticeModel &notice, const NoticeMerge &merge) {
    needAll();
    const qint64 owner = getCurrentUserId();
    auto copy = stored(notice);
    m_boxes.systemNotice->put(copy->noticeKey, BoxValue(copy));

    // All notices of an owner share one conversation, NoticeGroupId, whose row shows the title of
    // the notice saved last. Going through updateMsg keeps the muted and pinned settings of a row
    // that exists.
    MsgListModel row;
    row.groupId = NoticeGroupId;
    row.lastMsgContent = notice.noticeTitle;
    row.groupName = merge.conversationTitle;
    row.groupType = NoticeChat;
    row.memberCounts = 0;
    row.lastMsgTime = notice.createTime;
    row.unReadNum = QStringLiteral("0");
    row.ownerId = owner;
    row.createUser = 0;
    row.msgListKey = RecordKeys::conversation(NoticeGroupId, owner);
    if (auto existing = getMessage(row.groupId); existing && !merge.read)
        row.unReadNum = QString::number(existing->unReadNum.toLongLong() + 1);
    updateMsg(row);
    emit noticeSaved(copy);
}

QList<Shared<SystemNoticeModel>> LocalStoreManager::getSystemNotice(int page) const {
    needAll();
    auto notices = load<SystemNoticeModel>(m_boxes.systemNotice, all().notices(getCurrentUserId()));
    std::stable_sort(notices.begin(), notices.end(),
                     [](const auto &a, const auto &b) { return a->updateTime < b->updateTime; });
    // Turning an ascending stable sort round puts the newest first and also reverses equal times:
    // A and B with the same updateTime, read in that order, come out as B, A.
    std::reverse(notices.begin(), notices.end());
    // Page 1 gives positions 10 to 19, and a page past the end gives an empty list. The cast makes
    // the product 64 bits wide on a 64-bit system, so a large page number does not overflow an
    // int.
    return notices.mid(qsizetype(page) * kNoticePageSize, kNoticePageSize);
}

// ---- message search ------------------------------------------------------------------------

QList<MessageHit> LocalStoreManager::searchMessages(const QString &text, const QString &groupId,
                                                    int limit) const {
    return m_search->search(text, groupId, limit);
}

bool LocalStoreManager::prepareSearch() {
    return m_search->prepare();
}

double LocalStoreManager::searchIndexProgress() const {
    return m_search->progress();
}

size_t LocalStoreManager::searchIndexBytes() const {
    return m_search->memoryBytes();
}

// ---- a cancelled account ------------------------------------------------------------------

void LocalStoreManager::forgetCurrentUser() {
    needAll();
    const qint64 owner = getCurrentUserId();
    // Goes first, since a later retry would otherwise write this account's messages into the boxes
    // again.
    dropUnwritten(owner, QString());
    const CacheLookup &lookup = all();
    auto removeAll = [](Box *box, const std::vector<BoxKey> &keys) {
        for (const BoxKey &key : keys)
            box->remove(key);
    };
    removeAll(m_boxes.msgList, lookup.conversations(owner));
    removeAll(m_boxes.chatMsg, lookup.messagesOfOwner(owner));
    removeAll(m_boxes.msgImg, lookup.imagesOfOwner(owner));
    removeAll(m_boxes.contacts, lookup.contacts(owner));
    removeAll(m_boxes.callRecord, lookup.callRecords(owner));
    removeAll(m_boxes.moment, lookup.momentPage(owner, std::nullopt, 0, std::numeric_limits<int>::max()));
    removeAll(m_boxes.systemNotice, lookup.notices(owner));
    // Emitted after the last removal, so a listener that reads the cache again finds all of it
    // gone and not half.
    emit conversationsReset();
    emit messagesRemoved(QString());
    emit chatImagesChanged(QString());
    emit contactsChanged();
    emit callRecordsChanged();
    emit momentsRemoved();
}

// Looks at whole boxes and not at one owner, so the answer can be true because of another account.
// Messages that wait in memory are not counted.
bool LocalStoreManager::holdsAnyRecord() const {
    needAll();
    for (const Box *box : {m_boxes.msgList, m_boxes.chatMsg, m_boxes.msgImg, m_boxes.contacts,
                           m_boxes.callRecord, m_boxes.moment, m_boxes.systemNotice})
        if (box->length() > 0)
            return true;
    return false;
}

} // namespace quorix::store
