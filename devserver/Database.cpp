#include "Database.h"

#include "ApiError.h"
#include "PasswordHasher.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

Q_LOGGING_CATEGORY(lcDb, "quorix.devserver.db")

namespace {
// Run from top to bottom at every open, so an entry must do no harm when repeated. sqlite_sequence
// exists only once a table with AUTOINCREMENT does, so users has to come before the entry that
// fills it. IF NOT EXISTS leaves an existing table as it is: a new column here does not reach
// older files without a step like hashClearTokens. INSERT OR IGNORE elsewhere relies on the UNIQUE
// rules.
const char *const kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS users (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        mobile TEXT NOT NULL UNIQUE,
        user_name TEXT NOT NULL,
        real_name TEXT NOT NULL,
        avatar TEXT NOT NULL DEFAULT '',
        chat_number TEXT NOT NULL UNIQUE,
        signature TEXT NOT NULL DEFAULT '',
        salt BLOB NOT NULL,
        pw_hash BLOB NOT NULL,
        balance REAL NOT NULL DEFAULT 0,
        deleted INTEGER NOT NULL DEFAULT 0,
        created_ms INTEGER NOT NULL,
        seen_ms INTEGER NOT NULL))",
    // Start user ids at 10001 so they never look like small counters.
    "INSERT OR IGNORE INTO sqlite_sequence(name, seq) SELECT 'users', 10000 WHERE NOT EXISTS "
    "(SELECT 1 FROM sqlite_sequence WHERE name = 'users')",
    // Sessions by the SHA-256 (hex) of their token; the token itself is never stored.
    R"(CREATE TABLE IF NOT EXISTS tokens (
        token_hash TEXT PRIMARY KEY,
        user_id INTEGER NOT NULL,
        expires_ms INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS sms_codes (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        mobile TEXT NOT NULL,
        code TEXT NOT NULL,
        created_ms INTEGER NOT NULL,
        expires_ms INTEGER NOT NULL,
        used INTEGER NOT NULL DEFAULT 0,
        failures INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS friend_requests (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        from_id INTEGER NOT NULL,
        to_id INTEGER NOT NULL,
        description TEXT NOT NULL DEFAULT '',
        friend_tag TEXT NOT NULL DEFAULT '',
        status INTEGER NOT NULL DEFAULT 0,
        created_ms INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS friends (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL,
        friend_id INTEGER NOT NULL,
        friend_name TEXT NOT NULL DEFAULT '',
        created_ms INTEGER NOT NULL,
        UNIQUE(user_id, friend_id)))",
    R"(CREATE TABLE IF NOT EXISTS chat_groups (
        id TEXT PRIMARY KEY,
        group_type INTEGER NOT NULL,
        name TEXT NOT NULL DEFAULT '',
        avatar TEXT NOT NULL DEFAULT '',
        create_user INTEGER NOT NULL,
        group_status INTEGER NOT NULL DEFAULT 0,
        max_count INTEGER NOT NULL DEFAULT 500,
        pair_key TEXT UNIQUE,
        deleted INTEGER NOT NULL DEFAULT 0,
        created_ms INTEGER NOT NULL,
        last_ms INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS group_members (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        group_id TEXT NOT NULL,
        user_id INTEGER NOT NULL,
        active INTEGER NOT NULL DEFAULT 1,
        unread INTEGER NOT NULL DEFAULT 0,
        top_flag INTEGER NOT NULL DEFAULT 0,
        chat_status INTEGER NOT NULL DEFAULT 0,
        member_type INTEGER NOT NULL DEFAULT 0,
        created_ms INTEGER NOT NULL,
        read_ms INTEGER NOT NULL DEFAULT 0,
        left_ms INTEGER NOT NULL DEFAULT 0,
        UNIQUE(group_id, user_id)))",
    R"(CREATE TABLE IF NOT EXISTS messages (
        seq INTEGER PRIMARY KEY AUTOINCREMENT,
        id TEXT NOT NULL,
        group_id TEXT NOT NULL,
        user_id INTEGER NOT NULL,
        message_type INTEGER NOT NULL,
        content_type INTEGER NOT NULL,
        content TEXT NOT NULL,
        plat_from INTEGER NOT NULL DEFAULT 1,
        created_ms INTEGER NOT NULL,
        UNIQUE(user_id, id)))",
    "CREATE INDEX IF NOT EXISTS messages_by_group ON messages(group_id, seq)",
    R"(CREATE TABLE IF NOT EXISTS moments (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL,
        content TEXT NOT NULL DEFAULT '',
        file_list TEXT NOT NULL DEFAULT '[]',
        praise TEXT NOT NULL DEFAULT '[]',
        release_type INTEGER NOT NULL DEFAULT 1,
        public_status INTEGER NOT NULL DEFAULT 0,
        del_flag INTEGER NOT NULL DEFAULT 0,
        created_ms INTEGER NOT NULL,
        updated_ms INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS comments (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        circle_id INTEGER NOT NULL,
        content TEXT NOT NULL,
        user_id INTEGER NOT NULL,
        user_name TEXT NOT NULL,
        reply_user_id INTEGER NOT NULL DEFAULT 0,
        reply_user_name TEXT NOT NULL DEFAULT '',
        created_ms INTEGER NOT NULL,
        del_flag INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS notices (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        notice_type INTEGER NOT NULL,
        title TEXT NOT NULL,
        content TEXT NOT NULL DEFAULT '',
        target_user INTEGER NOT NULL DEFAULT 0,
        created_ms INTEGER NOT NULL,
        updated_ms INTEGER NOT NULL))",
    // The calling kit's call log: who called whom, how it went. Nothing of the media.
    R"(CREATE TABLE IF NOT EXISTS kit_calls (
        id TEXT PRIMARY KEY,
        caller_id INTEGER NOT NULL,
        callee_id INTEGER NOT NULL,
        media TEXT NOT NULL,
        state TEXT NOT NULL,
        reason TEXT NOT NULL,
        created_ms INTEGER NOT NULL,
        answered_ms INTEGER,
        ended_ms INTEGER))",
    // Pushes for users who had no open connection, kept for a while and sent when they connect.
    R"(CREATE TABLE IF NOT EXISTS pending_pushes (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id INTEGER NOT NULL,
        code TEXT NOT NULL,
        message TEXT NOT NULL,
        created_ms INTEGER NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS pending_pushes_user ON pending_pushes (user_id, id))",
    R"(CREATE TABLE IF NOT EXISTS files (
        name TEXT PRIMARY KEY,
        original TEXT NOT NULL,
        folder TEXT NOT NULL,
        mime TEXT NOT NULL,
        size INTEGER NOT NULL,
        owner INTEGER NOT NULL,
        created_ms INTEGER NOT NULL))",
};
} // namespace

