#pragma once

#include "Router.h"

class Database;
class PushHub;

// System notices: stored for the details request and pushed to the users they address.
class Notices {
public:
    Notices(Database &db, PushHub &hub);
    void registerRoutes(Router &router);

    // targets empty: every user. Returns the notice id.
    qint64 post(int type, const QString &title, const QString &content, const QList<qint64> &targets);

private:
    ApiReply details(ApiRequest &r);
    QList<qint64> everyone() const;

    Database &m_db;
    PushHub &m_hub;
};
