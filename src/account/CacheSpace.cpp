/*
 * Groups the cache's boxes into lists that build on each other, and measures or compacts whichever
 * list it is given. To report freed space, a caller takes fileBytes() before and after compact()
 * and passes the difference to formatBytes().
 */
#include "account/CacheSpace.h"

#include "store/Box.h"
#include "store/local/LocalStoreManager.h"

#include <QFileInfo>

namespace quorix {

QList<store::Box *> CacheSpace::historyBoxes(const store::LocalStoreManager &cache)
{
    const store::CacheBoxes &b = cache.boxes();
    return {b.msgList, b.chatMsg, b.msgImg, b.callRecord};
}

QList<store::Box *> CacheSpace::accountBoxes(const store::LocalStoreManager &cache)
{
    QList<store::Box *> boxes = historyBoxes(cache);
    boxes.append(cache.boxes().contacts);
    return boxes;
}

QList<store::Box *> CacheSpace::allBoxes(const store::LocalStoreManager &cache)
{
    QList<store::Box *> boxes = accountBoxes(cache);
    boxes << cache.boxes().moment << cache.boxes().systemNotice;
    return boxes;
}

qint64 CacheSpace::fileBytes(const QList<store::Box *> &boxes)
{
    qint64 bytes = 0;
    // Null and closed boxes count as nothing, and compact() skips the same ones.
    for (const store::Box *box : boxes)
        if (box && box->isOpen())
            bytes += QFileInfo(box->dataPath()).size();
    return bytes;
}

void CacheSpace::compact(const QList<store::Box *> &boxes)
{
    // A box that throws ends the loop, so the boxes after it stay uncompacted.
    for (store::Box *box : boxes)
        if (box && box->isOpen())
            box->compact();
}

QString CacheSpace::formatBytes(qint64 bytes)
{
    // Negative sizes show as 0 B. 1536 is past this limit and becomes 1.5 KB.
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(std::max<qint64>(bytes, 0));
    const double kb = double(bytes) / 1024;
    if (kb < 1024)
        return QStringLiteral("%1 KB").arg(kb, 0, 'f', 1);
    const double mb = kb / 1024;
    if (mb < 1024)
        return QStringLiteral("%1 MB").arg(mb, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(mb / 1024, 0, 'f', 2);
}

} // namespace quorix
