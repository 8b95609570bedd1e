#pragma once

#include "Router.h"

#include <QHash>

class Database;
class PushHub;
class Users;

// Sign-in, registration with text-message codes, sessions and the own user record.
class Accounts {
public:
    Accounts(Database &db, Users &users, PushHub &hub, QString fixedSmsCode);

    void registerRoutes(Router &router);

    // The user a live token belongs to, or 0.
    qint64 authenticate(const QString &token);
    qint64 createUser(const QString &mobile, const QString &name, const QString &password,
                      const QString &avatar = {});
    QString lastSmsCode(const QString &mobile);

    static constexpr qint64 kTokenLifetimeMs = 30LL * 24 * 3600 * 1000;
    static constexpr qint64 kCodeLifetimeMs = 5LL * 60 * 1000;

private:
    ApiReply checkMobile(ApiRequest &r);
    ApiReply sendSms(ApiRequest &r);
    ApiReply registerUser(ApiRequest &r);
    ApiReply login(ApiRequest &r);
    ApiReply logout(ApiRequest &r);
    ApiReply accountInfo(ApiRequest &r);
    ApiReply updateInfo(ApiRequest &r);
    ApiReply updatePassword(ApiRequest &r);
    ApiReply logOff(ApiRequest &r);

    static QString requireMobile(const JsonBody &body);
    static void requirePasswordRule(const QString &password);
    void revokeAll(qint64 userId);

    Database &m_db;
    Users &m_users;
    PushHub &m_hub;
    QString m_fixedSmsCode;
    // Failed sign-ins per mobile: count and start of the current window. Kept in
    // memory only; a restart forgiving them is acceptable for this server.
    struct Failures {
        int count = 0;
        qint64 sinceMs = 0;
    };
    QHash<QString, Failures> m_loginFailures;
};
