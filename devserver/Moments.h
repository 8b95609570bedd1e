#pragma once

#include "Router.h"

#include <QJsonObject>

class Database;
class PushHub;
class Users;

// Moments: the feed of own and friends' posts, one user's posts, likes,
// comments and deletion.
class Moments {
public:
    Moments(Database &db, Users &users, PushHub &hub);
    void registerRoutes(Router &router);

    qint64 publish(qint64 userId, const QString &content, const QStringList &pictures);
    // Sets `userId`'s like on a moment; returns the stored like list as JSON text.
    QString setLike(qint64 circleId, qint64 userId, bool liked);
    QJsonObject addComment(qint64 circleId, qint64 userId, const QString &content, qint64 replyUserId);

private:
    ApiReply feed(ApiRequest &r);
    ApiReply userFeed(ApiRequest &r);
    ApiReply clickThumb(ApiRequest &r);
    ApiReply comment(ApiRequest &r);
    ApiReply deleteCircle(ApiRequest &r);

    QVariantMap visibleMoment(qint64 circleId, qint64 viewer) const;
    QJsonObject momentJson(const QVariantMap &row, qint64 viewer) const;
    static bool likedBy(const QString &praiseText, qint64 userId);
    // Who takes part in a moment: its author and, among the author's friends, who liked it (in
    // any of these like lists) and who commented or was answered.
    QList<qint64> participants(qint64 circleId, qint64 author, const QStringList &praiseTexts) const;
    QJsonArray page(const QString &whereSql, const QVariantList &binds, const JsonBody &body, qint64 viewer);

    Database &m_db;
    Users &m_users;
    PushHub &m_hub;
};
