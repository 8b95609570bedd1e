// Start-up of the real program on prepared profiles: signed in (the user id in the settings box,
// the session token in a private keyring), with 0, 100,000 or 1,000,000 cached messages in 2,000
// conversations. The program runs offscreen with QUORIX_STARTUP_PROBE set and reports the first
// frame that shows the conversation list and when the rest of the cache is open. Measured here:
// process start to that first frame, resident memory then, and how long the rest took and the
// longest the event loop stalled meanwhile. See docs/performance.md.
// Usage: bench_startup [MESSAGES ...]   (default: 0 100000; three runs each, medians)

#include "Await.h"
#include "KeyringFixture.h"

#include "net/BoxSettingsBackend.h"
#include "net/StorageService.h"
#include "platform/KeychainCredentialStore.h"
#include "store/BoxStore.h"
#include "store/local/CacheBoxes.h"
#include "store/records/Records.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace quorix;
using namespace quorix::store;

namespace {

// Messages are dealt round-robin over this many conversations, so 100,000 messages give each one
// exactly 50.
constexpr int kGroups = 2000;

// Wraps the index, so messages 3 and 2003 both land in "grp0003". writeCache uses it for messages
// and for list rows, which keeps their group ids equal.
QString groupOf(int i)
{
    return QStringLiteral("grp%1").arg(i % kGroups, 4, 10, QLatin1Char('0'));
}

// Fills the message box and the conversation list box of a profile. With 0 messages both boxes are
// still opened but get no records. The store is local to this function, so it is gone before
// signIn opens another one on the same directory.
void writeCache(const QString &dir, int messages)
{
    BoxStore store(dir);
    registerRecordCodecs(store.codecs());
    Box *chat = store.openBox(kChatMsgBox);
    std::vector<std::pair<BoxKey, BoxValue>> batch;
    for (int i = 0; i < messages; ++i) {
        // Gives 50 senders with ids 10 to 59, none of them the signed-in user 1. As 2000 is a
        // multiple of 50, a conversation has a single sender: messages 3 and 2003 both come from
        // 13.
        const qint64 sender = 10 + i % 50;
        auto m = std::make_shared<ChatMsgModel>();
        m->msgId = QString::number(1000000000 + i);
        m->groupId = groupOf(i);
        m->sendMsgUserId = sender;
        m->userName = QStringLiteral("用户%1").arg(sender);
        m->userAvatar = QStringLiteral("https://example.invalid/a/%1.png").arg(sender);
        m->messageType = 1;
        m->contentType = 1;
        m->content =
            BoxValue::fromMap({{BoxValue("text"), BoxValue(QStringLiteral("消息正文 message body %1").arg(i))}});
        m->userId = 1;
        // One millisecond apart, so the order by time is the order of i.
        m->timestamp = 1700000000000 + i;
        m->groupType = 1;
        m->memberCounts = 5;
        m->groupName = QStringLiteral("群聊 %1").arg(i % kGroups);
        m->groupAvatar = QStringLiteral("https://example.invalid/g/%1.png").arg(i % kGroups);
        // Padded to eight digits after the prefix: sender 10 gets 13800000010.
        m->mobile = QStringLiteral("138%1").arg(sender, 8, 10, QLatin1Char('0'));
        m->msgKey = m->msgId + QStringLiteral("_1");
        batch.emplace_back(m->msgKey, BoxValue(m));
        // Writing in portions keeps the record objects held here to 2000 at a time. The call after
        // the loop writes the remainder, which is empty when the count is a multiple of 2000.
        if (batch.size() == 2000) {
            chat->putMany(batch);
            batch.clear();
        }
    }
    chat->putMany(batch);
    batch.clear();
    Box *rows = store.openBox(kMsgListBox);
    // The test on messages sits in the loop condition so that the empty profile gets no
    // conversations either.
    for (int g = 0; messages > 0 && g < kGroups; ++g) {
        auto row = std::make_shared<MsgListModel>();
        row->groupId = groupOf(g);
        row->lastMsgContent = QStringLiteral("消息正文");
        row->groupName = QStringLiteral("群聊 %1").arg(g);
        row->groupType = 1;
        row->ownerId = 1;
        row->unReadNum = QString::number(g % 7);
        // Of the 2000 rows, 40 are pinned (0, 50, ... 1950) and 154 are muted (0, 13, ... 1989).
        row->isPinned = g % 50 == 0;
        row->isMuted = g % 13 == 0;
        row->lastMsgTime = 1700000000000 + g;
        row->msgListKey = row->groupId + QStringLiteral("_1");
        batch.emplace_back(row->msgListKey, BoxValue(row));
    }
    rows->putMany(batch);
}

// As the program names the token of a profile given with --data-dir.
QString credentialKeyFor(const QString &dataDir)
{
    // canonicalPath() resolves links and returns an empty string for a path that does not exist,
    // so the directory must be there before this is called. The key ends in the first 16 hex
    // digits, that is 8 bytes, of the digest.
    const QByteArray hash =
        QCryptographicHash::hash(QDir(dataDir).canonicalPath().toUtf8(), QCryptographicHash::Sha256);
    return StorageService::TokenKey + QLatin1Char(':') + QString::fromLatin1(hash.toHex().left(16));
}

// Leaves the profile as after a sign-in by user 1. The private keyring must already be running,
// which is why main starts it first.
void signIn(const QString &dir)
{
    // Declared before storage, whose backend holds a plain pointer to it, so it is destroyed after
    // storage.
    BoxStore boxes(dir);
    boxes.openBox(BoxSettingsBackend::BoxName);
    StorageService storage(std::make_unique<BoxSettingsBackend>(&boxes), std::make_unique<KeychainCredentialStore>(),
                           credentialKeyFor(dir));
    test::await(storage.setItem(StorageService::UserIdKey, QStringLiteral("1")));
    test::await(storage.setItem(StorageService::TokenKey, QStringLiteral("bench-token")));
}

// Listening without a port number lets the system choose a free one.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort(); // closed again when s goes: requests to it are refused at once
}

