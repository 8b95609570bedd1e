/*
 * Stores notices, pushes them to their addressees and serves a single one on request. Posting
 * writes the rows inside one transaction and pushes each under its own row id. A client sends that
 * id back as the tail of the request path to read the stored text, and the lookup applies the same
 * addressee rule the rows were written with.
 */
#include "Notices.h"

#include "ApiError.h"
#include "Database.h"
#include "PushHub.h"
#include "Users.h"

#include <QJsonObject>

Notices::Notices(Database &db, PushHub &hub) : m_db(db), m_hub(hub) {}

void Notices::registerRoutes(Router &router) {
    router.getPrefix(QStringLiteral("/corvale/sys/getNotice/"), [this](ApiRequest &r) { return details(r); });
}

// Returns the id of the first row only: targets {7, 9} stored as rows 41 and 42 give 41. A target
// listed twice gets two rows and two pushes.
qint64 Notices::post(int type, const QString &title, const QString &content, const QList<qint64> &targets) {
    const qint64 now = Users::nowMs();
    qint64 firstId = 0;
    // One row per addressee keeps "who may read it" a plain lookup; 0 means everyone.
    const QList<qint64> rows = targets.isEmpty() ? QList<qint64>{0} : targets;
    Transaction tx(m_db);
    for (qint64 target : rows) {
        const qint64 id =
            m_db.insert(QStringLiteral("INSERT INTO notices (notice_type, title, content, target_user, "
                                       "created_ms, updated_ms) VALUES (?, ?, ?, ?, ?, ?)"),
                        {type, title, content, target, now, now});
        if (!firstId)
            firstId = id;
        QJsonObject c;
        c.insert(QStringLiteral("noticeId"), id);
        c.insert(QStringLiteral("noticeType"), type);
        c.insert(QStringLiteral("noticeTitle"), title);
        // Bulletins carry their body only through the details request.
        c.insert(QStringLiteral("noticeContent"), type == 2 ? QString() : content);
        c.insert(QStringLiteral("createTime"), now);
        c.insert(QStringLiteral("updateTime"), now);
        QJsonObject msg;
        msg.insert(QStringLiteral("content"), c);
        // The shared row is pushed to all users under one noticeId, while a targeted row goes to
        // its addressee alone.
        if (target == 0)
            m_hub.pushAll(everyone(), QStringLiteral("SystemNotice"), msg); // kept for those away
        else
            m_hub.push(target, QStringLiteral("SystemNotice"), msg);
    }
    tx.commit();
    return firstId;
}

// Read anew for each shared notice. A user added later gets no push for it, but can still fetch
// it, as details() accepts target 0 for anyone.
QList<qint64> Notices::everyone() const {
    QList<qint64> ids;
    for (const QVariantMap &row : m_db.rows(QStringLiteral("SELECT id FROM users ORDER BY id")))
        ids.append(row.value(QStringLiteral("id")).toLongLong());
    return ids;
}

ApiReply Notices::details(ApiRequest &r) {
    bool ok = false;
    const qint64 id = r.pathTail.toLongLong(&ok);
    // An empty tail or one with other text, such as "12/3", fails the conversion and is refused
    // like zero or a negative id.
    if (!ok || id <= 0)
        throw ApiError{ApiCode::BadRequest, QStringLiteral("参数错误: noticeId")};
    // The addressee is part of the query, so a notice meant for someone else gets the same
    // NotFound as one that doesn't exist.
    const QVariantMap n =
        m_db.row(QStringLiteral("SELECT * FROM notices WHERE id = ? AND (target_user = 0 OR "
                                "target_user = ?)"),
                 {id, r.userId});
    if (n.isEmpty())
        throw ApiError{ApiCode::NotFound, QStringLiteral("公告不存在")};
    QJsonObject data;
    data.insert(QStringLiteral("noticeTitle"), n.value(QStringLiteral("title")).toString());
    data.insert(QStringLiteral("noticeContent"), n.value(QStringLiteral("content")).toString());
    // Sent as formatted text here, whereas the push carries the raw milliseconds.
    data.insert(QStringLiteral("createTime"),
                Users::timeText(n.value(QStringLiteral("created_ms")).toLongLong()));
    return ApiReply::ok(data);
}
