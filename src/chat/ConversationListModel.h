// ConversationListModel: the conversation rows as QML draws them, in display order.
// setRows() brings the shown rows to a new ordered list with row removals, inserts and data
// changes, never a reset, so a message that lifts one row to the top takes that row out and
// puts it back on top and leaves the others (and the view's scroll position) alone.
#pragma once

#include "store/local/LocalStoreManager.h"

#include <QAbstractListModel>
#include <QHash>
#include <QQmlEngine>

#include <memory>

namespace quorix::chat {

class ConversationListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MsgPageModel")

public:
    enum Roles {
        GroupIdRole = Qt::UserRole + 1,
        GroupNameRole,
        GroupTypeRole,
        MemberCountsRole,
        GroupAvatarRole,
        LastMsgContentRole,
        LastMsgUserNameRole,
        LastMsgTimeRole,
        UnReadNumRole,
        IsPinnedRole,
        IsMutedRole,
        ChatGroupStatusRole,
        IsGroupRole, // a group chat
        IsNoticeRole, // the notices' conversation
        DraftRole, // text typed there and not sent; "" for none
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(const QList<store::Shared<store::MsgListModel>> &rows);
    // The cached row behind a shown row; null when out of range.
    store::Shared<store::MsgListModel> row(int index) const;
    int indexOf(const QString &groupId) const;

    // Drafts are the user's, not the cache's: they come from the draft store.
    void setDraft(const QString &groupId, const QString &text);
    void setDrafts(const QHash<QString, QString> &drafts);

private:
    // What a row showed when it was last drawn, to tell which rows need a redraw.
    struct Shown
    {
        QString groupId, groupName, groupAvatar, lastMsgContent, lastMsgUserName, unReadNum;
        qint64 groupType = 0, memberCounts = 0, lastMsgTime = 0;
        bool isPinned = false, isMuted = false, chatGroupStatus = false;
        bool operator==(const Shown &) const = default;
    };
    static Shown snapshot(const store::MsgListModel &row);

    QList<store::Shared<store::MsgListModel>> m_rows;
    QHash<QString, QString> m_drafts;
    QList<Shown> m_shown;
};

} // namespace quorix::chat