// One start of the program. A field stays at -1 until the line that carries it has been read;
// runProgram takes a negative firstFrameMs as a failed start.
struct Run
{
    double firstFrameMs = -1;
    qint64 firstFrameRssKb = -1;
    qint64 rows = -1;
    double restMs = -1;
    qint64 stallMs = -1;
    qint64 restRssKb = -1;
};

// Starts the program once and reads its output line by line until it exits or has been silent past
// the time limit. Both server addresses point to a closed port, so no server takes part in the
// measurement.
Run runProgram(const QString &program, const QString &dir, const QProcessEnvironment &env)
{
    const quint16 port = closedPort();
    QProcess p;
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.setArguments({QStringLiteral("--data-dir"), dir, QStringLiteral("--api-base"),
                    QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("--ws-url"),
                    QStringLiteral("ws://127.0.0.1:%1/socket.io").arg(port)});
    Run run;
    QElapsedTimer t;
    // Started before the process, so the cost of creating it is part of the first-frame time.
    t.start();
    p.start();
    // The second condition reads lines still buffered after the program has exited; without it the
    // last report could be lost.
    while (p.state() != QProcess::NotRunning || p.canReadLine()) {
        // Buffered lines are taken first, because waitForReadyRead waits for new data only. The
        // 120 s limit is tested when a wait of 100 ms brings nothing.
        if (!p.canReadLine() && !p.waitForReadyRead(100)) {
            if (t.elapsed() > 120000)
                break;
            continue;
        }
        const QByteArray line = p.readLine().trimmed();
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::fprintf(stderr, "[quorix] %s\n", line.constData());
        // The numbers are picked by position. value() returns an empty array for a missing word,
        // so a shorter line gives 0 instead of reading out of range.
        const QList<QByteArray> f = line.split(' ');
        if (f.value(0) == "first-frame") {
            // Taken on this side when the line arrives, so it counts from the start of the process
            // and not from the program's own clock.
            run.firstFrameMs = t.nsecsElapsed() / 1e6;
            run.rows = f.value(2).toLongLong();
            run.firstFrameRssKb = f.value(4).toLongLong();
        } else if (f.value(0) == "rest-open-after-first-frame-ms") {
            run.restMs = f.value(1).toDouble();
            run.stallMs = f.value(3).toLongLong();
            run.restRssKb = f.value(5).toLongLong();
        }
    }
    // Does nothing after a normal exit; after the time limit it ends the program, so that it does
    // not run on beside the next measurement.
    p.kill();
    p.waitForFinished();
    if (run.firstFrameMs < 0)
        std::fprintf(stderr, "no first frame reported; the program said:\n%s\n", p.readAllStandardError().constData());
    return run;
}

// Adds up bytes before dividing, so small files are not each rounded down to 0. Subdirectories are
// not searched.
qint64 filesKb(const QString &dir)
{
    qint64 total = 0;
    for (const QFileInfo &f : QDir(dir).entryInfoList({QStringLiteral("*.vesk")}, QDir::Files))
        total += f.size();
    return total / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes{0, 100000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.append(atoi(argv[i]));
    }
    // Relative to the benchmark's own executable, so the working directory does not matter.
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/app/quorix"));
    if (!QFileInfo::exists(program)) {
        std::fprintf(stderr, "build the quorix target first (%s)\n", qPrintable(program));
        return 1;
    }
    test::KeyringFixture keyring;
    QString why;
    if (!keyring.start(true, &why)) {
        std::fprintf(stderr, "no private keyring: %s\n", qPrintable(why));
        return 1;
    }
    QProcessEnvironment env = keyring.environment();
    // Offscreen and software rendering let the program draw its frames without a display or
    // graphics hardware.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("QUORIX_STARTUP_PROBE"), QStringLiteral("1"));

    std::printf("%-10s %8s %6s %14s %16s %14s %12s %14s\n", "messages", "files", "rows", "first frame", "RSS then",
                "rest opened", "longest stall", "RSS then");
    for (int messages : sizes) {
        // A new profile for each size, removed at the end of the iteration. The three runs share
        // it, so a later run starts from what the earlier ones left.
        QTemporaryDir dir;
        writeCache(dir.path(), messages);
        signIn(dir.path());
        std::vector<Run> runs;
        for (int i = 0; i < 3; ++i)
            runs.push_back(runProgram(program, dir.path(), env));
        // The median is chosen by first-frame time alone and the other columns come from that same
        // run. Times of 900, 850 and 1200 ms print the 900 ms run, followed by 850 / 900 / 1200.
        std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.firstFrameMs < b.firstFrameMs; });
        const Run &m = runs[1];
        std::printf("%-10d %6lld MB %6lld %11.0f ms %13.0f MB %11.0f ms %9lld ms %11.0f MB   (first frame: %.0f / %.0f "
                    "/ %.0f ms)\n",
                    messages, filesKb(dir.path()) / 1024, m.rows, m.firstFrameMs, m.firstFrameRssKb / 1024.0, m.restMs,
                    m.stallMs, m.restRssKb / 1024.0, runs[0].firstFrameMs, runs[1].firstFrameMs, runs[2].firstFrameMs);
        std::fflush(stdout);
    }
    return 0;
}
