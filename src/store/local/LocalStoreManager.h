#pragma once
// The single gateway to the local cache: opens the seven record boxes, scopes every record
// to the signed-in user, merges incoming chat messages into the conversation list and keeps
// call records, images, contacts, moments and notices. Every read filters by the current
// user id, read anew from the settings key "userId" on every call.
//
// Operations are synchronous: the box store applies a write to memory at once and appends it
// in one system call, so a find-and-write (the merge of a message into its conversation row)
// can never interleave with another one. Failures of the box store are thrown as BoxError.
//
// The cache never asks what is on screen: what depends on it comes with the call (a merge
// context). Every change is announced by a signal once the operation is complete, so a
// listener that reads the cache sees the operation's whole result.

#include "CacheLookup.h"
#include "ClearMarks.h"
#include "MergeContext.h"
#include "MessageSearchDriver.h"

#include "store/BoxError.h"
#include "store/BoxStore.h"
#include "store/records/Records.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace quorix::store {

// Records as the cache hands them out: shared and read-only. A caller that wants a record
// changed asks the cache, which stores a changed copy and announces it; a record once handed
// out never changes under its holder.
template <class T> using Shared = std::shared_ptr<const T>;

class LocalStoreManager : public QObject {
    Q_OBJECT
public:
    // `userIdSetting` yields the settings store's "userId" text (empty when none is stored).
    explicit LocalStoreManager(std::function<QString()> userIdSetting, QObject *parent = nullptr);
    ~LocalStoreManager() override;

    enum class Lookup { Indexed, Scan };
    // AtOnce: every box is open when init returns. Staged: only the conversation rows' box
    // (what the first screen shows); the rest opens with openRest or openRestInBackground, or at
    // the first operation that needs it, which opens it before it goes on. No operation ever
    // sees a box half opened: everything runs on one thread and an open is one step.
    enum class Opening { AtOnce, Staged };
    // Opens the boxes in `directory` (the per-user application-data folder when empty), after
    // registering the nine record codecs. `Lookup::Scan` answers by walking every record; it
    // exists to check and measure the indexes. Throws BoxError.
    void init(const QString &directory = QString(), Lookup lookup = Lookup::Indexed,
              Opening opening = Opening::AtOnce);
    // Opens what init left for later, now. Throws BoxError.
    void openRest();
    // The same on another thread, so the window keeps painting: the boxes are opened and the
    // indexes built there, then taken over here from the event loop (`opened` tells). Until
    // then only the conversation rows are read (the other thread only reads them too); an
    // operation that needs more waits for the other thread and takes its work over first. A
    // failure there is announced once (openFailed); the next operation that needs the boxes
    // opens them again here, and when that fails too, it and every later one fail at once with
    // the box's error (a BoxError) instead of trying again.
    void openRestInBackground();
    bool isFullyOpen() const { return m_lookup != nullptr; }
    static QString defaultDirectory();

    // The boxes that were found damaged when they opened (their files as found are kept beside
    // them, see Box::damage()). Announced once by cacheDamaged.
    QStringList damagedBoxes() const { return m_damaged; }
    // How many entries the cache's damaged boxes took back from the good frames after their
    // damage (see Box::Damage::recoveredEntries).
    qsizetype recoveredEntries() const;
    // A box opened elsewhere (the settings) was found damaged: announced with the cache's own.
    void noteDamaged(const QString &box);

    qint64 getCurrentUserId() const;
    BoxStore &boxStore() { return m_store; }
    // Every box (opening the rest first when needed).
    const CacheBoxes &boxes() const;

