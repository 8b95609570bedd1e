// CacheSpace: what the cache's boxes take on disk, and compacting them so that removed
// records leave the files (the boxes are append-only: a removal alone keeps the old frames
// until the next compaction).
#pragma once

#include <QList>
#include <QString>

namespace quorix::store {
class Box;
class LocalStoreManager;
} // namespace quorix::store

namespace quorix {

class CacheSpace
{
public:
    // The boxes of conversations, messages, chat pictures and call records.
    static QList<store::Box *> historyBoxes(const store::LocalStoreManager &cache);
    // The history boxes and the contacts box.
    static QList<store::Box *> accountBoxes(const store::LocalStoreManager &cache);
    // Every box of the cache: the account boxes, moments and notices.
    static QList<store::Box *> allBoxes(const store::LocalStoreManager &cache);
    static qint64 fileBytes(const QList<store::Box *> &boxes);
    // Rewrites each box with its live records only; throws store::BoxError.
    static void compact(const QList<store::Box *> &boxes);
    // "0 B", "512 B", "3.4 KB", "12.0 MB", "1.50 GB".
    static QString formatBytes(qint64 bytes);
};

} // namespace quorix
