/*
 * Declares a lookup whose only state is the set of boxes it was given, so each query reads their
 * current content and no index has to be kept in step.
 */
#pragma once
// CacheLookup by walking every record of a box in key order. The reference the indexes are
// checked against, and the baseline of the cache benchmark.

#include "CacheLookup.h"

namespace quorix::store {

// Keys are handed back by value, so a result stays readable after later writes to the boxes,
// though it may then name entries that have been removed.
class CacheScan final : public CacheLookup {
public:
    // Registers no listeners, so unlike CacheIndex it needs no destructor of its own and can be
    // copied.
    explicit CacheScan(CacheBoxes boxes) : m_boxes(boxes) {}

    std::vector<BoxKey> conversations(qint64 owner) const override;
    std::optional<BoxKey> conversation(qint64 owner, const QString &groupId) const override;
    std::vector<BoxKey> messages(qint64 owner, const QString &groupId) const override;
    std::vector<BoxKey> messagePage(qint64 owner, const QString &groupId, int skip, int take) const override;
    int messagesNewerThan(qint64 owner, const QString &groupId, const BoxKey &key) const override;
    std::vector<BoxKey> messagesOfOwner(qint64 owner) const override;
    std::optional<BoxKey> sentTrade(qint64 owner, const QString &tradeCode) const override;
    std::vector<BoxKey> images(qint64 owner, const QString &groupId) const override;
    std::vector<BoxKey> imagesOfOwner(qint64 owner) const override;
    std::vector<BoxKey> contacts(qint64 owner) const override;
    std::optional<BoxKey> contactByFriendId(qint64 owner, qint64 friendId) const override;
    std::optional<BoxKey> contactByMobile(qint64 owner, const QString &mobile) const override;
    std::vector<BoxKey> momentPage(qint64 owner, std::optional<qint64> author, int skip,
                                   int take) const override;
    std::vector<BoxKey> moments(qint64 owner, qint64 author) const override;
    std::vector<BoxKey> notices(qint64 owner) const override;
    std::vector<BoxKey> callRecords(qint64 owner) const override;
    std::optional<BoxKey> lastCallRecord(qint64 owner) const override;

private:
    // The members are pointers that every query follows, so the boxes must outlive this object.
    CacheBoxes m_boxes;
};

} // namespace quorix::store