    // Conversations
    QList<Shared<MsgListModel>> getUserMsgList() const;
    Shared<MsgListModel> getMessage(const QString &groupId) const;
    // Stores msg as the owner's row of its group: a new row as it is, an existing row takes
    // msg's preview, time, unread count and group fields and keeps its own settings.
    void updateMsg(const MsgListModel &msg);
    void updateUnReadNum(const QString &groupId);
    void changeMsgSet(const QString &groupId, std::optional<bool> isMuted = std::nullopt,
                      std::optional<bool> isPinned = std::nullopt);
    void createSingleChat(const QString &groupId, qint64 friendId);
    // The friend's one-to-one conversation is groupId (told by the server's conversation
    // list, the chat's information or a message of the friend): the contact remembers it.
    void linkSingleChat(const QString &groupId, qint64 friendId);
    // The owner's one-to-one conversation with this friend: the one the contact remembers
    // when the owner has its row, else a one-to-one row with a cached message of the friend;
    // empty when the cache knows none.
    QString singleChatWith(qint64 friendId) const;
    void deleteMessage(const QString &groupId);
    void deleteMessagesByGroupId(const QString &groupId);
    // Clears everything cached of the owner's conversation (what "清空聊天记录" means): its
    // messages and pictures go, the row stays without a preview, and a clear mark is kept so
    // that nothing up to there comes back from the server (see ClearMarks). False when the
    // owner has no such conversation.
    bool clearHistory(const QString &groupId);
    // Clears every conversation of the owner the same way, rows included.
    void clearAllMessages();

    // Where the settings keep the clear marks (per user); unset: in memory only.
    void setMarkStorage(ClearMarks::Read read, ClearMarks::Write write);
    // True when a message of the owner's conversation with this time and id lies at or before
    // what the owner cleared there: it is not stored, shown or counted. Every way a message
    // comes in (the catch-up, history pages, pushes) asks this.
    bool isCleared(const QString &groupId, qint64 timestamp, const QString &msgId) const;

    // Messages. A message not stored yet is stored and merged into its conversation row as
    // `merge` says; one stored already only takes msg's body (a red envelope's new state); one
    // the owner cleared (isCleared) is dropped. False when nothing was written.
    //
    // A message the system refuses to write (a full disk, the file size allowed, an input/output
    // error) is not lost: it is kept in memory, announced and shown as if stored (messageAdded,
    // conversationChanged with the row it makes, the reads below), and written with its merge,
    // in arrival order and ahead of every later message, at the next message or retry
    // (RetryWriteMs) the disk takes. writeFailed tells the first refusal, writesResumed the
    // end. Kept messages are not written when the program ends first: the catch-up brings
    // them back from the server, as the cache does not hold them.
    bool updateChatMsg(const ChatMsgModel &msg, const MessageMerge &merge = {});
    static constexpr int RetryWriteMs = 10'000;
    // How a retry is scheduled (a clock's delayed call); unset: a timer.
    using Schedule = std::function<void(int ms, QObject *context, std::function<void()> fn)>;
    void setRetrySchedule(Schedule schedule) { m_schedule = std::move(schedule); }
    // Messages kept in memory because the disk refused them.
    int unwrittenMessages() const { return int(m_unwritten.size()); }
    // Tries to write the kept messages now (a retry does it by itself).
    void retryWrites();
    QList<Shared<ChatMsgModel>> getChatMsgList(const QString &groupId, int page) const;
    // Newest first: skips `skip` of the group's messages, then up to `take`.
    QList<Shared<ChatMsgModel>> getChatMsgRange(const QString &groupId, int skip, int take) const;
    // How many of the group's messages are newer (by key) than the one with this key.
    int countChatMsgNewerThan(const QString &groupId, const QString &msgKey) const;
    Shared<ChatMsgModel> getChatMsgItem(const QString &tradeCode) const;
    Shared<ChatMsgModel> getChatMsg(const QString &msgKey) const;
    bool hasChatMsg(const QString &msgKey) const;

    // Chat images
    void saveNewMsgImg(const MsgImgModel &img);
    QList<Shared<MsgImgModel>> getChatMsgImgList(const QString &groupId) const;
    void deleteMsgImgGroupId(const QString &groupId);

    // Contacts. `listed` is a friend of the server's friend list, `found` a user found by search,
    // each as its converter makes it (wire/RecordConverters.h); the cache sets the owner. A
    // contact the owner has already takes only what the server may have changed.
    QList<Shared<ContactsModel>> getContactsList() const;
    Shared<ContactsModel> getContactsInfo(const QString &mobile) const;
    Shared<ContactsModel> getContactsInfoId(qint64 friendId) const;
    void updateContactsList(const ContactsModel &listed);
    void updateContactsInfo(const ContactsModel &found);
    // The owner's friends whose user id is not in the friend list the server just sent are no
    // friends any more (the other side ended the friendship): their records stay, as not friends.
    void updateFriendsNotListed(const QSet<qint64> &listedFriendIds);
    void deleteFriend(qint64 friendId);
    void clearAllFriend();

