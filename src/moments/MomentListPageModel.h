// MomentListPageModel: the moments of one user (a friend found by search), kept in the cache
// so that they appear in the feed. It pages like the feed, restricted to that author; no
// screen of the window shows its list. init() names the user, initMomentList() loads.
#pragma once

#include "moments/MomentFeed.h"

namespace quorix::moments {

// The base by its full name: Qt 6.4's type registrar finds a base class only so, and without
// it qmllint sees none of the inherited properties.
class MomentListPageModel : public quorix::moments::MomentFeed
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString avatar READ avatar NOTIFY subjectChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY subjectChanged)
    Q_PROPERTY(qint64 userId READ userId NOTIFY subjectChanged)

public:
    MomentListPageModel(ApiService *api, store::LocalStoreManager *store, ToastService *toast, CurrentUser *user,
                        QObject *parent = nullptr);
    static MomentListPageModel *create(QQmlEngine *, QJSEngine *);

    QString avatar() const { return m_avatar; }
    QString userName() const { return m_userName; }
    qint64 userId() const { return m_userId; }

    // Whose moments: set before initMomentList.
    Q_INVOKABLE void init(const QString &avatar, const QString &userName, qint64 userId);
    QCoro::Task<void> getCircleDataList2() { return fetchPage(); }

signals:
    void subjectChanged();

protected:
    MomentList cachedPage(int page) const override;
    QString pagePath() const override;
    QJsonObject pageBody(int pageNum) const override;
    void clearCache() override;
    QString operationName() const override { return QStringLiteral("getCircleDataList2"); }

private:
    QString m_avatar;
    QString m_userName;
    qint64 m_userId = 0;
};

} // namespace quorix::moments
