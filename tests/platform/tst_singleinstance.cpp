// One program per profile: a start on a profile another process runs asks that one, over its
// local socket, to bring its window up, and learns whether it did. The asker is this test
// started again as a separate process (it blocks, as the program's start does before its
// event loop).
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;

namespace {

// Asks name in a separate process; its exit code says whether it was answered.
int askFromAnotherProcess(const QString &name)
{
    QProcess asker;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORIX_ASK_INSTANCE", name);
    asker.setProcessEnvironment(env);
    asker.start(QCoreApplication::applicationFilePath(), {});
    if (!asker.waitForStarted())
        return -1;
    // The event loop runs meanwhile, so the listener here can answer.
    if (!QTest::qWaitFor([&] { return asker.state() == QProcess::NotRunning; }, 20000))
        return -2;
    return asker.exitStatus() == QProcess::NormalExit ? asker.exitCode() : -3;
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void oneNamePerProfileFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("p/q"));
        const QString plain = SingleInstance::socketName(dir.filePath("p"));
        QCOMPARE(SingleInstance::socketName(dir.filePath("p/q/..")), plain);
        QCOMPARE(SingleInstance::socketName(dir.filePath("p") + "/"), plain);
        QVERIFY(SingleInstance::socketName(dir.filePath("p/q")) != plain);
    }

    void aSecondStartRaisesTheRunningOne()
    {
        QTemporaryDir dir;
        const QString name = SingleInstance::socketName(dir.path());
        QCOMPARE(askFromAnotherProcess(name), 1); // nobody runs there yet

        SingleInstance running;
        QSignalSpy raised(&running, &SingleInstance::raiseRequested);
        QVERIFY(running.listen(name));
        QCOMPARE(askFromAnotherProcess(name), 0);
        QCOMPARE(raised.size(), 1);

        // A crashed one's socket left behind does not stop the next one from listening.
        SingleInstance next;
        QVERIFY(next.listen(name));
        QSignalSpy raisedNext(&next, &SingleInstance::raiseRequested);
        QCOMPARE(askFromAnotherProcess(name), 0);
        QCOMPARE(raisedNext.size(), 1);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString ask = qEnvironmentVariable("QUORIX_ASK_INSTANCE");
    if (!ask.isEmpty())
        return SingleInstance::tellRunning(ask) ? 0 : 1;
    SingleInstanceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
