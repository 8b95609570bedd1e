// MomentItemModel: the actions of a moment entry, shared by every entry of the feed — like or
// unlike, comment or answer a comment, delete an own moment, open the author's profile — and
// the comment input that the one open comment dialog edits.
//
// The server decides likes and comments: a like's reply is written into the cache, which
// redraws the entry; a comment is only sent and appears when the server pushes it back. A
// refusal shows the server's message and changes nothing.
//
// QML singleton: `content` (the comment input), cleanContent, clickThumb(circleKey),
// handleComment(circleKey, commentId), deleteOwnMoment(circleId), goFriendInfo(userId).
#pragma once

#include "store/local/LocalStoreManager.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {
class ApiService;
class CurrentUser;
class ToastService;
} // namespace quorix

namespace quorix::moments {

class MomentsPageModel;

class MomentItemModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)

public:
    MomentItemModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast, CurrentUser *user,
                    MomentsPageModel *feed, QObject *parent = nullptr);
    static MomentItemModel *create(QQmlEngine *, QJSEngine *);

    QString content() const { return m_content; }
    void setContent(const QString &content);
    Q_INVOKABLE void cleanContent() { setContent(QString()); }

    // Likes the moment, or unlikes it when the user likes it.
    QCoro::Task<void> clickThumb(store::Shared<store::MomentModel> moment);
    // Sends the comment input as a comment on moment, or as the answer to comItem when that is
    // another user's comment. A text of only white space is not sent.
    QCoro::Task<void> handleComment(store::Shared<store::MomentModel> moment,
                                    std::optional<store::CommentJsonModel> comItem = std::nullopt);
    // Deletes an own moment on the server, then from the cache and the feed.
    QCoro::Task<void> deleteCircle(qint64 circleId);

    // QML: the same on the feed's entry with this key, started without waiting. commentId
    // names the answered comment (looked up when "确定" is pressed, so a feed refreshed
    // meanwhile cannot send the answer to someone else); 0 or less: a plain comment. An
    // answered comment no longer there sends nothing.
    Q_INVOKABLE void clickThumb(const QString &circleKey);
    Q_INVOKABLE void handleComment(const QString &circleKey, qint64 commentId = 0);
    Q_INVOKABLE void deleteOwnMoment(qint64 circleId) { deleteCircle(circleId); }
    // The author's avatar was clicked: a cached contact's profile is asked for; the user's own
    // avatar and strangers do nothing.
    Q_INVOKABLE void goFriendInfo(qint64 userId);

signals:
    void contentChanged();
    // Show the profile of the contact with this mobile number (the friend profile).
    void friendProfileRequested(const QString &mobile);

private:
    ApiService *m_api;
    store::LocalStoreManager *m_store;
    ToastService *m_toast;
    CurrentUser *m_user;
    MomentsPageModel *m_feed;
    QString m_content;
};

} // namespace quorix::moments
