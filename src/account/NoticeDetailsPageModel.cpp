/*
 * Fetches one bulletin by id, turns its body into sanitised HTML and plain text on a worker
 * thread, and publishes the fields together with one detailsChanged(). Both getNotice() and
 * resetSession() advance m_generation, and a request that finds another value once its body is
 * read drops the result. The fields are written only after the last suspension, so a refused or
 * overtaken request leaves the previous bulletin in place.
 */
#include "account/NoticeDetailsPageModel.h"

#include "account/NoticeHtml.h"
#include "core/Log.h"
#include "core/ModelRegistry.h"
#include "core/ToastService.h"
#include "net/ApiError.h"
#include "net/ApiService.h"
#include "wire/ReplyRecords.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace quorix {

NoticeDetailsPageModel::NoticeDetailsPageModel(ApiService *api, ToastService *toast, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_toast(toast)
{
}

NoticeDetailsPageModel *NoticeDetailsPageModel::create(QQmlEngine *, QJSEngine *)
{
    return ModelRegistry::singleton<NoticeDetailsPageModel>();
}

QCoro::Task<bool> NoticeDetailsPageModel::getNotice(qint64 noticeId)
{
    // The model can be destroyed while the coroutine is suspended; the pointer is then null and is
    // tested before a member is touched again.
    QPointer<NoticeDetailsPageModel> self(this);
    // With the counter at 4, a first call takes 5 and a second 6; when the first body is ready, 5
    // differs from 6 and it is dropped.
    const quint64 generation = ++m_generation;
    try {
        const ApiReply reply =
            co_await m_api->get(QStringLiteral("/corvale/sys/getNotice/") + QString::number(noticeId));
        if (!self)
            co_return false;
        if (!checkReply(reply, m_toast))
            co_return false;
        const wire::NoticeDetailsJson details = wire::NoticeDetailsJson::fromJson(reply.data);
        // Read off the GUI thread: a deeply nested body takes Qt's parser a while. The future
        // is named before the co_await (GCC 12 mishandles temporaries inside one).
        QFuture<QStringList> reading = QtConcurrent::run([body = details.noticeContent] {
            // The lambda owns its copy of the body and uses no member, so it can outlive the
            // model.
            const QString html = NoticeHtml::sanitize(body);
            return QStringList{html, NoticeHtml::plainText(html)};
        });
        const QStringList shown = co_await reading;
        // A later bulletin, or the end of the session, came meanwhile.
        if (!self || generation != m_generation)
            co_return false;
        m_title = details.noticeTitle;
        m_content = shown.at(0);
        m_text = shown.at(1);
        m_createTime = details.createTime;
        m_has = true;
        emit detailsChanged();
        co_return true;
    } catch (const SessionEndedError &) {
        co_return false;
    } catch (const std::exception &e) {
        qCWarning(lcAccount).noquote() << "❌ getNotice 出错 " + QString::fromUtf8(e.what());
        if (self && m_toast)
            m_toast->showToast(QStringLiteral("公告详情加载失败"), ToastService::Error);
    }
    co_return false;
}

void NoticeDetailsPageModel::resetSession()
{
    // Without this step a getNotice() still waiting would refill the fields cleared below.
    ++m_generation;
    m_has = false;
    m_title.clear();
    m_content.clear();
    m_text.clear();
    m_createTime.clear();
    emit detailsChanged();
}

} // namespace quorix
