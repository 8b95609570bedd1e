/*
 * Sends the user's actions on a moment to the server and carries the outcome into the cache and
 * the feed. The QML overloads take a circle key, look the record up in the feed and start the
 * coroutine overloads without waiting. A coroutine checks its input, builds the request from the
 * signed-in user, awaits the reply and touches members again only once it knows the model still
 * exists. A like writes the server's answer to the store, a deletion clears both store and feed,
 * and a comment changes nothing locally. Failures thrown on the way end in the log.
 */
#include "moments/MomentItemModel.h"

#include "core/CurrentUser.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "moments/MomentMerge.h"
#include "moments/MomentsLog.h"
#include "moments/MomentsPageModel.h"
#include "net/ApiService.h"

#include <QJsonDocument>
#include <QPointer>

#include <stdexcept>

namespace quorix::moments {

namespace {

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Returns a copy, so a coroutine keeps the id and name it started with even if another user signs
// in while it waits. Throws when no user is loaded, which the callers' catch blocks turn into a
// log line.
SessionUser signedIn(const CurrentUser *user)
{
    if (!user->isSet())
        throw std::runtime_error("no user record is loaded");
    return *user->user();
}

// The like list of a reply: a JSON text of {"userId", "userName"} objects; absent counts as none.
QList<std::shared_ptr<store::PraiseJsonModel>> likesOf(const QJsonValue &praise)
{
    QList<std::shared_ptr<store::PraiseJsonModel>> likes;
    if (praise.isUndefined() || praise.isNull())
        return likes;
    // The array arrives as text inside the JSON reply, so it is parsed a second time here.
    // Anything present but malformed throws instead of counting as no likes, because the caller
    // would otherwise overwrite the cached likers with an empty list.
    if (!praise.isString())
        throw std::runtime_error("praise is not a text");
    QJsonParseError error{};
    const QJsonDocument list = QJsonDocument::fromJson(praise.toString().toUtf8(), &error);
    if (!list.isArray())
        throw std::runtime_error("praise is not a JSON array");
    const QJsonArray items = list.array();
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            throw std::runtime_error("praise holds an element that is not an object");
        likes.append(store::PraiseJsonModel::fromJson(item.toObject()));
    }
    return likes;
}

} // namespace

MomentItemModel::MomentItemModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast,
                                 CurrentUser *user, MomentsPageModel *feed, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_toast(toast)
    , m_user(user)
    , m_feed(feed)
{
}

MomentItemModel *MomentItemModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<MomentItemModel>();
}

void MomentItemModel::setContent(const QString &content)
{
    // Setting the same text again emits nothing, so a two-way binding between the input and this
    // property settles.
    if (content == m_content)
        return;
    m_content = content;
    emit contentChanged();
}

QCoro::Task<void> MomentItemModel::clickThumb(store::Shared<store::MomentModel> moment)
{
    // The model can be destroyed while the request is under way. The guard lives in the coroutine
    // frame, so it can be tested after the wait, before any member is read.
    QPointer<MomentItemModel> self(this);
    try {
        if (!moment)
            co_return;
        const SessionUser me = signedIn(m_user);
        ClickThumbParamJson param;
        param.circleId = moment->circleId;
        // The requested state and the list of likers both derive from the moment's present
        // isPraise, so they agree: a liked moment sends false and a list without the user.
        param.isPraise = !moment->isPraise;
        param.praise = likersAfterClick(*moment, me.id, me.userName);
        const ApiReply reply =
            co_await m_api->post(QStringLiteral("/corvale/imFriendCircle/clickThumb"), param.toJson());
        if (!self)
            co_return;
        if (!checkReply(reply, m_toast))
            co_return;
        // The server's list is the truth; the cache takes it and redraws the entry.
        const QJsonObject data = reply.object();
        const QJsonValue id = data.value(QLatin1String("circleId"));
        if (!id.isDouble())
            throw std::runtime_error("circleId is missing or not a number");
        const QJsonValue liked = data.value(QLatin1String("isPraise"));
        if (!liked.isBool())
            throw std::runtime_error("isPraise is missing or not a boolean");
        // The whole reply is read before the store is touched, so a malformed one throws and
        // leaves the cached entry as it was.
        const auto likes = likesOf(data.value(QLatin1String("praise")));
        if (!m_user->isSet() || m_user->id() != me.id)
            co_return; // another user signed in meanwhile
        m_store->updateMomentItem(circleKeyOf(id.toInteger(), me.id), likes, liked.toBool());
    } catch (const std::exception &e) {
        qCWarning(lcMoments).noquote() << "❌ clickThumb 出错 " + errorText(e);
    }
}

