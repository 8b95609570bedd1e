/*
 * Holds a snapshot of one chat's image records from the local store and the position the viewer
 * shows. open() sets the chat and reload() replaces the snapshot, and the store's change signal
 * triggers reload() for that chat. addNewImg() writes missing pictures to the store and then reads
 * them back, so m_images is filled from the store alone.
 */
#include "chat/ChatImageList.h"

#include "chat/ChatLog.h"
#include "core/CurrentUser.h"
#include "store/records/ChatCodes.h"

#include <algorithm>

namespace quorix::chat {

ChatImageList::ChatImageList(store::LocalStoreManager *store, CurrentUser *user, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_user(user)
{
    connect(m_store, &store::LocalStoreManager::chatImagesChanged, this, &ChatImageList::onImagesChanged);
}

QStringList ChatImageList::paths() const
{
    QStringList paths;
    paths.reserve(m_images.size());
    for (const auto &img : m_images)
        paths.append(img->fullPath);
    return paths;
}

void ChatImageList::open(const QString &groupId)
{
    m_groupId = groupId;
    reload();
}

// m_groupId must already name the chat, which is why open() sets it first.
void ChatImageList::reload()
{
    m_images = m_store->getChatMsgImgList(m_groupId);
    emit pathsChanged();
}

void ChatImageList::onImagesChanged(const QString &groupId)
{
    // Our own additions are read back once, after the last of them.
    if (m_adding || m_groupId.isEmpty())
        return;
    // An empty id stands for a change to every chat.
    if (groupId.isEmpty() || groupId == m_groupId)
        reload();
}

void ChatImageList::addNewImg(const QList<std::shared_ptr<store::ChatMsgModel>> &messages)
{
    // Holds off onImagesChanged() while the loop saves, so m_images is not replaced between two
    // pictures.
    m_adding = true;
    for (const auto &msg : messages) {
        if (msg->contentType != store::ImageContent)
            continue;
        const bool known = std::any_of(m_images.cbegin(), m_images.cend(),
                                       [&](const auto &img) { return img->msgKey == msg->msgKey; });
        if (known)
            continue;
        store::MsgImgModel img;
        img.groupId = m_groupId;
        img.msgKey = msg->msgKey;
        img.ownerId = m_user->id();
        img.fullPath = msg->content.member(u"fullPath").toString();
        img.timestamp = msg->timestamp;
        // Caught for each picture, so a failed save skips that one and the lines that clear
        // m_adding and reload still run.
        try {
            m_store->saveNewMsgImg(img);
        } catch (const std::exception &e) {
            qCWarning(lcChat).noquote() << "❌ saveNewMsgImg 出错 " + QString::fromUtf8(e.what());
        }
    }
    m_adding = false;
    reload();
}

void ChatImageList::enlarge(const QString &msgKey)
{
    int index = -1;
    for (int i = 0; i < m_images.size(); ++i)
        if (m_images.at(i)->msgKey == msgKey) {
            index = i;
            break;
        }
    m_index = index;
    emit indexChanged();
}

void ChatImageList::updateImgIndex(int index)
{
    // With 3 images, 0 to 2 are accepted; -1 and 3 leave the index as it is.
    if (index < 0 || index >= m_images.size() || index == m_index)
        return;
    m_index = index;
    emit indexChanged();
}

} // namespace quorix::chat
