// Message search over 1,000,000 cached messages of one user (Chinese and Latin text, 2,000
// conversations): the time to build the search index from the event loop and the longest slice
// of that work (what the window would freeze for), its memory, and the
// latency of a table of queries (median and p95 of repeated runs), over all conversations and
// within one; one query is also answered by a plain walk over every message beside it. See
// docs/performance.md.
//
// Usage: bench_search [MESSAGES] [CACHE_DIR] [OWNER]. With CACHE_DIR the cache is written there once
// and reused by later runs; without it, a temporary one is written.

#include "store/local/LocalStoreManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

using namespace quorix::store;

namespace {

// Resident memory in KiB.
qint64 rssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// CPU time of this process: on a shared machine wall time says more about the neighbours.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Whose messages they are (OWNER, to try a signed-in profile of the app with them).
qint64 kOwner = 1;
constexpr int kGroups = 2000;

// Common characters: words are made of two of them, as most Chinese words are.
const QString kHanzi = QStringLiteral(
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行"
    "学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然"
    "前"
    "外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系"
    "军"
    "很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计"
    "别"
    "她手角期根论运农指几九区强放决西被干做必战先回则任取据处理府研质");
const QStringList kLatin = {QStringLiteral("hello"),   QStringLiteral("world"),   QStringLiteral("meeting"),
                            QStringLiteral("project"), QStringLiteral("Release"), QStringLiteral("ok"),
                            QStringLiteral("thanks"),  QStringLiteral("Build"),   QStringLiteral("server"),
                            QStringLiteral("Test"),    QStringLiteral("lunch"),   QStringLiteral("photo"),
                            QStringLiteral("file"),    QStringLiteral("Quick"),   QStringLiteral("bug")};
const QStringList kPhrases = {QStringLiteral("明天天气怎么样"), QStringLiteral("会议室在三楼"),
                              QStringLiteral("Hello World"), QStringLiteral("project meeting at 3pm"),
                              QStringLiteral("Quorix 搜索功能测试")};

QString randomText(QRandomGenerator &rng)
{
    QString s;
    const int words = 2 + int(rng.bounded(12));
    for (int w = 0; w < words; ++w) {
        const quint32 pick = rng.bounded(100);
        if (pick < 70) {
            s += kHanzi.at(int(rng.bounded(int(kHanzi.size()))));
            s += kHanzi.at(int(rng.bounded(int(kHanzi.size()))));
        } else if (pick < 92) {
            s += QLatin1Char(' ') + kLatin.at(int(rng.bounded(int(kLatin.size())))) + QLatin1Char(' ');
        } else if (pick < 97) {
            s += QString::number(rng.bounded(10000));
        } else if (rng.bounded(20) == 0) {
            s += kPhrases.at(int(rng.bounded(int(kPhrases.size()))));
        } else {
            s += QStringLiteral("，");
        }
    }
    return s;
}

void writeCache(const QString &dir, int count)
{
    BoxStore store(dir);
    registerRecordCodecs(store.codecs());
    Box *chat = store.openBox(kChatMsgBox);
    QRandomGenerator rng(42);
    std::vector<std::pair<BoxKey, BoxValue>> batch;
    for (int i = 0; i < count; ++i) {
        const int group = int(rng.bounded(kGroups));
        auto m = std::make_shared<ChatMsgModel>();
        m->msgId = QString::number(1000000000 + i);
        m->groupId = QStringLiteral("grp%1").arg(group, 4, 10, QLatin1Char('0'));
        m->sendMsgUserId = 10 + i % 50;
        m->userName = QStringLiteral("用户%1").arg(m->sendMsgUserId);
        m->messageType = 1;
        m->contentType = rng.bounded(20) == 0 ? 2 : 1;
        m->content = BoxValue::fromMap({{BoxValue("text"), BoxValue(randomText(rng))}});
        m->userId = kOwner;
        m->timestamp = 1700000000000 + qint64(i) * 1000;
        m->groupType = 1;
        m->memberCounts = 5;
        m->groupName = QStringLiteral("群聊 %1").arg(group);
        m->msgKey = m->msgId + QLatin1Char('_') + QString::number(kOwner);
        batch.emplace_back(m->msgKey, BoxValue(m));
        if (batch.size() == 5000) {
            chat->putMany(batch);
            batch.clear();
        }
    }
    chat->putMany(batch);
    QFile marker(dir + QStringLiteral("/bench_search.count"));
    if (marker.open(QIODevice::WriteOnly))
        marker.write(QByteArray::number(count));
}

struct Timing
{
    double median, p95;
    int hits;
};

Timing timeQuery(LocalStoreManager &store, const QString &query, const QString &group, int runs)
{
    std::vector<double> ms;
    int hits = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        hits = int(store.searchMessages(query, group, 100).size());
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))], hits};
}