    // Moments
    void saveNewMoment(const MomentModel &moment);
    void updateMomentItem(const QString &circleKey,
                          std::optional<QList<std::shared_ptr<PraiseJsonModel>>> praise = std::nullopt,
                          std::optional<bool> isPraise = std::nullopt,
                          const std::shared_ptr<CommentJsonModel> &comment = nullptr);
    QList<Shared<MomentModel>> getMomentList(int page) const;
    QList<Shared<MomentModel>> getIdMomentList(qint64 userId, int page = 0) const;
    void deleteMoment(const QString &circleKey);
    void deleteAllMoment();
    // Deletes the signed-in user's cached moments; other accounts' stay.
    void deleteOwnerAllMoment();
    // Deletes every record the signed-in user owns, of every kind (the account was cancelled);
    // other accounts' stay. Unlike clearAllMessages() it leaves no clear marks behind.
    void forgetCurrentUser();
    // True when a box still holds a record (another account's, after forgetCurrentUser()).
    bool holdsAnyRecord() const;
    void deleteIdAllMoment(qint64 userId);

    // Call records
    void addCallRecord(const CallRecordModel &record);
    QList<Shared<CallRecordModel>> getCallRecordList() const;
    void updateCallRecord(qint64 status, std::optional<BoxValue> duration = std::nullopt);
    // The same for the record of one call message (msgId) of the current user; false when
    // the cache holds none.
    bool updateCallRecordOf(const QString &msgId, qint64 status,
                            std::optional<BoxValue> duration = std::nullopt);
    // The record of one call message (msgId) of the current user; null when the cache holds none.
    Shared<CallRecordModel> getCallRecordOf(const QString &msgId) const;
    void clearAllCallRecord();

    // System notices. The notice is stored and the notice conversation's row updated as
    // `merge` says.
    void saveSystemNotice(const SystemNoticeModel &notice, const NoticeMerge &merge);
    QList<Shared<SystemNoticeModel>> getSystemNotice(int page = 0) const;

