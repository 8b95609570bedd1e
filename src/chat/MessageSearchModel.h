// MessageSearchModel: the messages of the cache that contain what the user typed, newest
// first, each with its conversation's name and avatar and a snippet with the match marked.
// GlobalSearchModel searches every conversation, ChatSearchModel the open one. A search
// answers at once from the cache's index; while the index is still being built (the first
// search of a session, a few seconds for a million messages) `indexing` is true and the
// search is answered once it is ready. Messages stored or changed while hits are shown are
// searched again shortly after, and new hits come in as rows of their own at the top.
// `activate` hands the chosen message on through hitActivated, which the composition root
// connects to opening it.
//
// QML: `query`, `count`, `indexing`, `indexProgress` (percent), prepare(), search(text),
// clear(), activate(row); roles groupId, msgId, msgKey, timestamp, snippet, matchStart,
// matchLength, conversationName, conversationAvatar.
#pragma once

#include "store/local/LocalStoreManager.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QTimer>

namespace quorix::chat {

class MessageSearchModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use GlobalSearchModel or ChatSearchModel")
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool indexing READ indexing NOTIFY indexingChanged)
    Q_PROPERTY(int indexProgress READ indexProgress NOTIFY indexProgressChanged)

public:
    // Hits shown for one query.
    static constexpr int Limit = 100;

    enum Roles {
        GroupIdRole = Qt::UserRole + 1,
        MsgIdRole,
        MsgKeyRole,
        TimestampRole,
        SnippetRole,
        MatchStartRole,
        MatchLengthRole,
        ConversationNameRole,
        ConversationAvatarRole,
    };

    explicit MessageSearchModel(store::LocalStoreManager *store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString query() const { return m_query; }
    int count() const { return int(m_hits.size()); }
    bool indexing() const { return m_indexing; }
    int indexProgress() const { return m_indexProgress; }
    const QList<store::MessageHit> &hits() const { return m_hits; }

    // The user is about to search (the field has the keyboard): the index starts building.
    Q_INVOKABLE void prepare();
    Q_INVOKABLE void search(const QString &text);
    // Searches the current query again (the cache's messages changed).
    void refresh();
    Q_INVOKABLE void clear();
    // The user chose this hit.
    Q_INVOKABLE void activate(int row);

signals:
    void queryChanged();
    void countChanged();
    void indexingChanged();
    void indexProgressChanged();
    void hitActivated(const QString &groupId, const QString &msgKey);

protected:
    // Only this conversation's messages ("" for every conversation).
    virtual QString scope() const { return QString(); }

private:
    void setHits(const QList<store::MessageHit> &hits);
    void setIndexing(bool indexing);
    void setIndexProgress(double progress);
    void messagesChanged();

    store::LocalStoreManager *m_store;
    QString m_query;
    QList<store::MessageHit> m_hits;
    QList<QString> m_names;
    QList<QString> m_avatars;
    bool m_indexing = false;
    int m_indexProgress = 0;
    QTimer m_refresh; // messages stored while hits are shown: searched again once they settle
};

// Every conversation's messages: the conversation list's search.
// The base by its full name: Qt 6.4's type registrar finds a base class only so, and without
// it qmllint sees none of the inherited properties.
class GlobalSearchModel : public quorix::chat::MessageSearchModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using MessageSearchModel::MessageSearchModel;
    static GlobalSearchModel *create(QQmlEngine *, QJSEngine *);
};

// The open conversation's messages: the chat's search bar.
// The base by its full name, as above.
class ChatSearchModel : public quorix::chat::MessageSearchModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString groupId READ groupId NOTIFY groupIdChanged)

public:
    using MessageSearchModel::MessageSearchModel;
    static ChatSearchModel *create(QQmlEngine *, QJSEngine *);

    QString groupId() const { return m_groupId; }
    // Another chat was opened: the hits of the last one go.
    void setGroupId(const QString &groupId);

signals:
    void groupIdChanged();

protected:
    QString scope() const override { return m_groupId; }

private:
    QString m_groupId;
};

} // namespace quorix::chat
