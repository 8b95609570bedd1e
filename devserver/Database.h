#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The one SQLite database of the server. Every statement goes through run()
// with bound parameters; no SQL text is ever built from request data.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool open(const QString &path, QString *error);

    QSqlQuery run(const QString &sql, const QVariantList &binds = {});
    QList<QVariantMap> rows(const QString &sql, const QVariantList &binds = {});
    // The first row, or an empty map when there is none.
    QVariantMap row(const QString &sql, const QVariantList &binds = {});
    QVariant scalar(const QString &sql, const QVariantList &binds = {});
    qint64 insert(const QString &sql, const QVariantList &binds = {});

    bool transaction();
    bool commit();
    void rollback();

private:
    void createSchema();
    void hashClearTokens();
    QSqlDatabase m_db;
    QString m_connection;
};

// Rolls back unless commit() was reached, so an ApiError thrown half-way
// through a multi-step change leaves nothing behind.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_active = m_db.transaction(); }
    ~Transaction() {
        if (m_active)
            m_db.rollback();
    }
    void commit() {
        if (m_active)
            m_db.commit();
        m_active = false;
    }

private:
    Database &m_db;
    bool m_active = false;
};
