// The real program in a real window: quorix runs on an X server of its own (Xvfb, 1920 × 1080,
// software rendering) against the devserver with demo data, signed in as its main account, and
// is driven through QUORIX_BENCH_CONTROL (standard input) while this benchmark reads the
// process from /proc: its processor time, its wake-ups (context switches of all its threads)
// and its resident memory. Messages arrive as in use: other users' messages posted through the
// devserver's admin endpoint, pushed over the program's WebSocket.
//
// Usage: bench_window [burst|idle|memory|all] [--seconds N] [--rate R] [--messages N] [--size WxH]
//   burst   messages arriving at R per second (85) into 30 conversations, one of them open:
//           processor time per message with the window shown and, as the reference in the
//           same run, hidden to the tray; frames drawn.
//   idle    wake-ups per second over N seconds (60) shown and active, shown behind another
//           window, hidden.
//   memory  RSS signed in; after 20,000 messages received with a chat open and 50 chat
//           switches; after 30 s hidden; and scrolling a 10,000-message chat with pictures to its
//           top and back.
// See docs/performance.md.

#include "KeyringFixture.h"

#include "net/BoxSettingsBackend.h"
#include "net/StorageService.h"
#include "platform/KeychainCredentialStore.h"
#include "store/BoxStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRasterWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <unistd.h>

#include "Await.h"

using namespace quorix;

namespace {

// Messages go round robin over these conversations, so the default 2550 messages of a burst put 85
// into each of the 30.
constexpr int kConversations = 30;

void say(const char *format, auto... args)
{
    // Flushed line by line, so that progress shows at once when standard output is a pipe or a
    // file, which stdio buffers in blocks.
    std::printf(format, args...);
    std::fflush(stdout);
}

// std::_Exit runs no destructors and flushes no stdio buffers, hence the flush by hand before it.
// Being [[noreturn]], it lets callers such as Program::waitFor() end without a return value.
[[noreturn]] void die(const QString &why)
{
    std::fprintf(stderr, "bench_window: %s\n", qPrintable(why));
    std::fflush(stderr);
    std::_Exit(1);
}

// listen() without a port lets the system pick an unused one. The server closes when the function
// returns, which frees the number for the devserver.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

// Tries one connection and gives it at most 200 ms; prepare() polls with this until the devserver
// accepts.
bool listening(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(200);
}

// An X server of our own: the first display number with no server.
struct XServer
{
    QProcess process;
    int display = -1;

