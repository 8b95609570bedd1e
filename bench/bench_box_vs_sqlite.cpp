// The box engine against SQLite on the same data, in one run: puts one per operation and
// 1,000 per operation, open with full decode against reading every row, point reads, and
// compaction. Also the raw speed of reading the file's bytes and computing their CRC-32, and of
// mapping the file and checking every frame's CRC-32, which bounds how fast an open can be. Prints a table; see
// docs/performance.md.

#include "OpenReference.h"
#include "store/BoxStore.h"
#include "store/ValueCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quorix::store;

namespace {

// The command line can replace this count, but never with less than 1,000. The child process that
// measures the opening leaves it alone and takes its count from the box instead.
int g_records = 100000;
// The last batch is shorter when the count is not a multiple of this: 2,500 records go in as
// 1,000, 1,000 and 500.
constexpr int kBatch = 1000;
constexpr int kPointReads = 10000;

// The result depends on i alone, so a record can be built again later instead of being kept; the
// compaction part relies on this after the prepared values are gone. The id is 1000000 + i, the
// same number the key starts with.
BoxValue messageLike(int i)
{
    // About 400 bytes encoded: the shape of a cached chat message.
    const qint64 t = 1765000000000 + qint64(i) * 997;
    return BoxValue::fromMap({
        {BoxValue("id"), BoxValue(qint64(1000000 + i))},
        {BoxValue("chatGroupId"), BoxValue(QStringLiteral("group_%1").arg(i % 2000))},
        {BoxValue("userId"), BoxValue(qint64(10000 + i % 37))},
        {BoxValue("owner"), BoxValue(qint64(1 + i % 3))},
        {BoxValue("msgType"), BoxValue(1)},
        {BoxValue("contentType"), BoxValue(1 + i % 2)},
        {BoxValue("content"),
         BoxValue(QStringLiteral("这是第%1条消息，message body with some text to read %2").arg(i).arg(i * 31))},
        {BoxValue("createTime"), BoxValue(t)},
        {BoxValue("userName"), BoxValue(QStringLiteral("用户%1").arg(i % 37))},
        {BoxValue("realName"), BoxValue(QStringLiteral("Real Name %1").arg(i % 37))},
        {BoxValue("avatar"), BoxValue(QStringLiteral("https://example.invalid/avatars/%1.png").arg(i % 37))},
        {BoxValue("fileUrl"), BoxValue(QString())},
        {BoxValue("isRead"), BoxValue(i % 5 == 0)},
        {BoxValue("unReadNum"), BoxValue(0)},
        {BoxValue("extra"), BoxValue(QStringLiteral("{\"k\":%1}").arg(i))},
    });
}

// The first part differs for each i, so no two records share a key; the second repeats the
// record's owner. Record 4 gets "1000004_2".
BoxKey keyOf(int i)
{
    return BoxKey(QStringLiteral("%1_%2").arg(1000000 + i).arg(1 + i % 3));
}

// Gives SQLite the encoding made by the same ValueWriter class that writes the box frames in the
// compaction part, so both sides carry comparable bytes. The registry is created empty on each
// call, and that cost is part of the timed SQLite puts.
QByteArray encoded(const BoxValue &v)
{
    CodecRegistry codecs;
    QByteArray b;
    ValueWriter(b, codecs).writeValue(v);
    return b;
}

// Runs f three times and returns the middle time, so one slow run, such as a first one on a cold
// cache, does not decide the figure: 30, 9 and 12 give 12.
double median3(const std::function<double()> &f)
{
    double r[3] = {f(), f(), f()};
    std::sort(r, r + 3);
    return r[1];
}

// Goes through nanoseconds to keep the fraction: 1,500,000 ns become 1.5 ms, where whole
// milliseconds would lose half.
double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Ends the process on an unexpected result, because a failed statement would make the timing
// meaningless. A finished INSERT reports SQLITE_DONE and not SQLITE_OK, so callers that step one
// pass that as the expected code.
void check(int rc, sqlite3 *db, int expected = SQLITE_OK)
{
    if (rc != expected) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// One connection for the length of a scope. Statements from prepare() belong to the caller and
// must be finalized before the scope ends, since sqlite3_close refuses to close a connection that
// still has some.
struct Sqlite
{
    sqlite3 *db = nullptr;
    explicit Sqlite(const QString &path)
    {
        check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
        exec("PRAGMA journal_mode=WAL");
        // Unlike the WAL mode, which stays with the database file, this setting holds for one
        // connection only and so is made again at each opening. With it SQLite does not wait for
        // the disk to confirm its writes.
        exec("PRAGMA synchronous=OFF");
        // IF NOT EXISTS matters because batch.sqlite is opened again by the later parts. WITHOUT
        // ROWID keeps the rows in the primary key's own tree, so a lookup by key needs no second
        // search.
        exec("CREATE TABLE IF NOT EXISTS kv (k TEXT PRIMARY KEY, v BLOB) WITHOUT ROWID");
    }
    ~Sqlite() { sqlite3_close(db); }
    void exec(const char *sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db);
        return s;
    }
};

// The ratio is the first time divided by the second, so a value below 1 means the box was faster:
// 50 ms against 100 ms prints 0.50.
void row(const char *what, double box, double sqlite, const char *note = "")
{
    std::printf("%-40s %10.1f ms %10.1f ms %8.2f  %s\n", what, box, sqlite, box / sqlite, note);
}

// Open: the engine checks every frame and value (building none); SQLite reads every row into
// memory. Then the open followed by building every value. Both against the
// raw cost of reading the file's bytes into a fresh buffer and computing their CRC-32.
int measureOpen(const QString &dirPath)
{
    QDir dir(dirPath);
    // The child process is given only the directory, so the number of records is read from the box
    // itself. The probe is closed before any timing starts.
    BoxStore probe(dir.filePath("batch"));
    const int records = int(probe.openBox("b")->length());
    probe.closeAll();
    const QString boxFile = dir.filePath("batch/b.vesk");
    const qint64 fileSize = QFileInfo(boxFile).size();
    const double raw = median3([&] {
        QElapsedTimer t;
        t.start();
        QFile f(boxFile);
        f.open(QIODevice::ReadOnly);
        // Left uninitialized so that filling the buffer with zeros does not count as reading time.
        QByteArray bytes(f.size(), Qt::Uninitialized);
        f.read(bytes.data(), bytes.size());
        // The volatile variable keeps the compiler from dropping a checksum whose result nobody
        // uses.
        volatile quint32 crc = crc32Of(bytes.constData(), bytes.size());
        (void)crc;
        return ms(t);
    });
    // What the machine itself needs to map the same file and check every frame, as the open does.
    const double mapped = median3([&] {
        QElapsedTimer t;
        t.start();
        // Frames are counted here and live entries in `records`. The two agree because the batch
        // part wrote each key exactly once; a shortfall means the check stopped at a bad frame.
        if (quorix::bench::mappedReadAndCheck(boxFile) != records)
            std::exit(2);
        return ms(t);
    });
    const double boxOpen = median3([&] {
        QElapsedTimer t;
        t.start();
        BoxStore store(dir.filePath("batch"));
        Box *box = store.openBox("b");
        // Taken before the length check and before the store goes out of scope, so closing is not
        // part of the time.
        const double elapsed = ms(t);
        if (box->length() != records)
            std::exit(2);
        return elapsed;
    });
    // The open followed by building every value, as the open did before values were read on demand.
    const double boxOpenDecode = median3([&] {
        QElapsedTimer t;
        t.start();
        BoxStore store(dir.filePath("batch"));
        Box *box = store.openBox("b");
        // Counting the values that are not null proves that each entry could be built, and uses
        // the results so that the work cannot be optimized away.
        qsizetype built = 0;
        for (const auto &[key, entry] : box->entries())
            built += box->valueOf(key, entry).isNull() ? 0 : 1;
        const double elapsed = ms(t);
        if (built != records)
            std::exit(2);
        return elapsed;
    });
    const double sqlOpen = median3([&] {
        QElapsedTimer t;
        t.start();
        Sqlite db(dir.filePath("batch.sqlite"));
        sqlite3_stmt *all = db.prepare("SELECT k, v FROM kv");
        std::vector<std::pair<QByteArray, QByteArray>> rows;
        // Reserved in advance so that moving rows while the vector grows does not count against
        // SQLite.
        rows.reserve(size_t(records));
        while (sqlite3_step(all) == SQLITE_ROW)
            rows.emplace_back(
                QByteArray(static_cast<const char *>(sqlite3_column_blob(all, 0)), sqlite3_column_bytes(all, 0)),
                QByteArray(static_cast<const char *>(sqlite3_column_blob(all, 1)), sqlite3_column_bytes(all, 1)));
        sqlite3_finalize(all);
        return ms(t);
    });
    // Decimal megabytes. A 40 MB file opened in 20 ms gives 40 / (20 / 1000) = 2,000 MB/s.
    const double mb = double(fileSize) / 1e6;
    char note[200];
    std::snprintf(note, sizeof note, "%.1f MB: open %.0f MB/s; raw read + CRC-32 %.1f ms = %.0f MB/s; open/raw %.2f",
                  mb, mb / (boxOpen / 1000), raw, mb / (raw / 1000), boxOpen / raw);
    row("open (every frame checked) vs read all rows", boxOpen, sqlOpen, note);
    std::snprintf(note, sizeof note, "open / mapped read + CRC-32 of every frame (%.1f ms) %.2f (goal <= 1.5)", mapped,
                  boxOpen / mapped);
    // In this row the sqlite column holds the mapped reference time, so the ratio compares the
    // open with the machine and not with SQLite.
    row("open vs mapped read + check (machine)", boxOpen, mapped, note);
    std::snprintf(note, sizeof note, "open + build every value / raw read + CRC-32 %.2f", boxOpenDecode / raw);
    row("open + build every value vs read all rows", boxOpenDecode, sqlOpen, note);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The mode in which this program starts itself as a child. It expects the directory to hold
    // the box and the SQLite file that the batch part wrote.
    if (argc == 3 && QByteArray(argv[1]) == "--open")
        return measureOpen(QString::fromLocal8Bit(argv[2]));
    // Text that is not a number reads as 0 and is raised to 1,000 like any smaller count.
    if (argc > 1)
        g_records = std::max(1000, atoi(argv[1]));
    QTemporaryDir dir;
    std::vector<BoxKey> keys;
    std::vector<BoxValue> values;
    std::vector<QByteArray> blobs;
    for (int i = 0; i < g_records; ++i) {
        keys.push_back(keyOf(i));
        values.push_back(messageLike(i));
        // Keys, values and blobs are made before any clock runs. The blobs serve only the average
        // size printed below; the SQLite puts encode again inside their timing.
        blobs.push_back(encoded(values.back()));
    }
    qint64 total = 0;
    for (const auto &b : blobs)
        total += b.size();
    std::printf("%d records, %.0f bytes per encoded value on average\n\n", g_records, double(total) / g_records);
    std::printf("%-40s %13s %13s %8s\n", "", "box", "sqlite", "box/sql");

    // Puts, one per operation.
    double boxSingle, sqlSingle;
    {
        BoxStore store(dir.filePath("single"));
        Box *box = store.openBox("b");
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < g_records; ++i)
            box->put(keys[size_t(i)], values[size_t(i)]);
        boxSingle = ms(t);
    }
    {
        Sqlite db(dir.filePath("single.sqlite"));
        sqlite3_stmt *ins = db.prepare("INSERT OR REPLACE INTO kv (k, v) VALUES (?, ?)");
        QElapsedTimer t;
        t.start();
        // There is no BEGIN around this loop, so each INSERT is a transaction of its own, the
        // counterpart of one put per operation.
        for (int i = 0; i < g_records; ++i) {
            // Every value is encoded, as a real caller would have to.
            const QByteArray k = keys[size_t(i)].toString().toUtf8();
            const QByteArray v = encoded(values[size_t(i)]);
            // SQLITE_TRANSIENT makes SQLite copy the bytes.
            sqlite3_bind_text(ins, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(ins, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            check(sqlite3_step(ins), db.db, SQLITE_DONE);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(ins);
        }
        sqlSingle = ms(t);
        sqlite3_finalize(ins);
    }
    row("put, 1 per operation", boxSingle, sqlSingle);

    // Puts, 1,000 per operation.
    double boxBatch, sqlBatch;
    {
        BoxStore store(dir.filePath("batch"));
        Box *box = store.openBox("b");
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < g_records; i += kBatch) {
            // Building the batch, with its copies of keys and values, is inside the timing, just
            // as the encoding is on the SQLite side.
            std::vector<std::pair<BoxKey, BoxValue>> batch;
            batch.reserve(kBatch);
            for (int j = i; j < std::min(g_records, i + kBatch); ++j)
                batch.emplace_back(keys[size_t(j)], values[size_t(j)]);
            box->putMany(batch);
        }
        boxBatch = ms(t);
    }
    {
        Sqlite db(dir.filePath("batch.sqlite"));
        sqlite3_stmt *ins = db.prepare("INSERT OR REPLACE INTO kv (k, v) VALUES (?, ?)");
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < g_records; i += kBatch) {
            // One transaction per batch, so SQLite commits once per 1,000 rows as the box gets one
            // putMany.
            db.exec("BEGIN");
            for (int j = i; j < std::min(g_records, i + kBatch); ++j) {
                const QByteArray k = keys[size_t(j)].toString().toUtf8();
                const QByteArray v = encoded(values[size_t(j)]);
                sqlite3_bind_text(ins, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
                sqlite3_bind_blob(ins, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
                check(sqlite3_step(ins), db.db, SQLITE_DONE);
                sqlite3_reset(ins);
            }
            db.exec("COMMIT");
        }
        sqlBatch = ms(t);
        sqlite3_finalize(ins);
    }
    row("put, 1,000 per operation", boxBatch, sqlBatch);
    // The elements are released here because no later part needs them. The keys stay for the point
    // reads and the compaction.
    values.clear();
    blobs.clear();

    // Open, measured in a fresh process as at the program's start: this one's heap is full of
    // the holes the puts above left behind.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), dir.path()});
    // -1 turns off the default limit of 30 seconds, which a large record count could exceed.
    child.waitForFinished(-1);
    // The child's rows are captured and printed from here, so they take their place in the table
    // after the rows already written to stdout.
    std::fputs(child.readAllStandardOutput().constData(), stdout);

    // Point reads.
    double boxReads, sqlReads;
    {
        // The fixed seed gives the same picks in each run with the same record count. They are
        // drawn before the clocks start and used for both sides.
        QRandomGenerator rng(1);
        std::vector<int> picks(kPointReads);
        for (int &p : picks)
            p = int(rng.bounded(g_records));
        BoxStore store(dir.filePath("batch"));
        Box *box = store.openBox("b");
        QElapsedTimer t;
        t.start();
        // The box side adds the ids and the SQLite side subtracts them, so equal answers end at 0.
        // A pick of record 5 adds 1000005 and later takes it away; a row missing in SQLite leaves
        // a remainder and ends the program with 3.
        qint64 sum = 0;
        for (int p : picks)
            sum += box->get(keys[size_t(p)]).member(u"id").toInt();
        boxReads = ms(t);
        Sqlite db(dir.filePath("batch.sqlite"));
        sqlite3_stmt *get = db.prepare("SELECT v FROM kv WHERE k = ?");
        CodecRegistry codecs;
        // Restarted only now, so opening the database and preparing the statement stay out of the
        // time, as opening the box did.
        t.restart();
        for (int p : picks) {
            const QByteArray k = keys[size_t(p)].toString().toUtf8();
            sqlite3_bind_text(get, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(get) == SQLITE_ROW) {
                // Decoded too, so both sides hand back a usable value.
                ValueReader reader(static_cast<const char *>(sqlite3_column_blob(get, 0)), sqlite3_column_bytes(get, 0),
                                   codecs);
                sum -= reader.readValue().member(u"id").toInt();
            }
            // The reset must follow the decoding, because the reader works on SQLite's own buffer,
            // which is valid only until the statement is stepped or reset.
            sqlite3_reset(get);
        }
        sqlReads = ms(t);
        sqlite3_finalize(get);
        if (sum != 0)
            std::exit(3);
    }
    row("10,000 random point reads", boxReads, sqlReads);

    // Compaction of a file with 30 % obsolete frames. The file is written frame by frame so
    // that no automatic compaction runs before the measured one.
    double boxCompact, sqlCompact;
    {
        // This is 30 % of the records: 100,000 records give 30,000 obsolete frames in a file of
        // 130,000.
        const int obsolete = g_records * 3 / 10;
        QDir().mkpath(dir.filePath("compact"));
        QFile f(dir.filePath("compact/b.vesk"));
        f.open(QIODevice::WriteOnly);
        CodecRegistry codecs;
        QByteArray buf;
        // The writer appends to buf through a reference, so emptying buf in the loop is enough to
        // start the next chunk.
        ValueWriter w(buf, codecs);
        for (int i = 0; i < g_records + obsolete; ++i) {
            // With 30,000 obsolete frames, i = 30,000 maps back to record 0 and i = 129,999 to
            // record 99,999, so the later frame replaces the earlier one for the same key.
            const int k = i < obsolete ? i : i - obsolete; // the first 30 % are written twice
            const BoxValue v = messageLike(k);
            w.writeFrame(keys[size_t(k)], &v);
            if (buf.size() > (1 << 20)) {
                f.write(buf);
                buf.resize(0);
            }
        }
        // Writes what is left below the 1 MiB limit; without it the last frames would be missing
        // from the file.
        f.write(buf);
        f.close();
        BoxStore store(dir.filePath("compact"));
        Box *box = store.openBox("b");
        // Makes sure the opening left all the obsolete frames in place, as otherwise compact()
        // would be timed with less to remove.
        if (box->obsoleteFrames() != obsolete)
            std::exit(4);
        QElapsedTimer t;
        t.start();
        box->compact();
        boxCompact = ms(t);

        Sqlite db(dir.filePath("batch.sqlite"));
        db.exec("BEGIN");
        sqlite3_stmt *upd = db.prepare("UPDATE kv SET v = ? WHERE k = ?");
        for (int i = 0; i < obsolete; ++i) {
            const QByteArray k = keys[size_t(i)].toString().toUtf8();
            // The next record's message is stored under this key so that the row's content
            // changes. No later part reads these rows.
            const QByteArray v = encoded(messageLike(i + 1));
            sqlite3_bind_blob(upd, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(upd, 2, k.constData(), int(k.size()), SQLITE_TRANSIENT);
            sqlite3_step(upd);
            sqlite3_reset(upd);
        }
        sqlite3_finalize(upd);
        // VACUUM cannot run inside a transaction, so the updates are committed first; they are
        // also left out of the time.
        db.exec("COMMIT");
        t.restart();
        db.exec("VACUUM");
        sqlCompact = ms(t);
    }
    row("compaction, 30 % obsolete (VACUUM)", boxCompact, sqlCompact);
    return 0;
}
