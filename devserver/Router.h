#pragma once

#include "ApiReply.h"
#include "ApiRequest.h"

#include <QHash>
#include <QList>
#include <functional>

// Maps a method and a path to a handler, and records which routes need a
// signed-in caller and which are for loopback administrators only.
class Router {
public:
    enum class Access { Open, SignedIn, LoopbackAdmin };
    using Handler = std::function<ApiReply(ApiRequest &)>;

    struct Route {
        QByteArray method;
        Access access = Access::SignedIn;
        Handler handler;
        bool prefix = false;
    };

    void post(const QString &path, Handler handler, Access access = Access::SignedIn);
    void get(const QString &path, Handler handler, Access access = Access::SignedIn);
    // Matches every path that starts with `prefix`; the rest becomes ApiRequest::pathTail.
    void getPrefix(const QString &prefix, Handler handler, Access access = Access::SignedIn);

    enum class Match { Found, NoPath, WrongMethod };
    Match find(const QByteArray &method, const QString &path, const Route **route, QString *tail) const;

private:
    QHash<QString, QList<Route>> m_exact;
    QList<QPair<QString, Route>> m_prefixes;
};