    // Tries the numbers 140 to 399 in turn. Returns with `display` set once the server's socket
    // exists, and ends the benchmark if no number worked.
    void start(const QString &size)
    {
        for (int n = 140; n < 400; ++n) {
            // Either file marks a display number as taken, so the next one is tried.
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            process.start(QStringLiteral("Xvfb"),
                          {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                           size + QStringLiteral("x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            // Up to 100 rounds of 50 ms, so about 5 s for the socket to appear. waitForFinished()
            // is both the pause between two looks and the check that Xvfb is still running: it
            // returns true when the process has ended.
            for (int i = 0; i < 100; ++i) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                    display = n;
                    return;
                }
                if (process.waitForFinished(50))
                    break; // someone took the number meanwhile
            }
        }
        die(QStringLiteral("no X server could be started (is Xvfb installed?)"));
    }
    // main() declares the XServer before its QGuiApplication and the Setup, so this runs last,
    // when the clients of the display are gone.
    ~XServer()
    {
        process.terminate();
        process.waitForFinished(3000);
    }
};

// What /proc says about a process, summed over its threads.
struct Reading
{
    // Counted since the process started, so it takes the difference of two readings to say what a
    // phase cost.
    double cpuMs = 0; // user + system
    // Kept by thread id and not as one sum: with a sum, a thread that ends between two readings
    // would take its whole count away from the difference.
    QHash<qint64, qint64> switches; // per thread: voluntary + involuntary context switches
    qint64 mainSwitches = 0; // of the GUI thread alone
    qint64 rssKb = 0;
};

// Reads the number after the first occurrence of `name`, or gives 0 when the name is not there.
qint64 statusField(const QByteArray &status, const QByteArray &name)
{
    const qsizetype at = status.indexOf(name);
    if (at < 0)
        return 0;
    // Handles both line forms. "VmRSS:\t  5120 kB" is trimmed to "5120 kB…" and cut at the space;
    // a switch count has no unit, so "150\nnonvoluntary…" is cut at the line end instead.
    return status.mid(at + name.size()).trimmed().split(' ').value(0).split('\n').value(0).toLongLong();
}

// Wake-ups between two readings: a thread that ended meanwhile counts until the first reading
// only, one that started counts wholly.
qint64 wakeups(const Reading &a, const Reading &b)
{
    qint64 n = 0;
    // With a = {10: 100, 11: 50} and b = {10: 130, 12: 7} the result is 30 + 7 = 37: thread 11 has
    // ended and adds nothing, thread 12 is new and starts from 0.
    for (auto it = b.switches.cbegin(); it != b.switches.cend(); ++it)
        n += it.value() - a.switches.value(it.key(), 0);
    return n;
}

// What cannot be read stays at 0, so a process that has gone gives an empty reading and not an
// error.
Reading read(qint64 pid)
{
    Reading r;
    // /proc counts processor time in clock ticks; this is how many make a second. At 100 per
    // second, 250 ticks are 2500 ms.
    const long tick = sysconf(_SC_CLK_TCK);
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray s = stat.readAll();
        // The second field is the program's name in parentheses, which may itself hold spaces or
        // parentheses, so the split starts after the last ')' and the space behind it. Index 0 is
        // then the state, the third field of the line, and indexes 11 and 12 are fields 14 and 15,
        // user and system time.
        const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
        r.cpuMs = (f.value(11).toLongLong() + f.value(12).toLongLong()) * 1000.0 / tick;
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        r.rssKb = statusField(status.readAll(), "VmRSS:");
    for (const QString &task :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile ts(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(task));
        // A thread can end between the listing of the directory and this open; it is then left
        // out.
        if (!ts.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = ts.readAll();
        // The first name is also the tail of the second. The lookup still finds the right line,
        // because the kernel writes the voluntary count before the nonvoluntary one and indexOf()
        // takes the first match.
        const qint64 n = statusField(s, "voluntary_ctxt_switches:") + statusField(s, "nonvoluntary_ctxt_switches:");
        r.switches.insert(task.toLongLong(), n);
        // The main thread's id equals the process id, and in a Qt program that is the GUI thread.
        if (task.toLongLong() == pid)
            r.mainSwitches = n;
    }
    return r;
}

// Waits in an event loop and not in a sleep, so the benchmark's own window and network replies are
// served meanwhile.
void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Talks JSON to the devserver over one network manager: post() waits for the answer, postAsync()
// hands the outcome to a callback.
class Http
{
public:
    explicit Http(quint16 port)
        : m_base(QStringLiteral("http://127.0.0.1:%1").arg(port))
    {
    }
    // Empty until prepare() has signed in, so the login requests go out without the header; later
    // post() calls act as the main account.
    QString token;

    // Runs an event loop of its own until the reply has finished. A failed request or an answer
    // that is no JSON object gives an empty object, so callers check the values they need.
    QJsonObject post(const QString &path, const QJsonObject &body)
    {
        QNetworkRequest request(QUrl(m_base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("TOKEN_IM", token.toUtf8());
        QNetworkReply *reply = m_net.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return answer;
    }
    // Fire and forget, for the bursts: the answers are counted, not waited for one by one.
    void postAsync(const QString &path, const QJsonObject &body, std::function<void(bool)> done)
    {
        // No TOKEN_IM header here, unlike in post(): the sender is named in the body's userId.
        QNetworkRequest request(QUrl(m_base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = m_net.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        // Calls `done` once per request. A network failure leaves no JSON to parse, so its code
        // reads as 0 and it is reported as false, like a refusal. The reply must live until its
        // body has been read, and is deleted after that.
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done] {
            const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
            done(answer.value(QStringLiteral("code")).toInt() == 200);
            reply->deleteLater();
        });
    }

private:
    QString m_base;
    QNetworkAccessManager m_net;
};

// The program under test, and its control channel.
class Program
{
public:
    // Its standard input carries the commands and its standard output the answers, one per line.
    QProcess process;

    // Standard output must stay readable here, as it is the control channel, so only standard
    // error is passed on (with BENCH_VERBOSE set) or dropped.
    void start(const QString &binary, const QStringList &args, const QProcessEnvironment &env)
    {
        process.setProcessEnvironment(env);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        else
            process.setStandardErrorFile(QProcess::nullDevice());
        process.start(binary, args);
        if (!process.waitForStarted())
            die(QStringLiteral("quorix did not start"));
    }
    qint64 pid() const { return process.processId(); }
    // Sends a command and waits for the answer that starts with `expect`.
    QByteArray ask(const QByteArray &command, const QByteArray &expect, int timeoutMs = 120'000)
    {
        // Commands end with a line break. Lines that were already waiting are read first and
        // skipped unless they start with `expect`.
        process.write(command + '\n');
        return waitFor(expect, timeoutMs);
    }
    // Drops each line that does not start with `expect` and returns the first that does, whole, so
    // callers can split values out of it. It does not return on a timeout or when the program has
    // ended: both go to die().
    QByteArray waitFor(const QByteArray &expect, int timeoutMs = 120'000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            // Buffered lines are taken first, since waitForReadyRead() reports new data only. Its
            // 100 ms limit lets the loop notice the deadline and the end of the program.
            if (!process.canReadLine() && !process.waitForReadyRead(100)) {
                if (process.state() == QProcess::NotRunning)
                    die(QStringLiteral("quorix ended"));
                continue;
            }
            const QByteArray line = process.readLine().trimmed();
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                std::fprintf(stderr, "[quorix] %s\n", line.constData());
            if (line.startsWith(expect))
                return line;
        }
        die(QStringLiteral("no answer \"%1\" from quorix").arg(QString::fromUtf8(expect)));
    }
    // Asks the program to quit by itself and gives it 5 s before killing it; waiting after the
    // kill reaps the process.
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.write("quit\n");
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished();
            }
        }
    }
};

// The entry's name is the token key, a colon and the first 16 hex digits (8 bytes) of the SHA-256
// of the directory's canonical path. canonicalPath() is empty for a directory that does not exist,
// so the directory must be made first, as signIn() does.
QString credentialKeyFor(const QString &dataDir)
{
    const QByteArray hash =
        QCryptographicHash::hash(QDir(dataDir).canonicalPath().toUtf8(), QCryptographicHash::Sha256);
    return StorageService::TokenKey + QLatin1Char(':') + QString::fromLatin1(hash.toHex().left(16));
}

// Writes a signed-in profile before the program starts: user id, token and window geometry. The
// box store is local, so it is closed again when this returns and the program opens the directory
// afterwards.
void signIn(const QString &dir, qint64 userId, const QString &token, const QString &size)
{
    QDir().mkpath(dir);
    store::BoxStore boxes(dir);
    boxes.openBox(BoxSettingsBackend::BoxName);
    StorageService storage(std::make_unique<BoxSettingsBackend>(&boxes), std::make_unique<KeychainCredentialStore>(),
                           credentialKeyFor(dir));
    test::await(storage.setItem(StorageService::UserIdKey, QString::number(userId)));
    test::await(storage.setItem(StorageService::TokenKey, token));
    // The window fills the screen, as a user who reads chats all day keeps it.
    const QStringList wh = size.split(QLatin1Char('x'));
    // For "1920x1080" this stores "0,0,1920,1080". `size` must hold an 'x', or wh[1] would be out
    // of range.
    test::await(storage.setItem(QStringLiteral("windowGeometry"), QStringLiteral("0,0,%1,%2").arg(wh[0], wh[1])));
}

// A window of the benchmark's own, to take the focus from the program's.
class OtherWindow : public QRasterWindow
{
};

// What the three measurements share. The destructor's body runs before those of the members, so
// the devserver stops first and ~Program then ends the program. Members go in reverse order of
// declaration: `keyring` and `dir` stand before `program` so that its keyring and files outlast
// it.
struct Setup
{
    int display = -1, width = 0, height = 0;
    test::KeyringFixture keyring;
    QTemporaryDir dir;
    QProcess devserver;
    quint16 port = 0;
    std::unique_ptr<Http> http;
    qint64 me = 0, sender = 0;
    QString picture; // a 480 × 320 picture on the devserver
    QStringList groups; // the conversations messages arrive in
    Program program;
    OtherWindow other;

