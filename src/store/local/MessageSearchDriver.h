#pragma once
// Drives the message search index of the signed-in user: builds it when it is first wanted
// (all at once for a search, or a few milliseconds at a time from the event loop so that the
// window keeps painting), answers searches, and builds a replacement once the index holds too
// many stale entries (the old one answers meanwhile). Knows the cache only through the two
// functions it is given.

#include "MessageSearchIndex.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace quorix::store {

class Box;

class MessageSearchDriver : public QObject {
    Q_OBJECT
public:
    // `chatMessages` yields the messages' box, opening the cache first when it must (it may
    // throw BoxError); `owner` the signed-in user's id.
    MessageSearchDriver(std::function<Box *()> chatMessages, std::function<qint64()> owner,
                        QObject *parent = nullptr);

    // See LocalStoreManager::searchMessages, prepareSearch, searchIndexProgress, searchIndexBytes.
    QList<MessageHit> search(const QString &text, const QString &groupId, int limit);
    bool prepare();
    double progress() const;
    size_t memoryBytes() const;
    // Drops the indexes (their listeners go with them): before the boxes close.
    void drop();

signals:
    void building(double progress);
    void ready();

private:
    MessageSearchIndex *current();
    void buildStep();

    std::function<Box *()> m_chatMessages;
    std::function<qint64()> m_owner;
    std::unique_ptr<MessageSearchIndex> m_search;
    std::unique_ptr<MessageSearchIndex> m_next;
    QTimer m_step;
    bool m_waited = false; // someone asked prepare before the index was ready
};

} // namespace quorix::store
