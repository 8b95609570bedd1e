#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class Database;
class KitSigner;

// Reads about users and friendships that several areas share.
class Users {
public:
    explicit Users(Database &db) : m_db(db) {}
    // Signs the calling kit's identity in userInfo(); without one the signature is empty.
    void setKitSigner(const KitSigner *signer) { m_signer = signer; }

    // The live (not cancelled) account, or an empty map.
    QVariantMap find(qint64 id) const;
    QVariantMap require(qint64 id) const; // throws 404 when missing
    bool areFriends(qint64 a, qint64 b) const;
    // The name `viewer` gave `other` as a remark, "" when none.
    QString remarkFor(qint64 viewer, qint64 other) const;
    QJsonObject userInfo(const QVariantMap &user) const;

    static QString timeText(qint64 ms);
    // The server's clock: the system time, plus what advanceClock moved it ahead.
    static qint64 nowMs();
    // Moves the server's clock ahead by ms (never back), for everything that keeps time:
    // codes, tokens, kept pushes, message times.
    static void advanceClock(qint64 ms);

private:
    Database &m_db;
    const KitSigner *m_signer = nullptr;
};