    ~Setup()
    {
        devserver.terminate();
        devserver.waitForFinished(5000);
    }
};

// Each step needs the ones before it: the keyring holds the token that signIn() stores, the
// devserver must answer before the logins, the logins give the token that makes the groups, and
// the profile must be written before the program starts.
void prepare(Setup &s, const QString &size)
{
    QString why;
    if (!s.keyring.start(true, &why))
        die(QStringLiteral("no private keyring: ") + why);
    const QString bin = QCoreApplication::applicationDirPath();
    s.port = freePort();
    s.devserver.setStandardOutputFile(s.dir.filePath(QStringLiteral("devserver.log")));
    s.devserver.setStandardErrorFile(s.dir.filePath(QStringLiteral("devserver.log")));
    s.devserver.start(bin + QStringLiteral("/../devserver/quorix-devserver"),
                      {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(s.port),
                       QStringLiteral("--ws-listen"), QStringLiteral("127.0.0.1:%1").arg(s.port + 1),
                       QStringLiteral("--seed"), QStringLiteral("demo"), QStringLiteral("--data"),
                       s.dir.filePath(QStringLiteral("server"))});
    // Up to 100 tries with 100 ms between them, so the devserver has at least 10 s to come up.
    for (int i = 0; i < 100 && !listening(s.port); ++i)
        QThread::msleep(100);
    if (!listening(s.port))
        die(QStringLiteral("the devserver did not come up"));
    s.http = std::make_unique<Http>(s.port);

    // Returns token and user id; after a failed login the token is empty, which is checked below
    // for both accounts.
    auto login = [&](const char *mobile) {
        const QJsonObject r =
            s.http->post(QStringLiteral("/corvale/sys/login"), {{"mobile", mobile}, {"password", "quorix123"}});
        const QJsonObject data = r.value(QStringLiteral("data")).toObject();
        return std::pair{
            data.value(QStringLiteral("token")).toString(),
            qint64(data.value(QStringLiteral("userInfo")).toObject().value(QStringLiteral("id")).toDouble())};
    };
    const auto [senderToken, senderId] = login("13800000002");
    const auto [token, me] = login("13800000001");
    if (token.isEmpty() || senderToken.isEmpty())
        die(QStringLiteral("the demo accounts could not sign in"));
    s.me = me;
    s.sender = senderId;
    // From here on requests are made as the main account, so the groups below are its own and the
    // second user is the invited member.
    s.http->token = token;
    // A demo group's avatar is one of the seeded photos.
    const QJsonObject list =
        s.http->post(QStringLiteral("/corvale/imChatGroup/getMyChatGroupList"), {{"pageNumber", 1}, {"pageSize", 500}});
    // A std::function, because the lambda has to call itself. It walks the whole answer whatever
    // its nesting, and the last group with a picture wins.
    std::function<void(const QJsonValue &)> findPicture = [&](const QJsonValue &v) {
        if (v.isArray())
            for (const QJsonValue &e : v.toArray())
                findPicture(e);
        if (!v.isObject())
            return;
        const QJsonObject o = v.toObject();
        // A group's picture (a one-to-one chat shows the other person's avatar).
        if (o.value(QStringLiteral("groupType")).toInt() == 1
            && !o.value(QStringLiteral("groupAvatar")).toString().isEmpty())
            s.picture = o.value(QStringLiteral("groupAvatar")).toString();
        for (auto it = o.begin(); it != o.end(); ++it)
            findPicture(it.value());
    };
    findPicture(list);
    if (s.picture.isEmpty())
        die(QStringLiteral("no seeded picture found"));
    // Conversations of our own, with the second demo user in them to send.
    for (int g = 0; g < kConversations; ++g) {
        // The sender has to be a member and the signed-in account the other one, so that what the
        // sender posts is pushed to the program.
        const QJsonObject r = s.http->post(
            QStringLiteral("/corvale/imChatGroup/launchChatGroup"),
            {{"chatGroupName", QStringLiteral("压测群 %1").arg(g)}, {"chatGroupMembers", QJsonArray{senderId}}});
        const QString id = r.value(QStringLiteral("data")).toObject().value(QStringLiteral("groupId")).toString();
        if (id.isEmpty())
            die(QStringLiteral("a group could not be made: ") + QString::fromUtf8(QJsonDocument(r).toJson()));
        s.groups.append(id);
    }
    const QString profile = s.dir.filePath(QStringLiteral("profile"));
    signIn(profile, me, token, size);

    // Starts from the keyring's environment, so the program reaches the private keyring that
    // signIn() wrote the token to.
    QProcessEnvironment env = s.keyring.environment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(s.display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("QUORIX_BENCH_CONTROL"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorix.*.debug=false;quorix.*.info=false"));
    // The WebSocket port is the HTTP port plus one, as in the devserver's --ws-listen above; the
    // two must change together.
    s.program.start(bin + QStringLiteral("/../src/app/quorix"),
                    {QStringLiteral("--data-dir"), profile, QStringLiteral("--api-base"),
                     QStringLiteral("http://127.0.0.1:%1").arg(s.port), QStringLiteral("--ws-url"),
                     QStringLiteral("ws://127.0.0.1:%1/socket.io").arg(s.port + 1)},
                    env);
    // Blocks until the program answers on its control channel, so later commands meet a running
    // program.
    s.program.ask("ready", "ready");
    waitMs(3000); // the start's own work (group information, avatars) settles
}

// Posts `count` messages from the second demo user at `rate` per second (0: as fast as the
// server takes them, a few in flight), round robin over the groups; waits until the program
// took them all. Picture messages every `pictureEvery`th when set.
void send(Setup &s, const QStringList &groups, int count, double rate, int pictureEvery = 0)
{
    // The program's count runs on across calls, so it is read before the first post and the wait
    // at the end is for `before + count`.
    const qint64 before = s.program.ask("received", "received").split(' ').value(1).toLongLong();
    int posted = 0, answered = 0, refused = 0;
    // Each its own address, as each message's picture is its own file.
    const QString picture = s.picture + (s.picture.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'));
    auto postOne = [&] {
        // With 30 groups, message 31 goes to group 1. With pictureEvery = 5, messages 0, 5, 10 and
        // so on are pictures, 2,000 of 10,000.
        const int i = posted++;
        QJsonObject body{{"userId", s.sender}, {"chatGroupId", groups.at(i % groups.size())}};
        if (pictureEvery > 0 && i % pictureEvery == 0) {
            body.insert(QStringLiteral("contentType"), 2);
            body.insert(QStringLiteral("content"), QJsonObject{{"fullPath", picture + QStringLiteral("n=%1").arg(i)}});
        } else {
            body.insert(QStringLiteral("contentType"), 1);
            body.insert(
                QStringLiteral("content"),
                QJsonObject{
                    {"text", QStringLiteral("第 %1 条消息：明天上午十点在三楼会议室开会，别忘了带资料").arg(i)}});
        }
        // Captures locals by reference. That holds because the loop below ends only after `count`
        // answers, so no callback is left when this function returns.
        s.http->postAsync(QStringLiteral("/corvale/admin/message"), body, [&](bool ok) {
            ++answered;
            refused += ok ? 0 : 1;
        });
    };
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    pace.setInterval(rate > 0 ? 5 : 1);
    // With a rate, what is due follows from the time gone by and not from the number of ticks, so
    // a late tick catches up: at 85 per second, 100 ms make 8.5 due and 9 are posted. Without one,
    // the posts are topped up to 8 unanswered.
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (rate > 0) {
            while (posted < count && posted < t.elapsed() * rate / 1000.0)
                postOne();
        } else {
            while (posted < count && posted - answered < 8)
                postOne();
        }
        if (posted >= count && answered >= count)
            loop.quit();
    });
    pace.start();
    loop.exec();
    if (refused > 0)
        die(QStringLiteral("the devserver refused %1 messages").arg(refused));
    // The devserver's answer says only that it took the message; this waits until the program has
    // received them all, so its work falls within the caller's measurement.
    s.program.ask("wait-received " + QByteArray::number(before + count), "received");
}

// With BENCH_SHOTS=DIR, a screenshot of the X screen at some moments, to see what was measured.
void shot(Setup &s, const char *name)
{
    const QString dir = qEnvironmentVariable("BENCH_SHOTS");
    if (dir.isEmpty())
        return;
    // execute() waits until the picture is taken, so the program cannot be moved on to its next
    // state before that.
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-display"), QStringLiteral(":%1").arg(s.display), QStringLiteral("-window"),
                       QStringLiteral("root"), QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"))});
}

void burstInto(Setup &s, double rate, int messages, const QStringList &groups);

// Opens the first conversation and measures twice: with all messages going into that open chat,
// then spread over all conversations.
void burst(Setup &s, double rate, int messages)
{
    s.program.ask("open " + s.groups.first().toUtf8(), "opened");
    waitMs(1000);
    shot(s, "burst-open");
    for (const bool spread : {false, true})
        burstInto(s, rate, messages, spread ? s.groups : QStringList{s.groups.first()});
}

void burstInto(Setup &s, double rate, int messages, const QStringList &groups)
{
    say("burst: %d messages at %.0f/s into %s (window %dx%d, software rendering)\n", messages, rate,
        groups.size() == 1 ? "the open chat"
                           : qPrintable(QStringLiteral("%1 conversations, one of them open").arg(groups.size())),
        s.width, s.height);
    // Set in the shown round and used in the hidden one, so shown must come first. The divisor
    // there is kept at 0.01 ms or more, so a hidden cost near zero cannot blow up the ratio.
    double shownPerMessage = 0;
    for (const bool shown : {true, false}) {
        if (!shown)
            s.program.ask("hide", "hidden");
        waitMs(500);
        // The program's frame count runs on, so only the difference counts. It is asked for before
        // the first reading and after the second, which keeps the cost of answering out of the
        // processor time.
        const QList<QByteArray> counts0 = s.program.ask("frames", "frames").split(' ');
        const qint64 frames0 = counts0.value(1).toLongLong();
        const Reading a = read(s.program.pid());
        QElapsedTimer t;
        t.start();
        send(s, groups, messages, rate);
        if (shown)
            shot(s, "burst-end");
        waitMs(200); // the last batch drawn
        const Reading b = read(s.program.pid());
        const QList<QByteArray> counts = s.program.ask("frames", "frames").split(' ');
        const qint64 frames = counts.value(1).toLongLong() - frames0;
        // For example, 5100 ms of processor time over 2550 messages are 2.00 ms each.
        const double perMessage = (b.cpuMs - a.cpuMs) / messages;
        if (shown)
            shownPerMessage = perMessage;
        say("  %-6s %.2f ms processor time per message (%.0f ms in %.1f s), %lld frames, %.0f wake-ups/s\n",
            shown ? "shown" : "hidden", perMessage, b.cpuMs - a.cpuMs, t.elapsed() / 1000.0, frames,
            wakeups(a, b) / (t.elapsed() / 1000.0));
        if (!shown)
            say("  shown / hidden: %.1f×\n", shownPerMessage / std::max(perMessage, 0.01));
    }
    // Leaves the window shown, as the next pass and the other measurements expect to find it.
    s.program.ask("show", "shown");
    waitMs(500);
}

// Puts the program into three states in turn and counts context switches over the same time in
// each.
void idle(Setup &s, int seconds)
{
    say("idle: wake-ups over %d s (context switches of every thread; the GUI thread's alone), after a search typed "
        "into the conversation list's field, which keeps the focus\n",
        seconds);
    // The answer is "at X Y", the point to click on the screen.
    const QList<QByteArray> at = s.program.ask("where conversationSearchField", "at").split(' ');
    // xdotool inherits the DISPLAY that main() set, so the click and the typing land on the
    // benchmark's own X server.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::fromLatin1(at.value(1)), QString::fromLatin1(at.value(2)),
                       QStringLiteral("click"), QStringLiteral("1")});
    waitMs(300);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("zzz")});

    struct Phase
    {
        const char *name;
        std::function<void()> enter;
    };
    // Each `enter` sets up both windows, its own and the program's where needed, and the order
    // counts: the second phase relies on the program still being shown from the first.
    const Phase phases[] = {
        {"shown, active",
         [&] {
             s.other.hide();
             s.program.ask("show", "shown");
         }},
        {"shown, inactive",
         [&] {
             s.other.resize(200, 200);
             s.other.show();
             s.other.requestActivate();
         }},
        {"hidden",
         [&] {
             s.other.hide();
             s.program.ask("hide", "hidden");
         }},
    };
    for (const Phase &p : phases) {
        p.enter();
        // Lets the work of changing state settle, so that it is not counted as idle wake-ups.
        waitMs(2000);
        const Reading a = read(s.program.pid());
        waitMs(seconds * 1000);
        const Reading b = read(s.program.pid());
        // 1200 context switches over 60 s print as 20.00 wake-ups per second.
        say("  %-16s %6.2f wake-ups/s (GUI thread %5.2f/s), processor %.1f ms/s\n", p.name,
            wakeups(a, b) / double(seconds), (b.mainSwitches - a.mainSwitches) / double(seconds),
            (b.cpuMs - a.cpuMs) / seconds);
    }
    s.program.ask("show", "shown");
}

