// ChatMessageListModel: the open chat's messages as QML draws them, newest first (row 0 is
// the newest). Opening a chat fills it anew; a message that arrives is one row inserted where
// its time puts it (at the top, unless it is older than what is shown), a message already
// shown is never added twice, an older page is rows appended at the end, a new time separator
// or body is a data change. The view asks for older pages through canFetchMore/fetchMore;
// the chat model answers moreRequested() from the cache.
//
// Besides the message's fields it gives QML what depends on the signed-in user and on the
// message's kind: `kind` (how the line is drawn), `body` (what a user message's bubble holds),
// whether it is the user's own, and the texts of red-envelope and transfer lines.
#pragma once

#include "chat/BurstGate.h"
#include "store/records/CallRecordModel.h"
#include "store/records/ChatMsgModel.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QSet>

#include <functional>
#include <memory>

namespace quorix {
class CurrentUser;
}

namespace quorix::chat {

class ChatMessageListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by ChatPageModel")
    Q_PROPERTY(bool canFetchMore READ moreAvailable NOTIFY moreAvailableChanged)
    // Row 0 is the chat's newest message (the window of rows was not moved back from it).
    Q_PROPERTY(bool atNewest READ atNewest NOTIFY atNewestChanged)
    // Shown own messages that failed to go out (the input box offers to resend them).
    Q_PROPERTY(int failedCount READ failedCount NOTIFY failedCountChanged)
    // The chat was opened with unread messages and their "以下为新消息" line is still to be
    // seen (it may lie in a page not loaded yet).
    Q_PROPERTY(bool unreadPending READ unreadPending NOTIFY unreadPendingChanged)

public:
    enum Roles {
        MsgKeyRole = Qt::UserRole + 1,
        MsgIdRole,
        GroupIdRole,
        SendMsgUserIdRole,
        UserNameRole,
        UserAvatarRole,
        MessageTypeRole,
        ContentTypeRole,
        ContentRole, // the body as a map
        TextRole,
        FullPathRole,
        TimestampRole,
        ShowTimeFlagRole,
        GroupTypeRole,
        IsOwnRole, // sent by the signed-in user
        PlaceholderTextRole, // the line drawn instead of a red envelope or transfer, else ""
        ReceiptTextRole, // a red-envelope receipt: receiver + "领取了" + sender, else ""
        OffersFriendApplyRole, // a system line with the "发送好友验证" link
        KindRole, // Kind: how the line is drawn
        BodyRole, // Body: what the bubble of a user message holds
        InGroupRole, // the message belongs to a group chat
        FirstUnreadRole, // the first message that was unread when the chat was opened
        SendStateRole, // SendState: an own message the server has not confirmed yet
        UploadProgressRole, // of a picture being uploaded, 0 to 1
        CallTextRole, // a call: its outcome from the call record ("通话时长 00:05", "未接听", …), else ""
        CallVideoRole, // a video call
        CallOutgoingRole, // a call this user placed
    };

    // How a message is drawn.
    enum class Kind { OwnMessage, OtherMessage, Placeholder, Receipt, SystemLine };
    Q_ENUM(Kind)
    // What a user message's bubble holds: text, a picture, a call line, or nothing.
    enum class Body { Text, Image, Nothing, Call };
    Q_ENUM(Body)
    // Where an own message is on its way: confirmed by the server (Sent), its picture being
    // uploaded, written and waiting for the echo (or for the connection), or failed.
    enum class SendState { Sent, Uploading, Sending, Failed };
    Q_ENUM(SendState)

    // The most rows held: the pages around what is shown. Going further back drops the newest
    // rows, coming down again the oldest; the chat reads them again from the cache when the
    // view comes near (fetchMore, fetchNewer).
    static constexpr int WindowRows = 120;