// Qt wants no QSqlDatabase copy left when a connection is removed, so the member is emptied first.
// For the same reason a query returned by run must not outlive this object.
Database::~Database() {
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    if (!m_connection.isEmpty())
        QSqlDatabase::removeDatabase(m_connection);
}

bool Database::open(const QString &path, QString *error) {
    // addDatabase replaces a connection of the same name, so a random name keeps two Database
    // objects apart.
    m_connection = QStringLiteral("devserver-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    if (!m_db.open()) {
        *error = m_db.lastError().text();
        return false;
    }
    try {
        run(QStringLiteral("PRAGMA journal_mode=WAL"));
        // Wait briefly instead of failing when an outside tool holds a lock.
        run(QStringLiteral("PRAGMA busy_timeout=5000"));
        run(QStringLiteral("PRAGMA foreign_keys=ON"));
        // Deleted content is overwritten instead of left in free pages, so a
        // copy of the file does not hold what was removed (such as the clear
        // tokens an earlier build kept).
        run(QStringLiteral("PRAGMA secure_delete=ON"));
        // secure_delete has to be on by now, because the DROP TABLE in here is what frees the
        // pages with clear tokens. On a new file there is no tokens table yet and the call returns
        // at once.
        hashClearTokens();
        createSchema();
    } catch (const ApiError &e) {
        *error = e.message;
        return false;
    }
    return true;
}