// The steps build on each other: the first reading is the base for the received, switched and
// hidden figures, while the long chat is compared with its own start.
void memory(Setup &s)
{
    waitMs(2000);
    const qint64 signedIn = read(s.program.pid()).rssKb;
    say("memory: RSS signed in %.1f MB\n", signedIn / 1024.0);
    s.program.ask("open " + s.groups.first().toUtf8(), "opened");
    QElapsedTimer t;
    t.start();
    // Rate 0 sends as fast as the devserver answers; 20,000 over 30 conversations are 666 or 667
    // each.
    send(s, s.groups, 20'000, 0);
    say("  20,000 messages received into %d conversations, one open (%.0f s): RSS %.1f MB (+%.1f)\n",
        int(s.groups.size()), t.elapsed() / 1000.0, read(s.program.pid()).rssKb / 1024.0,
        (read(s.program.pid()).rssKb - signedIn) / 1024.0);
    // Goes through all 30 conversations once and the first 20 again, each opened before the next
    // is asked for.
    for (int i = 0; i < 50; ++i)
        s.program.ask("open " + s.groups.at(i % s.groups.size()).toUtf8(), "opened");
    waitMs(2000);
    const qint64 afterSwitches = read(s.program.pid()).rssKb;
    say("  and 50 chat switches: RSS %.1f MB (+%.1f above signed in; goal ≤ 15)\n", afterSwitches / 1024.0,
        (afterSwitches - signedIn) / 1024.0);
    s.program.ask("hide", "hidden");
    waitMs(30'000);
    const qint64 hidden = read(s.program.pid()).rssKb;
    say("  hidden 30 s: RSS %.1f MB (+%.1f above signed in; goal ≤ 5)\n", hidden / 1024.0,
        (hidden - signedIn) / 1024.0);
    s.program.ask("show", "shown");

    // A long chat with pictures: 10,000 messages, every fifth a picture.
    const QStringList longChat{s.groups.last()};
    // These come on top of the messages the conversation already holds. Every picture has an
    // address of its own, so the 2,000 pictures cannot share one cached file.
    send(s, longChat, 10'000, 0, 5);
    s.program.ask("open " + longChat.first().toUtf8(), "opened");
    waitMs(2000);
    const qint64 start = read(s.program.pid()).rssKb;
    t.restart();
    // Scrolling through the whole chat may take long, so the wait is 10 minutes and not the usual
    // 2. The answer's second word is the number of rows held.
    const QByteArray top = s.program.ask("scroll-top", "top", 600'000);
    const qint64 atTop = read(s.program.pid()).rssKb;
    const QByteArray bottom = s.program.ask("scroll-bottom", "bottom", 600'000);
    waitMs(2000);
    const qint64 back = read(s.program.pid()).rssKb;
    // The growth is taken from the higher of the two later readings: from 200 MB at the start, 215
    // at the top and 210 at the bottom give +15.
    say("  10,000-message chat with pictures: RSS %.1f MB at the start, %.1f at the top (%s rows held), %.1f back at "
        "the bottom (%s rows): +%.1f above the start (goal ≤ 20; %.0f s of scrolling)\n",
        start / 1024.0, atTop / 1024.0, top.split(' ').value(1).constData(), back / 1024.0,
        bottom.split(' ').value(1).constData(), (std::max(atTop, back) - start) / 1024.0, t.elapsed() / 1000.0);
}

} // namespace

// Sets up the X server, the devserver and the program once, then runs the chosen measurements in
// the fixed order burst, idle, memory.
int main(int argc, char **argv)
{
    QString mode = QStringLiteral("all");
    // 2550 messages at 85 per second make a burst of 30 s.
    int seconds = 60, messages = 2550;
    double rate = 85;
    QString size = QStringLiteral("1920x1080");
    // An option consumes the argument after it; whatever is not an option with a value is taken as
    // the mode.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--seconds") && i + 1 < argc)
            seconds = atoi(argv[++i]);
        else if (a == QLatin1String("--rate") && i + 1 < argc)
            rate = atof(argv[++i]);
        else if (a == QLatin1String("--messages") && i + 1 < argc)
            messages = atoi(argv[++i]);
        else if (a == QLatin1String("--size") && i + 1 < argc)
            size = QString::fromLocal8Bit(argv[++i]);
        else
            mode = a;
    }
    XServer x;
    x.start(size);
    // Must be set before the QGuiApplication is made, which connects to the display in its
    // constructor. Child processes inherit it too.
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(x.display));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    auto setup = std::make_unique<Setup>();
    Setup &s = *setup;
    s.display = x.display;
    s.width = size.section(QLatin1Char('x'), 0, 0).toInt();
    s.height = size.section(QLatin1Char('x'), 1, 1).toInt();
    prepare(s, size);
    // The one-minute load is printed here and again at the end, so a reader can tell whether other
    // work on the machine disturbed the figures.
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        say("machine: %d processors, load %.1f\n", QThread::idealThreadCount(), load[0]);
    if (mode == QLatin1String("burst") || mode == QLatin1String("all"))
        burst(s, rate, messages);
    if (mode == QLatin1String("idle") || mode == QLatin1String("all"))
        idle(s, seconds);
    if (mode == QLatin1String("memory") || mode == QLatin1String("all"))
        memory(s);
    if (getloadavg(load, 3) > 0)
        say("machine load at the end %.1f\n", load[0]);
    // Stops the devserver and the program while the application object and the X server still
    // exist.
    setup.reset();
    return 0;
}
