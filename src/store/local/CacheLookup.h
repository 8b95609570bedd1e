#pragma once
// The questions the cache operations ask of the boxes, answered with keys in key order.
// Two implementations give the same answers: CacheScan walks every record, as the plain
// meaning of each question says; CacheIndex keeps derived in-memory indexes up to date
// through the boxes' listeners and answers in about O(log n + k).

#include "CacheBoxes.h"

#include <optional>
#include <vector>

namespace quorix::store {

class CacheLookup {
public:
    virtual ~CacheLookup() = default;

    virtual std::vector<BoxKey> conversations(qint64 owner) const = 0;
    virtual std::optional<BoxKey> conversation(qint64 owner, const QString &groupId) const = 0;

    virtual std::vector<BoxKey> messages(qint64 owner, const QString &groupId) const = 0;
    // Newest (greatest key) first: skips `skip`, then takes up to `take`.
    virtual std::vector<BoxKey> messagePage(qint64 owner, const QString &groupId, int skip,
                                            int take) const = 0;
    // How many of the group's messages have a greater key than `key` (which need not exist):
    // where a page next to a given message starts.
    virtual int messagesNewerThan(qint64 owner, const QString &groupId, const BoxKey &key) const = 0;
    virtual std::vector<BoxKey> messagesOfOwner(qint64 owner) const = 0;
    // The first message of the owner, sent by the owner, whose body has this trade code.
    virtual std::optional<BoxKey> sentTrade(qint64 owner, const QString &tradeCode) const = 0;

    virtual std::vector<BoxKey> images(qint64 owner, const QString &groupId) const = 0;
    virtual std::vector<BoxKey> imagesOfOwner(qint64 owner) const = 0;

    virtual std::vector<BoxKey> contacts(qint64 owner) const = 0;
    virtual std::optional<BoxKey> contactByFriendId(qint64 owner, qint64 friendId) const = 0;
    virtual std::optional<BoxKey> contactByMobile(qint64 owner, const QString &mobile) const = 0;

    // Moments with belongId = owner (and userId = author when given), newest key first, paged.
    virtual std::vector<BoxKey> momentPage(qint64 owner, std::optional<qint64> author, int skip,
                                           int take) const = 0;
    virtual std::vector<BoxKey> moments(qint64 owner, qint64 author) const = 0;

    virtual std::vector<BoxKey> notices(qint64 owner) const = 0;
    virtual std::vector<BoxKey> callRecords(qint64 owner) const = 0;
    virtual std::optional<BoxKey> lastCallRecord(qint64 owner) const = 0;
};

} // namespace quorix::store