// Tells the old layout by a column named exactly "token"; the current one has token_hash, so later
// opens do nothing.
void Database::hashClearTokens() {
    bool clearLayout = false;
    for (const QVariantMap &column : rows(QStringLiteral("PRAGMA table_info(tokens)")))
        clearLayout =
            clearLayout || column.value(QStringLiteral("name")).toString() == QLatin1String("token");
    if (!clearLayout)
        return;
    // Earlier builds kept the tokens themselves. Hashing them in place keeps
    // those sessions signed in, which deleting them would not.
    const QList<QVariantMap> sessions = rows(QStringLiteral("SELECT token, user_id, expires_ms FROM tokens"));
    // The sessions are in memory before the table goes. SQLite can roll back a DROP TABLE, so a
    // failure before the commit brings the old table and its sessions back.
    Transaction tx(*this);
    run(QStringLiteral("DROP TABLE tokens"));
    // Creates the new tokens table; with the old one still there, IF NOT EXISTS would have kept
    // the old columns.
    createSchema();
    for (const QVariantMap &s : sessions) {
        run(QStringLiteral("INSERT OR IGNORE INTO tokens (token_hash, user_id, expires_ms) VALUES (?, ?, ?)"),
            {PasswordHasher::tokenDigest(s.value(QStringLiteral("token")).toString()),
             s.value(QStringLiteral("user_id")), s.value(QStringLiteral("expires_ms"))});
    }
    // Has to come before the checkpoint, which SQLite refuses while this connection has a write
    // transaction open.
    tx.commit();
    // The rewritten pages sit in the write-ahead log until a checkpoint; until
    // then the main file still holds the old ones with the clear tokens.
    run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    qCInfo(lcDb) << "stored" << sessions.size() << "session token(s) of an earlier build as digests";
}

void Database::createSchema() {
    // Qt's SQLite driver takes one statement per query, so an entry of kSchema must hold exactly
    // one.
    for (const char *sql : kSchema)
        run(QString::fromUtf8(sql));
}

// Binds fill the question marks in order. On failure the log gets the SQL with its placeholders,
// not the bound values, and the caller gets a general text.
QSqlQuery Database::run(const QString &sql, const QVariantList &binds) {
    QSqlQuery q(m_db);
    if (!q.prepare(sql)) {
        qCWarning(lcDb) << "prepare failed:" << q.lastError().text() << sql;
        throw ApiError{ApiCode::Refused, QStringLiteral("数据库错误")};
    }
    // This matters for the UNIQUE pair_key: two NULLs may stand side by side, two '' collide. A
    // caller that wants NULL has to pass an empty QVariant, not a null QString.
    for (const QVariant &v : binds) {
        // A null QString binds as SQL NULL; every text column here means "" instead.
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            q.addBindValue(QStringLiteral(""));
        else
            q.addBindValue(v);
    }
    if (!q.exec()) {
        qCWarning(lcDb) << "exec failed:" << q.lastError().text() << sql;
        throw ApiError{ApiCode::Refused, QStringLiteral("数据库错误")};
    }
    return q;
}

// Columns are keyed by name, so of two with the same name the later wins; joins need an alias, as
// in Friends::friendRows. The result is read completely, so no cursor stays open during later
// writes.
QList<QVariantMap> Database::rows(const QString &sql, const QVariantList &binds) {
    QSqlQuery q = run(sql, binds);
    QList<QVariantMap> out;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        QVariantMap m;
        for (int i = 0; i < rec.count(); ++i)
            m.insert(rec.fieldName(i), rec.value(i));
        out.append(m);
    }
    return out;
}

// Fetches all matches before taking the first, so a query that can match many rows should carry
// LIMIT 1.
QVariantMap Database::row(const QString &sql, const QVariantList &binds) {
    const QList<QVariantMap> all = rows(sql, binds);
    return all.isEmpty() ? QVariantMap() : all.first();
}

// No row gives an invalid QVariant. Its toLongLong() is 0, so where 0 could be a real value the
// caller has to test isValid().
QVariant Database::scalar(const QString &sql, const QVariantList &binds) {
    QSqlQuery q = run(sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

// Use with a plain INSERT: when OR IGNORE skips the row, SQLite still reports the id of an earlier
// insert.
qint64 Database::insert(const QString &sql, const QVariantList &binds) {
    return run(sql, binds).lastInsertId().toLongLong();
}

// False when a transaction is already open, since SQLite does not nest them. Transaction is then
// inactive, and its commit and destructor leave the outer one to decide.
bool Database::transaction() {
    return m_db.transaction();
}

bool Database::commit() {
    return m_db.commit();
}

void Database::rollback() {
    m_db.rollback();
}
