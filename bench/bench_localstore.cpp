// The cache at the size of years of use: 1,000,000 chat messages in 2,000 conversations over
// 3 owners, 10,000 contacts and 20,000 moments, written through the real codecs. Each operation
// is timed with the indexes and beside it as the plain scan of every record. See
// docs/performance.md. Usage: bench_localstore [MESSAGES]

#include "OpenReference.h"
#include "store/local/CacheScan.h"
#include "store/local/LocalStoreManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <time.h>

using namespace quorix::store;

namespace {

// The parent passes its value to the writing child as an argument, since each process has its own
// copy.
int g_messages = 1000000;
constexpr int kGroups = 2000;
constexpr int kOwners = 3;
constexpr int kContacts = 10000;
constexpr int kMoments = 20000;

// Wraps around, so 2003 gives grp0003 just as 3 does.
QString groupOf(int i)
{
    return QStringLiteral("grp%1").arg(i % kGroups, 4, 10, QLatin1Char('0'));
}
// Takes a group number already below kGroups. It does not wrap as groupOf does: 2003 would give
// owner 3, while grp0003 belongs to owner 1.
qint64 ownerOfGroup(int g)
{
    return 1 + g % kOwners;
}

// The owner follows from the group, and msgKey joins the id and that owner. A caller that sets
// another userId must rebuild msgKey too, or the key would name the wrong owner.
std::shared_ptr<ChatMsgModel> message(qint64 id, int group, qint64 sender)
{
    const qint64 owner = ownerOfGroup(group);
    auto m = std::make_shared<ChatMsgModel>();
    m->msgId = QString::number(id);
    m->groupId = groupOf(group);
    m->sendMsgUserId = sender;
    m->userName = QStringLiteral("用户%1").arg(sender);
    m->userAvatar = QStringLiteral("https://example.invalid/a/%1.png").arg(sender);
    m->messageType = 1;
    m->contentType = 1;
    m->content = BoxValue::fromMap({{BoxValue("text"), BoxValue(QStringLiteral("消息正文 message body %1").arg(id))}});
    m->userId = owner;
    // Grows with the id, so ordering by time and ordering by id agree.
    m->timestamp = 1700000000000 + id;
    m->groupType = 1;
    m->memberCounts = 5;
    m->groupName = QStringLiteral("群聊 %1").arg(group);
    m->groupAvatar = QStringLiteral("https://example.invalid/g/%1.png").arg(group);
    m->mobile = QStringLiteral("138%1").arg(sender, 8, 10, QLatin1Char('0'));
    m->msgKey = m->msgId + QLatin1Char('_') + QString::number(owner);
    return m;
}

// The high-water mark of the process, in kilobytes on Linux. It never falls, so a reading covers
// everything that ran before it, and the order of the stages in main matters.
qint64 peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

constexpr const char *kBoxFiles[] = {"msglistbox",  "chatmsgbox",  "contactsbox",      "callrecordbox",
                                     "msgimgmodel", "momentmodel", "systemnoticemodel"};

qint64 dirSize(const QString &dir)
{
    qint64 total = 0;
    for (const char *name : kBoxFiles)
        total += QFileInfo(dir + "/" + QLatin1String(name) + ".vesk").size();
    return total;
}

// The same rows in SQLite, beside the boxes (not in the directory the cache opens).
QString sqlitePathOf(const QString &dir)
{
    return dir + "-rows.sqlite";
}

void writeCache(const QString &dir)
{
    BoxStore store(dir);
    registerRecordCodecs(store.codecs());
    Box *chat = store.openBox(kChatMsgBox);
    Box *rows = store.openBox(kMsgListBox);
    std::vector<std::pair<BoxKey, BoxValue>> batch;
    // Ids grow with time and all have the same number of digits, as the server's do.
    for (int i = 0; i < g_messages; ++i) {
        auto m = message(1000000000 + i, i % kGroups, 10 + i % 50);
        batch.emplace_back(m->msgKey, BoxValue(m));
        if (batch.size() == 2000) {
            chat->putMany(batch);
            batch.clear();
        }
    }
    chat->putMany(batch);
    batch.clear();
    for (int g = 0; g < kGroups; ++g) {
        auto row = std::make_shared<MsgListModel>();
        row->groupId = groupOf(g);
        row->ownerId = ownerOfGroup(g);
        row->unReadNum = QString::number(g % 7);
        row->isPinned = g % 50 == 0;
        row->isMuted = g % 13 == 0;
        row->lastMsgTime = 1700000000000 + g;
        row->msgListKey = row->groupId + "_" + QString::number(row->ownerId);
        batch.emplace_back(row->msgListKey, BoxValue(row));
    }
    rows->putMany(batch);
    batch.clear();
    Box *contacts = store.openBox(kContactsBox);
    for (int i = 0; i < kContacts; ++i) {
        auto c = std::make_shared<ContactsModel>();
        c->friendId = 100000 + i;
        c->ownerId = 1 + i % kOwners;
        c->mobile = QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
        c->friendName = QStringLiteral("联系人%1").arg(i);
        c->firstLetter = QStringLiteral("L");
        c->id = 500000 + i;
        batch.emplace_back(BoxKey(quint32(c->id)), BoxValue(c));
    }
    contacts->putMany(batch);
    batch.clear();
    Box *moments = store.openBox(kMomentBox);
    for (int i = 0; i < kMoments; ++i) {
        auto m = std::make_shared<MomentModel>();
        m->circleId = 100000 + i;
        m->userId = 100000 + i % 300;
        m->content = QStringLiteral("今天的动态 %1").arg(i);
        m->fileList = {QStringLiteral("https://example.invalid/p/%1.jpg").arg(i)};
        m->createTime = QStringLiteral("2026-12-01 10:00:00");
        m->userName = QStringLiteral("作者");
        m->createTimeStr = QStringLiteral("12-01");
        m->belongId = 1 + i % kOwners;
        m->circleKey = QStringLiteral("%1_%2").arg(m->circleId).arg(m->belongId);
        batch.emplace_back(m->circleKey, BoxValue(m));
    }
    moments->putMany(batch);
    store.closeAll();
    for (const char *name : kBoxFiles) {
        const QString path = dir + "/" + QLatin1String(name) + ".vesk";
        if (QFile::exists(path))
            quorix::bench::copyBoxToSqlite(path, QLatin1String(name), sqlitePathOf(dir));
    }
}

// CPU time of this process: on a machine shared with other work, wall time says more about the
// neighbours than about the code. The benchmark runs on one thread.
double cpuUs()
{
    // Counts the CPU time of all threads of the process, and leaves out time spent waiting, for
    // the disk for example.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// Averages over the calls, which must be more than zero. The index goes to f so that each call can
// ask for something else. Scans get far fewer calls than indexed lookups because one of them
// already walks a whole box.
template<class F>
double perCallUs(int calls, F &&f)
{
    const double start = cpuUs();
    for (int i = 0; i < calls; ++i)
        f(i);
    return (cpuUs() - start) / calls;
}

// The ratio is scan over indexed: 2 us against 5000 us prints 2500.0x.
void row(const char *what, double indexed, double scanned, const char *unit)
{
    std::printf("%-52s %12.2f %12.2f %s   (scan/indexed %.1fx)\n", what, indexed, scanned, unit, scanned / indexed);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--write") {
        // The cache is written by a child process, so that the peak memory measured here is the open's.
        g_messages = atoi(argv[3]);
        writeCache(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    if (argc == 3 && QByteArray(argv[1]) == "--sqlite") {
        // Prints the rows and the median CPU milliseconds of three reads of every row.
        qint64 rows = 0;
        double r[3];
        for (double &ms : r) {
            const double start = cpuUs();
            rows = quorix::bench::sqliteReadAll(QString::fromLocal8Bit(argv[2]), "SELECT k, v FROM kv");
            ms = (cpuUs() - start) / 1000.0;
        }
        std::sort(r, r + 3);
        std::printf("%lld %.3f\n", qlonglong(rows), r[1]);
        return 0;
    }
    if (argc > 1)
        g_messages = std::max(10000, atoi(argv[1]));
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(app.applicationFilePath(), {QStringLiteral("--write"), dir.path(), QString::number(g_messages)});
    if (!writer.waitForFinished(-1) || writer.exitCode() != 0)
        return 1;
    std::printf("wrote %d messages, %d contacts, %d moments in %.1f s; data files %.0f MB\n", g_messages, kContacts,
                kMoments, t.elapsed() / 1000.0, dirSize(dir.path()) / 1e6);
    const qint64 rssBefore = peakRssKb();

    QString user = QStringLiteral("1");
    {
        // What the first screen waits for: the conversation rows' box alone.
        LocalStoreManager rows([&] { return user; });
        const double start = cpuUs();
        rows.init(dir.path(), LocalStoreManager::Lookup::Indexed, LocalStoreManager::Opening::Staged);
        const qsizetype shown = rows.getUserMsgList().size();
        std::printf("staged open, conversation rows only, and the owner's %lld rows read: %.1f ms CPU\n",
                    qlonglong(shown), (cpuUs() - start) / 1000.0);
    }
    {
        // The boxes alone: every frame read and checked, no index; beside it what the machine
        // needs to map the same files and check every frame, and SQLite handing out the same rows.
        // Each the median of three, all on the process's CPU clock.
        auto median3 = [](auto &&f) {
            double r[3] = {f(), f(), f()};
            std::sort(r, r + 3);
            return r[1];
        };
        const double mapped = median3([&] {
            const double start = cpuUs();
            for (const char *name : kBoxFiles)
                if (QFile::exists(dir.path() + "/" + QLatin1String(name) + ".vesk"))
                    quorix::bench::mappedReadAndCheck(dir.path() + "/" + QLatin1String(name) + ".vesk");
            return (cpuUs() - start) / 1000.0;
        });
        const double open = median3([&] {
            LocalStoreManager boxesOnly([&] { return user; });
            const double start = cpuUs();
            boxesOnly.init(dir.path(), LocalStoreManager::Lookup::Scan);
            return (cpuUs() - start) / 1000.0;
        });
        // In a child process, so that the rows it holds do not count in this one's peak memory.
        QProcess reader;
        reader.start(app.applicationFilePath(), {QStringLiteral("--sqlite"), sqlitePathOf(dir.path())});
        reader.waitForFinished(-1);
        const QList<QByteArray> answer = reader.readAllStandardOutput().trimmed().split(' ');
        const qint64 sqlRows = answer.value(0).toLongLong();
        const double sql = answer.value(1).toDouble();
        std::printf("open of every box without the indexes: %.0f ms CPU; mapped read + CRC-32 of every frame %.0f "
                    "ms: open/mapped %.2f (goal <= 1.5); SQLite handing out the same %lld rows %.0f ms: "
                    "open/SQLite %.2f (goal < 1)\n",
                    open, mapped, open / mapped, qlonglong(sqlRows), sql, open / sql);
    }
    LocalStoreManager indexed([&] { return user; });
    t.restart();
    const double openStart = cpuUs();
    indexed.init(dir.path(), LocalStoreManager::Lookup::Indexed);
    const double openCpuS = (cpuUs() - openStart) / 1e6;
    const qint64 openRss = peakRssKb();
    std::printf("open of every box (frames checked, values not built) and index build: %.2f s CPU (%.2f s wall); "
                "peak RSS %.0f MB (before the open %.0f MB) = %.2fx the files, %.0f bytes per message\n",
                openCpuS, t.elapsed() / 1000.0, openRss / 1024.0, rssBefore / 1024.0,
                openRss * 1024.0 / dirSize(dir.path()), (openRss - rssBefore) * 1024.0 / g_messages);
    {
        // Building every message once, as the open did before values were read on demand.
        const double start = cpuUs();
        qsizetype built = 0;
        for (const auto &[key, entry] : indexed.boxes().chatMsg->entries())
            built += indexed.boxes().chatMsg->decodeValue(entry).isRecord() ? 1 : 0;
        std::printf("building every one of the %lld messages from its bytes: %.2f s CPU\n", qlonglong(built),
                    (cpuUs() - start) / 1e6);
    }
    // The scanning store reads the same boxes: it shares the open boxes of the indexed one.
    CacheScan scan(indexed.boxes());

    std::printf("\n%-52s %12s %12s\n", "", "indexed", "scan");
    const QString g = groupOf(3);
    const qint64 owner = ownerOfGroup(3);
    user = QString::number(owner);
    row("getChatMsgList(g, 0), 500 messages in g", perCallUs(2000, [&](int) { indexed.getChatMsgList(g, 0); }),
        perCallUs(3, [&](int) { scan.messagePage(owner, g, 0, 20); }), "us");
    row("getChatMsgList(g, 20)", perCallUs(2000, [&](int) { indexed.getChatMsgList(g, 20); }),
        perCallUs(3, [&](int) { scan.messagePage(owner, g, 400, 20); }), "us");
    row("find a conversation row (owner, group)",
        perCallUs(20000, [&](int i) { indexed.getMessage(groupOf(i % kGroups)); }),
        perCallUs(20, [&](int i) { scan.conversation(owner, groupOf(i % kGroups)); }), "us");

    // A burst of pushed messages: into existing conversations, then into new ones.
    user = QStringLiteral("1");
    const double existing = perCallUs(10000, [&](int i) {
        auto m = message(2000000000 + i, (i * 3) % kGroups, 77);
        m->userId = 1;
        m->msgKey = m->msgId + "_1";
        indexed.updateChatMsg(*m);
    });
    const double fresh = perCallUs(10000, [&](int i) {
        auto m = message(2100000000 + i, 0, 77);
        m->groupId = QStringLiteral("new%1").arg(i);
        m->userId = 1;
        m->msgKey = m->msgId + "_1";
        indexed.updateChatMsg(*m);
    });
    std::printf("%-52s %12.0f /s (%.1f us)\n", "updateChatMsg into existing conversations", 1e6 / existing, existing);
    std::printf("%-52s %12.0f /s (%.1f us)\n", "updateChatMsg into new conversations", 1e6 / fresh, fresh);
    // The same merge answered by scans: what finding the sender and the row costs without indexes.
    const double scanMerge = perCallUs(5, [&](int i) {
        scan.contactByFriendId(1, 77);
        scan.conversation(1, groupOf(i));
    });
    std::printf("%-52s %12.0f /s (%.1f us)\n", "  the two lookups of a merge, as scans", 1e6 / scanMerge, scanMerge);

    auto sortRows = [](QList<Shared<MsgListModel>> rows) {
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            if (a->isPinned != b->isPinned)
                return a->isPinned;
            if (a->isMuted != b->isMuted)
                return !a->isMuted;
            return a->lastMsgTime > b->lastMsgTime;
        });
        return rows;
    };
    std::printf("owner 1 now has %lld conversations\n", qlonglong(indexed.getUserMsgList().size()));
    row("getUserMsgList + sort of the conversation list",
        perCallUs(200, [&](int) { sortRows(indexed.getUserMsgList()); }),
        perCallUs(5,
                  [&](int) {
                      QList<Shared<MsgListModel>> rows;
                      for (const BoxKey &key : scan.conversations(1))
                          rows.append(std::static_pointer_cast<const MsgListModel>(
                              indexed.boxes().msgList->get(key).toRecord()));
                      sortRows(rows);
                  }),
        "us");

    // Deleting a conversation of 5,000 messages.
    {
        auto bigRow = std::make_shared<MsgListModel>();
        bigRow->groupId = QStringLiteral("big");
        bigRow->ownerId = 1;
        bigRow->unReadNum = QStringLiteral("0");
        bigRow->msgListKey = QStringLiteral("big_1");
        indexed.updateMsg(*bigRow);
        std::vector<std::pair<BoxKey, BoxValue>> batch;
        for (int i = 0; i < 5000; ++i) {
            auto m = message(2200000000 + i, 0, 77);
            m->groupId = QStringLiteral("big");
            m->userId = 1;
            m->msgKey = m->msgId + "_1";
            batch.emplace_back(m->msgKey, BoxValue(m));
        }
        indexed.boxes().chatMsg->putMany(batch);
        // CPU time like everything else here (the wall time of one run swings with the load).
        double start = cpuUs();
        const auto scanned = scan.messages(1, QStringLiteral("big"));
        const double scanMs = (cpuUs() - start) / 1e3;
        QElapsedTimer wall;
        wall.start();
        start = cpuUs();
        indexed.deleteMessage(QStringLiteral("big"));
        const double deleteMs = (cpuUs() - start) / 1e3;
        const double deleteWallMs = wall.nsecsElapsed() / 1e6;
        std::printf("%-52s %12.1f ms CPU (%.1f ms wall); finding its %zu messages by scan alone takes %.1f ms "
                    "CPU\n",
                    "deleteMessage(g) of a 5,000-message conversation", deleteMs, deleteWallMs, scanned.size(), scanMs);
    }
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(sqlitePathOf(dir.path()) + QLatin1String(suffix));
    std::printf("\npeak RSS %.0f MB for %.0f MB of data files\n", peakRssKb() / 1024.0, dirSize(dir.path()) / 1e6);
    return 0;
}