// The plain answer: every message read and its text searched.
double scanOnce(LocalStoreManager &store, const QString &query, int *found)
{
    QElapsedTimer t;
    t.start();
    const Box *box = store.boxes().chatMsg;
    *found = 0;
    for (const auto &[key, entry] : box->entries()) {
        auto m = std::dynamic_pointer_cast<const ChatMsgModel>(box->decodeValue(entry).toRecord());
        if (m && m->userId == kOwner && m->contentType == 1
            && m->content.member(u"text").toString().contains(query, Qt::CaseInsensitive))
            ++*found;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    if (argc > 3)
        kOwner = QString::fromLocal8Bit(argv[3]).toLongLong();
    QTemporaryDir temp;
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    QDir().mkpath(dir);
    QFile marker(dir + QStringLiteral("/bench_search.count"));
    const bool reuse = marker.open(QIODevice::ReadOnly) && marker.readAll().toInt() == count;
    marker.close();
    QElapsedTimer t;
    if (!reuse) {
        t.start();
        writeCache(dir, count);
        std::printf("wrote %d messages in %.1f s\n", count, double(t.elapsed()) / 1000);
    } else {
        std::printf("reusing the cache of %d messages in %s\n", count, qPrintable(dir));
    }

    LocalStoreManager store([] { return QString::number(kOwner); });
    t.start();
    double cpu = cpuSeconds();
    store.init(dir);
    std::printf("cache opened in %.2f s (CPU %.2f s)\n", double(t.elapsed()) / 1000, cpuSeconds() - cpu);

    malloc_trim(0);
    const qint64 rssBefore = rssKb();
    // The index is built as the program builds it: in slices from the event loop. The longest
    // time the loop was away (one slice with what else ran in that turn) is what the window
    // would freeze for.
    t.start();
    cpu = cpuSeconds();
    QElapsedTimer sinceSlice;
    sinceSlice.start();
    qint64 longestSliceNs = 0;
    int slices = 0;
    const auto sliceDone = [&] {
        longestSliceNs = std::max(longestSliceNs, sinceSlice.nsecsElapsed());
        ++slices;
        sinceSlice.start();
    };
    QObject::connect(&store, &LocalStoreManager::searchIndexBuilding, &app, sliceDone);
    QObject::connect(&store, &LocalStoreManager::searchReady, &app, &QCoreApplication::quit);
    if (!store.prepareSearch())
        app.exec();
    const double buildS = double(t.elapsed()) / 1000;
    const double buildCpu = cpuSeconds() - cpu;
    malloc_trim(0);
    const qint64 rssAfter = rssKb();
    std::printf(
        "index built from the event loop in %.2f s (CPU %.2f s, %d slices, longest %.1f ms); index memory %.1f MB "
        "(counted), RSS +%.1f MB\n",
        buildS, buildCpu, slices, double(longestSliceNs) / 1e6, double(store.searchIndexBytes()) / 1048576.0,
        double(rssAfter - rssBefore) / 1024.0);

    const QStringList queries = {QStringLiteral("天气"),
                                 QStringLiteral("明天天气怎么样"),
                                 QStringLiteral("的"),
                                 QStringLiteral("会议室"),
                                 QStringLiteral("hello"),
                                 QStringLiteral("HEL"),
                                 QStringLiteral("e"),
                                 QStringLiteral("project meeting"),
                                 QStringLiteral("quorix 搜索"),
                                 QStringLiteral("不存在的词语xyz"),
                                 QStringLiteral("的一是在不了"),
                                 QStringLiteral("orl")};
    constexpr int kRuns = 21;
    std::printf("\n%-22s %10s %10s %6s | %12s %12s %6s\n", "query", "median ms", "p95 ms", "hits", "1 chat med",
                "1 chat p95", "hits");
    double worst = 0;
    for (const QString &q : queries) {
        const Timing all = timeQuery(store, q, QString(), kRuns);
        const Timing one = timeQuery(store, q, QStringLiteral("grp0007"), kRuns);
        worst = std::max({worst, all.p95, one.p95});
        std::printf("%-22s %10.2f %10.2f %6d | %12.2f %12.2f %6d\n",
                    qPrintable(QLatin1Char('"') + q + QLatin1Char('"')), all.median, all.p95, all.hits, one.median,
                    one.p95, one.hits);
    }
    std::printf("\nworst p95: %.2f ms (goal < 200 ms)\n", worst);
    int found = 0;
    const double scanMs = scanOnce(store, QStringLiteral("会议室"), &found);
    const Timing indexed = timeQuery(store, QStringLiteral("会议室"), QString(), kRuns);
    std::printf("\"会议室\" by a walk over every message: %.0f ms (%d found) — indexed median %.2f ms\n", scanMs, found,
                indexed.median);
    return 0;
}
