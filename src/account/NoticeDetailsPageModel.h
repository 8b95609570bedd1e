// NoticeDetailsPageModel: the bulletin shown in the details panel, fetched on demand. It
// keeps the last bulletin loaded successfully until another replaces it (or the session
// ends); `hasDetails` is false until one was loaded. The body is handed to the screen
// reduced to safe HTML (NoticeHtml). QML singleton.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace quorix {

class ApiService;
class ToastService;

class NoticeDetailsPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasDetails READ hasDetails NOTIFY detailsChanged)
    Q_PROPERTY(QString noticeTitle READ noticeTitle NOTIFY detailsChanged)
    Q_PROPERTY(QString noticeContent READ noticeContent NOTIFY detailsChanged)
    // The body as plain text, for screen readers.
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY detailsChanged)
    Q_PROPERTY(QString createTime READ createTime NOTIFY detailsChanged)

public:
    NoticeDetailsPageModel(ApiService *api, ToastService *toast, QObject *parent = nullptr);
    static NoticeDetailsPageModel *create(QQmlEngine *, QJSEngine *);

    bool hasDetails() const { return m_has; }
    QString noticeTitle() const { return m_title; }
    QString noticeContent() const { return m_content; }
    QString noticeText() const { return m_text; }
    QString createTime() const { return m_createTime; }

    // True when the bulletin was loaded; a refusal shows the server's message, an error is
    // logged (a bulletin that cannot be fetched also says so).
    QCoro::Task<bool> getNotice(qint64 noticeId);
    void resetSession();

signals:
    void detailsChanged();

private:
    ApiService *m_api;
    ToastService *m_toast;
    bool m_has = false;
    QString m_title;
    QString m_content;
    QString m_text;
    QString m_createTime;
    quint64 m_generation = 0; // of getNotice calls and sessions: a late body is dropped
};

} // namespace quorix