    explicit ChatMessageListModel(CurrentUser *user, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    const QList<std::shared_ptr<store::ChatMsgModel>> &messages() const { return m_messages; }
    // Shown, or arrived and about to be shown.
    bool contains(const QString &msgKey) const;
    void clear();
    // Replaces everything: a different chat was opened.
    void reset(const QList<std::shared_ptr<store::ChatMsgModel>> &messages);
    // Inserts a message where its time puts it now; false when it is shown already.
    bool insert(const std::shared_ptr<store::ChatMsgModel> &message);
    // A message the cache took: inserted (or, shown already as the user's pending line,
    // replaced) at once when no arrival was shown a moment ago, else together with the rest of
    // the burst a little later (BurstGate). Every other change shows what arrived first.
    void arrive(const std::shared_ptr<store::ChatMsgModel> &message);
    // Older messages, after the shown ones; those shown already are left out. Beyond the
    // window the newest rows go (atNewest becomes false).
    void append(const QList<std::shared_ptr<store::ChatMsgModel>> &older);
    // Newer messages, before the shown ones; reachesNewest: they end at the chat's newest
    // message. Beyond the window the oldest rows go (canFetchMore becomes true).
    void prepend(const QList<std::shared_ptr<store::ChatMsgModel>> &newer, bool reachesNewest);
    // Replaces everything with a window of the chat that may lie anywhere in its history.
    void resetWindow(const QList<std::shared_ptr<store::ChatMsgModel>> &messages, bool atNewest, bool moreAvailable);
    // QML: the view comes near the newest row held while newer ones are not held.
    Q_INVOKABLE void fetchNewer()
    {
        if (!m_atNewest)
            emit newerRequested();
    }
    // The shown message with this key becomes message (the echo of a pending one), in place.
    bool replace(const std::shared_ptr<store::ChatMsgModel> &message);
    bool remove(const QString &msgKey);
    void setSendState(const QString &msgKey, SendState state, double progress = 0);
    SendState sendState(const QString &msgKey) const { return m_sendStates.value(msgKey).state; }
    // QML: the user resends a failed message, or gives up a picture not sent yet.
    Q_INVOKABLE void resend(const QString &msgKey) { emit resendRequested(msgKey); }
    Q_INVOKABLE void cancelSend(const QString &msgKey) { emit cancelRequested(msgKey); }
    Q_INVOKABLE void resendFailed();
    int failedCount() const { return m_failed; }
    // A shown message took a new body; false when it is not shown.
    bool updateContent(const store::ChatMsgModel &message);
    // The rows whose time separator flag changed.
    void flagsChanged(const QList<int> &rows);
    // The chat was opened with this many unread messages: the line "以下为新消息" goes above
    // the oldest of them, once the pages shown reach it (messages arriving later do not count).
    void markFirstUnread(int unread);
    QString firstUnreadKey() const { return m_markerKey; }
    // The line goes above this message (found by the chat where the rows held do not reach).
    void setFirstUnreadKey(const QString &msgKey);
    // The row of the message with this key; -1 when it is not held.
    Q_INVOKABLE int rowOf(const QString &msgKey) const;
    // The row of the "以下为新消息" line; -1 when none is shown.
    Q_INVOKABLE int firstUnreadRow() const;
    // The sender of the message in row when it shows an avatar (a user's message); 0 otherwise.
    Q_INVOKABLE double avatarSenderAt(int row) const;
    // The line has done its work (the user scrolled past it): it goes. The user's own message
    // arriving takes it away too (the user has replied).
    Q_INVOKABLE void dropFirstUnread();
    // Whether older messages may exist beyond the shown ones.
    void setMoreAvailable(bool more)
    {
        if (more == m_moreAvailable)
            return;
        m_moreAvailable = more;
        emit moreAvailableChanged();
    }
    bool moreAvailable() const { return m_moreAvailable; }
    bool atNewest() const { return m_atNewest; }
    bool unreadPending() const { return m_unreadAtOpen > 0; }
    Kind kindOf(const store::ChatMsgModel &message) const;
    // Paces what arrives; the conversation list shows its changes through it too.
    BurstGate *burstGate() const { return m_arrivalGate; }
    // Where the call lines read their outcome: the call record of a message id (null when the
    // cache holds none).
    using CallRecordLookup = std::function<std::shared_ptr<const store::CallRecordModel>(const QString &msgId)>;
    void setCallRecordLookup(CallRecordLookup lookup) { m_callRecords = std::move(lookup); }
    // The call records changed: the call lines read theirs again.
    void callRecordsChanged();

signals:
    // The view wants older messages.
    void moreRequested();
    void moreAvailableChanged();
    void atNewestChanged();
    // The view wants newer messages than the window holds.
    void newerRequested();
    // An own message is about to be shown while the window lies back in the history: the chat
    // shows its newest page first.
    void newestNeeded();
    // A message arrived while the window lies back in the history: not shown, to be counted.
    void arrivedUnseen();
    void unreadPendingChanged();
    void resendRequested(const QString &msgKey);
    void failedCountChanged();
    void cancelRequested(const QString &msgKey);

private:
    qint64 me() const;
    void placeMarker();
    bool insertNow(const std::shared_ptr<store::ChatMsgModel> &message);
    void setAtNewest(bool atNewest);
    void dropNewest(int count);
    void dropOldest(int count);
    void showArrivals();

    CurrentUser *m_user;
    QList<std::shared_ptr<store::ChatMsgModel>> m_messages;
    QSet<QString> m_keys;
    struct Sending
    {
        SendState state = SendState::Sent;
        double progress = 0;
    };
    QHash<QString, Sending> m_sendStates;
    void countFailed();
    int m_failed = 0;
    bool m_moreAvailable = false;
    bool m_atNewest = true;
    bool m_changing = false;
    int m_unreadAtOpen = 0;
    void setUnreadAtOpen(int unread);
    qint64 m_newestAtOpen = 0;
    QString m_markerKey;
    QList<std::shared_ptr<store::ChatMsgModel>> m_arrivals;
    BurstGate *m_arrivalGate;
    CallRecordLookup m_callRecords;
};

} // namespace quorix::chat
