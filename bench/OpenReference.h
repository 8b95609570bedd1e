#pragma once
// The references a box open is measured against, shared by the benchmarks: the machine's own
// cost of mapping a box file and checking every frame's CRC-32 (what no open can beat), and
// SQLite handing out the same rows (every frame's key and value bytes, per box).

#include "store/BoxFiles.h"
#include "store/ValueCodec.h"

#include <QFile>
#include <QString>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace quorix::bench {

// Maps the file (as the open does) and checks each frame's checksum; returns the frames checked.
inline qint64 mappedReadAndCheck(const QString &path)
{
    const auto bytes = store::FileBytes::load(path);
    const char *data = bytes->data();
    const qint64 size = bytes->size();
    qint64 frames = 0;
    for (qint64 p = 0; p + 8 <= size;) {
        const quint32 length = store::readU32At(data + p);
        if (length < 8 || length > size - p)
            break;
        if (store::crc32Of(data + p, length - 4) != store::readU32At(data + p + length - 4))
            break;
        ++frames;
        p += length;
    }
    return frames;
}

inline void sqliteCheck(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Copies every live entry of the box file (its key and value bytes, as the frames hold them)
// into the table `kv` (box, k, v) of an SQLite file, in one transaction.
inline void copyBoxToSqlite(const QString &boxPath, const QString &boxName, const QString &sqlitePath)
{
    sqlite3 *db = nullptr;
    sqliteCheck(sqlite3_open(QFile::encodeName(sqlitePath).constData(), &db), db);
    sqliteCheck(sqlite3_exec(db,
                             "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; CREATE TABLE IF NOT EXISTS kv "
                             "(box TEXT, k BLOB, v BLOB, PRIMARY KEY (box, k)) WITHOUT ROWID; BEGIN",
                             nullptr, nullptr, nullptr),
                db);
    sqlite3_stmt *ins = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv VALUES (?, ?, ?)", -1, &ins, nullptr), db);
    const QByteArray name = boxName.toUtf8();
    const auto bytes = store::FileBytes::load(boxPath);
    const char *data = bytes->data();
    for (qint64 p = 0; p + 8 <= bytes->size();) {
        const quint32 length = store::readU32At(data + p);
        const char *key = data + p + 4;
        const int keyLength = quint8(*key) == 0 ? 5 : 2 + quint8(key[1]);
        sqlite3_bind_text(ins, 1, name.constData(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_blob(ins, 2, key, keyLength, SQLITE_STATIC);
        sqlite3_bind_blob(ins, 3, key + keyLength, int(length) - 8 - keyLength, SQLITE_STATIC);
        sqliteCheck(sqlite3_step(ins), db);
        sqlite3_reset(ins);
        p += length;
    }
    sqlite3_finalize(ins);
    sqliteCheck(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// Every row of `kv` read into memory, as an open hands them out; returns the rows.
inline qint64 sqliteReadAll(const QString &sqlitePath, const char *select)
{
    sqlite3 *db = nullptr;
    sqliteCheck(sqlite3_open(QFile::encodeName(sqlitePath).constData(), &db), db);
    sqlite3_stmt *all = nullptr;
    sqliteCheck(sqlite3_prepare_v2(db, select, -1, &all, nullptr), db);
    std::vector<std::pair<QByteArray, QByteArray>> rows;
    while (sqlite3_step(all) == SQLITE_ROW)
        rows.emplace_back(
            QByteArray(static_cast<const char *>(sqlite3_column_blob(all, 0)), sqlite3_column_bytes(all, 0)),
            QByteArray(static_cast<const char *>(sqlite3_column_blob(all, 1)), sqlite3_column_bytes(all, 1)));
    sqlite3_finalize(all);
    sqlite3_close(db);
    return qint64(rows.size());
}

} // namespace quorix::bench