    // Message search. The signed-in user's text messages that contain `text` (any Chinese
    // substring, part of a Latin word, Latin without regard to case), newest first, at most
    // `limit`; only those of `groupId` when it is given. The index behind it
    // (MessageSearchIndex) is built for the user signed in when it is first wanted and kept up
    // to date from then on. searchMessages builds what is left of it at once; to keep the
    // window painting, ask prepareSearch first and search once searchReady tells.
    QList<MessageHit> searchMessages(const QString &text, const QString &groupId = QString(),
                                     int limit = 100) const;
    // True when a search answers at once. Otherwise the index is being built from the event
    // loop, a few milliseconds at a time (searchIndexBuilding, then searchReady).
    bool prepareSearch();
    // How far the index of the signed-in user is built, from 0 to 1.
    double searchIndexProgress() const;
    // The index's memory in bytes; 0 before the first search.
    size_t searchIndexBytes() const;

signals:
    // The signed-in user's row of a group was written (new, changed or read); row is what the
    // cache now holds.
    void conversationChanged(const quorix::store::Shared<quorix::store::MsgListModel> &row);
    void conversationRemoved(const QString &groupId);
    // Many rows changed at once (the history was cleared): read the list anew.
    void conversationsReset();
    // A message was stored, or a stored one took a new body.
    void messageAdded(const quorix::store::Shared<quorix::store::ChatMsgModel> &msg);
    void messageUpdated(const quorix::store::Shared<quorix::store::ChatMsgModel> &msg);
    // The messages of this group (empty: of every group) were deleted.
    void messagesRemoved(const QString &groupId);
    void chatImagesChanged(const QString &groupId);
    void contactsChanged();
    void momentChanged(const quorix::store::Shared<quorix::store::MomentModel> &moment);
    // Moments were deleted.
    void momentsRemoved();
    void callRecordsChanged();
    void noticeSaved(const quorix::store::Shared<quorix::store::SystemNoticeModel> &notice);
    // Opening found part of the cache damaged: what came before the damage is kept, the rest is
    // in a copy of the file as found (the box names are given). Sent once, from the event loop
    // after the open, so that whoever connects right after building the cache hears it.
    void cacheDamaged(const QStringList &boxes);
    // Every box is open.
    void opened();
    // Opening the rest of the cache on the other thread failed (the box's error is given). Sent
    // once; the operations that need those boxes fail with that error (see openRestInBackground).
    void openFailed(const QString &error);
    // The search index is being built (see prepareSearch); progress from 0 to 1.
    void searchIndexBuilding(double progress);
    // The search index of the signed-in user is ready: searches answer at once.
    void searchReady();
    // A message could not be written and is kept in memory (see updateChatMsg): error is the
    // system's reason, outOfSpace when the disk or the file size allowed is full. Sent once
    // until writesResumed.
    void writeFailed(const QString &error, bool outOfSpace);
    // Every message kept in memory is written now.
    void writesResumed();

private:
    struct Unwritten {
        std::shared_ptr<ChatMsgModel> msg;
        MessageMerge merge;
        qint64 owner = 0;
        bool known = false; // stored already: only its body changes
    };
    bool mergeChatMsg(const ChatMsgModel &incoming, const MessageMerge &merge, qint64 owner, bool known);
    static std::shared_ptr<MsgListModel> mergedRow(const ChatMsgModel &msg, const MessageMerge &merge,
                                                   qint64 owner, const Shared<MsgListModel> &current);
    // The sender's contact, with msg's sender name set as the owner knows it.
    Shared<ContactsModel> senderContact(ChatMsgModel &msg, qint64 owner) const;
    bool isUnwritten(const QString &msgKey) const;
    void keepUnwritten(const ChatMsgModel &incoming, const MessageMerge &merge, qint64 owner, bool known,
                       const std::optional<BoxError> &error);
    // Writes the kept messages in order; false when the disk still refuses one.
    bool writeUnwritten();
    void scheduleRetry();
    void dropUnwritten(qint64 owner, const QString &groupId);
    template <class T> QList<Shared<T>> load(const Box *box, const std::vector<BoxKey> &keys) const;
    template <class T> Shared<T> loadOne(const Box *box, const std::optional<BoxKey> &key) const;
    void putMsgRow(const std::shared_ptr<MsgListModel> &row);
    // The mark that covers what the owner's conversation caches now (and its row's time).
    ClearMark markOfCached(qint64 owner, const QString &groupId) const;
    Box *openBox(const QString &name);
    void announceDamage();
    bool openNext(); // opens one more box, or builds the lookup; false when all was open
    void needAll() const;
    void takeOverBackground();
    struct Background;
    const CacheLookup &lookup() const;
    // The lookup over every box, opening them first (or throwing the reason they cannot be):
    // the one way to the lookup for everything but the conversation rows.
    const CacheLookup &all() const;

    std::function<QString()> m_userIdSetting;
    ClearMarks m_clearMarks;
    BoxStore m_store;
    CacheBoxes m_boxes;
    std::unique_ptr<CacheLookup> m_lookup;   // once every box is open
    std::unique_ptr<CacheLookup> m_rowsOnly; // the conversation rows until then
    Lookup m_lookupKind = Lookup::Indexed;
    // Runs the background open, on one thread of its own (see yieldToTheWindow).
    QThreadPool m_openPool;
    std::unique_ptr<Background> m_background;
    QStringList m_damaged;
    bool m_damageAnnounced = false;
    bool m_backgroundFailed = false;
    QString m_openError; // set when opening the rest failed here too after the other thread failed

    MessageSearchDriver *m_search;

    std::deque<Unwritten> m_unwritten;
    // The rows the kept messages make, as shown (what the cache would hold).
    QHash<QString, std::shared_ptr<MsgListModel>> m_unwrittenRows;
    bool m_writeRefused = false;
    bool m_retryArmed = false;
    Schedule m_schedule;
};

} // namespace quorix::store
