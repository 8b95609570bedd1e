#pragma once
// The single gateway to the local cache: opens the seven record boxes, scopes every record
// to the signed-in user, merges incoming chat messages into the conversation list and keeps
// call records, images, contacts, moments and notices. Every read filters by the current
// user id, read anew from the settings key "userId" on every call.
//
// Operations are synchronous: the box store applies a write to memory at once and appends it
// in one system call, so a find-and-write (the merge of a message into its conversation row)
// can never interleave with another one. Failures of the box store are thrown as BoxError.

#include "CacheLookup.h"
#include "LocalStoreHooks.h"

#include "store/BoxStore.h"

#include <QJsonObject>
#include <QObject>
#include <functional>
#include <memory>

namespace quorix::store {

class LocalStoreManager : public QObject {
    Q_OBJECT
public:
    // `userIdSetting` yields the settings store's "userId" text (empty when none is stored).
    explicit LocalStoreManager(std::function<QString()> userIdSetting, QObject *parent = nullptr);
    ~LocalStoreManager() override;

    enum class Lookup { Indexed, Scan };
    // Opens the boxes in `directory` (the per-user application-data folder when empty), after
    // registering the nine record codecs. `Lookup::Scan` answers by walking every record; it
    // exists to check and measure the indexes.
    void init(const QString &directory = QString(), Lookup lookup = Lookup::Indexed);
    static QString defaultDirectory();

    qint64 getCurrentUserId() const;
    LocalStoreHooks &hooks() { return m_hooks; }
    BoxStore &boxStore() { return m_store; }
    const CacheBoxes &boxes() const { return m_boxes; }

    // Conversations
    QList<std::shared_ptr<MsgListModel>> getUserMsgList() const;
    std::shared_ptr<MsgListModel> getMessage(const QString &groupId) const;
    void updateMsg(const std::shared_ptr<MsgListModel> &msg);
    void updateUnReadNum(const QString &groupId);
    void changeMsgSet(const QString &groupId, std::optional<bool> isMuted = std::nullopt,
                      std::optional<bool> isPinned = std::nullopt);
    void createSingleChat(const QString &groupId, qint64 friendId);
    void deleteMessage(const QString &groupId);
    void deleteMessagesByGroupId(const QString &groupId);
    void clearAllMessages();

    // Messages
    void updateChatMsg(const std::shared_ptr<ChatMsgModel> &msg);
    QList<std::shared_ptr<ChatMsgModel>> getChatMsgList(const QString &groupId, int page) const;
    std::shared_ptr<ChatMsgModel> getChatMsgItem(const QString &tradeCode) const;

    // Chat images
    void saveNewMsgImg(const std::shared_ptr<MsgImgModel> &img);
    QList<std::shared_ptr<MsgImgModel>> getChatMsgImgList(const QString &groupId) const;
    void deleteMsgImgGroupId(const QString &groupId);

    // Contacts. `friendItem` is one entry of the server's friend list, `user` one search result.
    QList<std::shared_ptr<ContactsModel>> getContactsList() const;
    std::shared_ptr<ContactsModel> getContactsInfo(const QString &mobile) const;
    std::shared_ptr<ContactsModel> getContactsInfoId(qint64 friendId) const;
    void updateContactsList(const QJsonObject &friendItem, const QString &firstLetter);
    void updateContactsInfo(const QJsonObject &user);
    void deleteFriend(qint64 friendId);
    void clearAllFriend();

    // Moments
    void saveNewMoment(const std::shared_ptr<MomentModel> &moment);
    void updateMomentItem(const QString &circleKey,
                          std::optional<QList<std::shared_ptr<PraiseJsonModel>>> praise = std::nullopt,
                          std::optional<bool> isPraise = std::nullopt,
                          const std::shared_ptr<CommentJsonModel> &comment = nullptr);
    QList<std::shared_ptr<MomentModel>> getMomentList(int page) const;
    QList<std::shared_ptr<MomentModel>> getIdMomentList(qint64 userId, int page = 0) const;
    void deleteMoment(const QString &circleKey);
    void deleteAllMoment();
    void deleteIdAllMoment(qint64 userId);

    // Call records
    void addCallRecord(const std::shared_ptr<CallRecordModel> &record);
    QList<std::shared_ptr<CallRecordModel>> getCallRecordList() const;
    void updateCallRecord(qint64 status, std::optional<BoxValue> duration = std::nullopt);
    void clearAllCallRecord();

    // System notices
    void saveSystemNotice(const std::shared_ptr<SystemNoticeModel> &notice);
    QList<std::shared_ptr<SystemNoticeModel>> getSystemNotice(int page = 0) const;

private:
    template <class T>
    QList<std::shared_ptr<T>> load(const Box *box, const std::vector<BoxKey> &keys) const;
    template <class T>
    std::shared_ptr<T> loadOne(const Box *box, const std::optional<BoxKey> &key) const;
    QString menuKey() const;
    void call(const std::function<void()> &hook) const;

    std::function<QString()> m_userIdSetting;
    BoxStore m_store;
    CacheBoxes m_boxes;
    std::unique_ptr<CacheLookup> m_lookup;
    LocalStoreHooks m_hooks;
};

} // namespace quorix::store
