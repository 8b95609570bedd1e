/*
 * Keeps handlers in two tables, one for whole paths and one for prefixes, and finds the one for a
 * request. Exact paths are tried first, then prefixes in the order they were added, so a broad
 * prefix added early hides a longer one with the same method. A found route points into these
 * tables, so adding routes later can leave that pointer dangling.
 */
#include "Router.h"

void Router::post(const QString &path, Handler handler, Access access) {
    m_exact[path].append(Route{"POST", access, std::move(handler), false});
}

void Router::get(const QString &path, Handler handler, Access access) {
    m_exact[path].append(Route{"GET", access, std::move(handler), false});
}

void Router::getPrefix(const QString &prefix, Handler handler, Access access) {
    m_prefixes.append({prefix, Route{"GET", access, std::move(handler), true}});
}

Router::Match Router::find(const QByteArray &method, const QString &path, const Route **route,
                           QString *tail) const {
    bool pathKnown = false;
    const auto it = m_exact.constFind(path);
    if (it != m_exact.constEnd()) {
        pathKnown = true;
        for (const Route &r : *it) {
            if (r.method == method) {
                *route = &r;
                tail->clear();
                return Match::Found;
            }
        }
    }
    for (const auto &[prefix, r] : m_prefixes) {
        // The bare prefix is no match: with "/f/", the path "/f/a" gives the tail "a", but "/f/"
        // itself does not.
        if (path.startsWith(prefix) && path.size() > prefix.size()) {
            pathKnown = true;
            if (r.method == method) {
                *route = &r;
                *tail = path.mid(prefix.size());
                return Match::Found;
            }
        }
    }
    return pathKnown ? Match::WrongMethod : Match::NoPath;
}