QCoro::Task<void> MomentItemModel::handleComment(store::Shared<store::MomentModel> moment,
                                                 std::optional<store::CommentJsonModel> comItem)
{
    QPointer<MomentItemModel> self(this);
    try {
        if (!moment)
            co_return;
        if (!isSendableComment(m_content)) {
            qCDebug(lcMoments) << "⚠️ 评论内容为空，未发送";
            co_return;
        }
        const SessionUser me = signedIn(m_user);
        // The input text is copied into the request before the wait, so clearing or editing the
        // input afterwards does not alter what is sent. The pointer to comItem refers to the
        // coroutine's own copy.
        const HandleCommentParamJson param =
            commentRequest(*moment, me.id, me.userName, m_content, comItem ? &*comItem : nullptr);
        const ApiReply reply =
            co_await m_api->post(QStringLiteral("/corvale/imFriendCircleComment/handleComment"), param.toJson());
        if (!self)
            co_return;
        // Accepted: the comment shows when the server pushes it back.
        checkReply(reply, m_toast);
    } catch (const std::exception &e) {
        qCWarning(lcMoments).noquote() << "❌ handleComment 出错 " + errorText(e);
    }
}

QCoro::Task<void> MomentItemModel::deleteCircle(qint64 circleId)
{
    QPointer<MomentItemModel> self(this);
    // The feed is a separate object that may go away during the wait, so it gets its own guard;
    // the cache entry is deleted even when the feed is gone.
    QPointer<MomentsPageModel> feed(m_feed);
    try {
        const SessionUser me = signedIn(m_user);
        const ApiReply reply = co_await m_api->post(QStringLiteral("/corvale/imFriendCircle/deleteCircle"),
                                                    DeleteCircleParamJson{circleId}.toJson());
        if (!self)
            co_return;
        if (!checkReply(reply, m_toast))
            co_return;
        // The key uses the id taken before the request, so it names the entry of the user who
        // asked for the deletion.
        const QString key = circleKeyOf(circleId, me.id);
        m_store->deleteMoment(key);
        if (feed)
            feed->deleteMomentsItem(key);
    } catch (const std::exception &e) {
        qCWarning(lcMoments).noquote() << "❌ deleteCircle 出错 " + errorText(e);
    }
}

void MomentItemModel::clickThumb(const QString &circleKey)
{
    clickThumb(m_feed->moment(circleKey));
}

void MomentItemModel::handleComment(const QString &circleKey, qint64 commentId)
{
    const auto moment = m_feed->moment(circleKey);
    // Holds a copy of the comment, so the answer does not depend on the feed keeping that record.
    // It stays empty for a plain comment, and a missing moment is left for the coroutine to turn
    // away.
    std::optional<store::CommentJsonModel> answered;
    if (moment && commentId > 0) {
        for (const auto &comment : moment->comment)
            if (comment->commentId == commentId)
                answered = *comment;
        if (!answered) {
            qCWarning(lcMoments).noquote() << "❌ handleComment: 回复的评论已不在 " + QString::number(commentId);
            return;
        }
    }
    handleComment(moment, answered);
}

void MomentItemModel::goFriendInfo(qint64 userId)
{
    try {
        // The signed-in check comes first because the id comparison only means something with a
        // user loaded.
        if (!m_user->isSet() || userId == m_user->id())
            return;
        const auto contact = m_store->getContactsInfoId(userId);
        if (!contact)
            return;
        emit friendProfileRequested(contact->mobile);
    } catch (const std::exception &e) {
        qCWarning(lcMoments).noquote() << "❌ goFriendInfo 出错 " + errorText(e);
    }
}

} // namespace quorix::moments
