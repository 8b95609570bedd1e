// ChatImageList: the pictures of the open chat, oldest first, as the image viewer pages
// through them, and the index of the one shown. Read from the cache's image list of the
// chat; pictures of a page of messages that the cache does not list yet are added to it.
//
// QML: `paths` (the addresses), `index`, and updateImgIndex for the viewer's arrows.
#pragma once

#include "store/local/LocalStoreManager.h"

#include <QObject>
#include <QQmlEngine>

namespace quorix {
class CurrentUser;
}

namespace quorix::chat {

class ChatImageList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by ChatPageModel")
    Q_PROPERTY(QStringList paths READ paths NOTIFY pathsChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)

public:
    ChatImageList(store::LocalStoreManager *store, CurrentUser *user, QObject *parent = nullptr);

    QStringList paths() const;
    int index() const { return m_index; }
    const QList<store::Shared<store::MsgImgModel>> &images() const { return m_images; }

    // Shows the images of this chat.
    void open(const QString &groupId);
    // Reads the chat's images from the cache again.
    void reload();
    // Records the pictures among messages (a page just read) that the cache does not list.
    void addNewImg(const QList<std::shared_ptr<store::ChatMsgModel>> &messages);
    // The viewer opens on the picture of this message; -1 when it has none.
    void enlarge(const QString &msgKey);
    // The viewer's arrows: moves to index when it names an image, else nothing.
    Q_INVOKABLE void updateImgIndex(int index);

signals:
    void pathsChanged();
    void indexChanged();

private:
    void onImagesChanged(const QString &groupId);

    store::LocalStoreManager *m_store;
    CurrentUser *m_user;
    QString m_groupId;
    QList<store::Shared<store::MsgImgModel>> m_images;
    int m_index = 0;
    bool m_adding = false;
};

} // namespace quorix::chat
