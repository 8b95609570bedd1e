// quorix-box as a user runs it: a separate process on real files.

#include "RandomValues.h"

#include "store/BoxStore.h"
#include "store/ValueCodec.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix::store;

namespace {

// exitCode tells outcomes apart that a plain exit code would mix up: the tool's own code after a
// normal exit, -2 after a crash. Both negative values fail checks for a definite code as well as
// the check in badInput that the code is above 0, so a crash cannot pass for a reported error.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Feeds input to the tool's standard input, then closes that channel, because a command reading to
// the end of its input would otherwise wait for more until the timeout. Output is collected after
// the process has finished, so out and err hold everything it printed.
Run runTool(const QStringList &args, const QByteArray &input = {}) {
    QProcess p;
    p.start(QStringLiteral(QUORIX_BOX), args);
    p.waitForStarted(30000);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Gives an empty array when the file cannot be opened, so a caller cannot tell a missing file from
// an empty one by the result alone.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Frame bytes of every live key, read through the engine's index.
std::map<BoxKey, QByteArray> liveFrames(const QString &dir, const QString &name) {
    // The store lives only inside this function, so the box is closed again before the caller
    // starts the tool on it. The generic fallback is on because the random box was written with
    // that setting.
    BoxStore store(dir);
    store.codecs().setGenericFallback(true);
    Box *box = store.openBox(name);
    const QByteArray file = readAll(box->dataPath());
    std::map<BoxKey, QByteArray> frames;
    // The index gives each entry's offset and length within the whole file, so the bytes are cut
    // out undecoded. Frames replaced by a later put are not in the index and drop out, which lets
    // a box with history be compared with a copy that has none. The pieces are copies and outlive
    // the store.
    for (const auto &[key, entry] : box->entries())
        frames.emplace(key, file.mid(entry.offset, entry.length));
    return frames;
}

} // namespace

// One temporary directory serves the whole class, so each test uses box names of its own; a
// data-driven test that reuses a name has to clean up or rewrite the file between rows.
class TestBoxTool : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &f) const { return m_dir.filePath(f); }

private slots:
    // Round trip in four steps: write a box with overwrites and deletions, dump it, load the dump
    // into a new box, then compare the two boxes frame by frame and dump by dump. Equal frames
    // mean that the text form lost no type or value detail.
    void dumpThenLoadGivesTheSameFrames() {
        {
            // The inner scope matters: the store has to be gone before the tool opens the same
            // file, since a box held by another process is refused, as badInput shows.
            BoxStore store(m_dir.path());
            store.codecs().setGenericFallback(true);
            Box *box = store.openBox(QStringLiteral("random"));
            // A fixed seed makes each run write the same keys and values, so a failure can be
            // repeated.
            testing::RandomValues random(7);
            std::vector<BoxKey> keys;
            for (int i = 0; i < 1500; ++i) {
                const BoxKey key =
                    (i % 4 == 3 && !keys.empty()) ? keys[size_t(i * 7) % keys.size()] : random.key();
                keys.push_back(key);
                // Every eleventh step removes instead of storing. Step 43 is the first that both
                // reuses an earlier key (43 % 4 is 3) and removes it (43 % 11 is 10), so the file
                // also gets deletions of keys that were written before.
                if (i % 11 == 10)
                    box->remove(key);
                else
                    box->put(key, random.value());
            }
        }
        const Run dump = runTool({QStringLiteral("dump"), path("random.vesk")});
        QCOMPARE(dump.exitCode, 0);
        QVERIFY(dump.err.isEmpty());
        // Neither the closed store nor the finished dump may leave a lock file behind, or the next
        // open could find the box taken.
        QVERIFY(!QFile::exists(path("random.lock")));

        // The target does not exist yet, so load has to create the box from the lines on its
        // standard input.
        const Run load = runTool({QStringLiteral("load"), path("copy.vesk")}, dump.out);
        QCOMPARE(load.exitCode, 0);
        const auto original = liveFrames(m_dir.path(), QStringLiteral("random"));
        const auto copy = liveFrames(m_dir.path(), QStringLiteral("copy"));
        // With equal sizes, finding each original key in the copy is enough: the copy then has no
        // room for an extra key.
        QCOMPARE(copy.size(), original.size());
        for (const auto &[key, frame] : original)
            QVERIFY2(copy.count(key) && copy.at(key) == frame, qPrintable(key.describe()));
        // Comparing whole dumps also checks the order of the lines. It has to follow the keys and
        // not the position in the file, because the two files were written in different orders.
        QCOMPARE(runTool({QStringLiteral("dump"), path("copy.vesk")}).out, dump.out);
    }

    // Integers a box keeps exactly load as they are, up to the bounds (2^53 and beyond, the
    // doubles that are whole numbers); a dump shows them unchanged.
    void edgeIntegersLoadExactly() {
        // The dump is compared with this input byte for byte, so the lines are already in the form
        // the tool prints: ascending keys and no spaces. The first two values are plus and minus
        // 2^53. The third, 2^63 - 1, has no exact double and rounds to 2^63, yet the expected dump
        // shows it as 9223372036854775807. The list holds 2^62 and -2^63, both exact as doubles.
        const QByteArray lines =
            "{\"key\":1,\"value\":9007199254740992}\n"
            "{\"key\":2,\"value\":-9007199254740992}\n"
            "{\"key\":3,\"value\":9223372036854775807}\n"
            "{\"key\":4,\"value\":{\"$ints\":[4611686018427387904,-9223372036854775808]}}\n";
        QCOMPARE(runTool({QStringLiteral("load"), path("edges.vesk")}, lines).exitCode, 0);
        QCOMPARE(runTool({QStringLiteral("dump"), path("edges.vesk")}).out, lines);
    }

    // Fixes the text format itself. The keys are stored as 10_1, 9_1, 3 but expected as 3, 10_1,
    // 9_1: integer keys come before strings, and strings compare as text, so "10_1" precedes
    // "9_1".
    void dumpFormat() {
        {
            BoxStore store(m_dir.path());
            Box *box = store.openBox(QStringLiteral("fmt"));
            // A map keeps its insertion order, so b stays ahead of a in the dump. The whole number
            // prints bare, while 2.5 is wrapped in a $double tag.
            box->put(QStringLiteral("10_1"),
                     BoxValue::fromMap({{BoxValue("b"), BoxValue(1)}, {BoxValue("a"), BoxValue(2.5)}}));
            // This map cannot become a plain JSON object: it has the number 3 as a key, and its
            // other key begins with the dollar sign that marks the dump's tags. It is therefore
            // expected as a $map list of pairs. The bytes of "hi" appear in base64 as aGk=.
            box->put(QStringLiteral("9_1"), BoxValue::fromMap({{BoxValue("$x"), BoxValue()},
                                                               {BoxValue(3), BoxValue::fromBytes("hi")}}));
            box->put(3u, BoxValue::fromDateTime({1700000000000, true, true}));
        }
        const Run dump = runTool({QStringLiteral("dump"), path("fmt.vesk")});
        QCOMPARE(dump.exitCode, 0);
        QCOMPARE(QString::fromUtf8(dump.out),
                 QStringLiteral(
                     "{\"key\":3,\"value\":{\"$datetime\":1700000000000,\"utc\":true}}\n"
                     "{\"key\":\"10_1\",\"value\":{\"b\":1,\"a\":{\"$double\":2.5}}}\n"
                     "{\"key\":\"9_1\",\"value\":{\"$map\":[[\"$x\",null],[3,{\"$bytes\":\"aGk=\"}]]}}\n"));
    }

    // Covers two kinds of damage that the tool reports differently. A torn tail still lets dump
    // succeed with a warning and makes verify exit with 1; a frame with a good checksum and an
    // unreadable value makes verify exit with 2.
    void damagedFiles() {
        {
            BoxStore store(m_dir.path());
            Box *box = store.openBox(QStringLiteral("torn"));
            box->put(1u, 1);
            box->put(2u, 2);
        }
        QByteArray bytes = readAll(path("torn.vesk"));
        // The file ends right after the second whole frame here, so this size is the offset at
        // which the tool has to report the tail appended next.
        const qint64 goodEnd = bytes.size();
        bytes.append(QByteArray::fromHex("1600000000"));
        QFile f(path("torn.vesk"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();

        // The tail is a warning on standard error and not a failure: the two whole frames still
        // come out, one line each.
        const Run dump = runTool({QStringLiteral("dump"), path("torn.vesk")});
        QCOMPARE(dump.exitCode, 0);
        QCOMPARE(dump.out.count('\n'), 2);
        QVERIFY2(dump.err.contains("offset " + QByteArray::number(goodEnd)), dump.err.constData());
        const Run verify = runTool({QStringLiteral("verify"), path("torn.vesk")});
        QCOMPARE(verify.exitCode, 1);
        QVERIFY(verify.out.contains("frames: 2\nlive keys: 2\nobsolete frames: 0\n"));
        QVERIFY(verify.out.contains("torn or corrupt tail at byte offset: " + QByteArray::number(goodEnd)));
        QCOMPARE(readAll(path("torn.vesk")), bytes); // read-only commands never truncate

        // A good checksum around an undecodable value: exit 2 with the key and the reason.
        QByteArray bad = QByteArray::fromHex("00000000"
                                             "0103"
                                             "6b5f31"
                                             "14"); // key "k_1", code 20
        // The length field counts the whole frame, itself and the four checksum bytes included: 4
        // + 2 + 3 + 1 bytes so far plus 4 gives 14. It has to be set before the checksum is
        // computed, because the checksum covers it.
        bad[0] = char(bad.size() + 4);
        QByteArray framed = bad;
        // The checksum runs over the 10 bytes before it and is stored in little-endian order, so
        // it is converted before its raw bytes are appended.
        const quint32 crc = qToLittleEndian(crc32Of(bad.constData(), bad.size()));
        framed.append(reinterpret_cast<const char *>(&crc), 4);
        QFile g(path("undecodable.vesk"));
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(framed);
        g.close();
        const Run undecodable = runTool({QStringLiteral("verify"), path("undecodable.vesk")});
        QCOMPARE(undecodable.exitCode, 2);
        QVERIFY2(undecodable.err.contains("\"k_1\"") && undecodable.err.contains("unknown typeId: 20"),
                 undecodable.err.constData());
    }

    // After the program has cut a damaged box back, salvage finds the good frames beyond each
    // damaged part in the copy it kept, and load puts them back: nothing written whole is lost.
    void salvageAfterDamage_data() {
        // The frame numbers in a row must ascend, since the test takes the first one as the start
        // of the damage. They must not be neighbours either, because each is expected to be
        // reported as a separate damaged part.
        QTest::addColumn<QList<int>>("flipped"); // frames whose bytes are damaged
        QTest::newRow("one damaged frame in the middle") << QList<int>{3};
        QTest::newRow("the first frame") << QList<int>{0};
        QTest::newRow("two damaged parts") << QList<int>{2, 5};
    }
    void salvageAfterDamage() {
        QFETCH(QList<int>, flipped);
        QTemporaryDir dir; // one per row
        const auto path = [&dir](const QString &f) { return dir.filePath(f); };
        // offsets[i] is where frame i starts, noted just before the frame is written. The file
        // size is added last as offsets[10], so offsets[i + 1] - offsets[i] is the length of any
        // of the ten frames.
        QList<qint64> offsets;
        {
            BoxStore store(dir.path());
            Box *box = store.openBox(QStringLiteral("s"));
            for (int i = 0; i < 8; ++i) {
                offsets.append(box->writeOffset());
                box->put(QStringLiteral("k%1").arg(i), QStringLiteral("value %1").arg(i));
            }
            offsets.append(box->writeOffset());
            box->put(QStringLiteral("k1"), QStringLiteral("value 1 again")); // frame 8
            offsets.append(box->writeOffset());
            box->remove(QStringLiteral("k7")); // frame 9
        }
        QByteArray bytes = readAll(path("s.vesk"));
        offsets.append(bytes.size());
        // Byte 10 lies beyond the length field and the key, which take 4 + 2 + 2 = 8 bytes for a
        // key such as k3. The frame's length stays readable and only its checksum fails. Flipping
        // one bit with XOR always changes the byte.
        for (int frame : flipped)
            bytes[offsets[frame] + 10] = char(bytes[offsets[frame] + 10] ^ 0x40);
        QFile f(path("s.vesk"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();

        // The program's open keeps the frames before the first damage and the file as found, and
        // takes back the entries after the damage whose keys it does not hold (k7 was deleted).
        QSet<QString> held;
        for (int i = 0; i < flipped.first(); ++i)
            held.insert(QStringLiteral("k%1").arg(i));
        QSet<QString> takenBack;
        // For the row with frame 3 damaged, held is k0 to k2 and this gives k4, k5 and k6. With
        // frames 2 and 5 damaged it gives k3, k4 and k6.
        for (int i = flipped.first() + 1; i < 7; ++i)
            if (!flipped.contains(i))
                takenBack.insert(QStringLiteral("k%1").arg(i));
        // The second k1 frame counts only when the first one was not kept. With the first frame
        // damaged, k1 is already in the set, and adding it again changes nothing.
        if (!flipped.contains(8) && !held.contains(QStringLiteral("k1")))
            takenBack.insert(QStringLiteral("k1"));
        QString kept;
        {
            BoxStore store(dir.path());
            Box *box = store.openBox(QStringLiteral("s"));
            QVERIFY(box->damage());
            // The path is copied out of the box because the store ends with this block, while the
            // salvage runs below still need the file.
            kept = box->damage()->keptCopy;
            QCOMPARE(box->damage()->recoveredEntries, takenBack.size());
            QCOMPARE(box->length(), held.size() + takenBack.size());
            for (const QString &key : takenBack)
                QVERIFY(box->contains(key));
        }

        const Run list = runTool({QStringLiteral("salvage"), QStringLiteral("--list"), kept});
        QCOMPARE(list.exitCode, 0);
        QByteArray expectedList;
        // The list shows frames in file order from the first damage on, including the later k1 and
        // the deletion of k7. With frame 3 damaged that is frames 4 to 9, six lines.
        for (int i = flipped.first() + 1; i < 10; ++i) {
            if (flipped.contains(i))
                continue;
            const BoxKey key = i == 8   ? QStringLiteral("k1")
                               : i == 9 ? QStringLiteral("k7")
                                        : QStringLiteral("k%1").arg(i);
            expectedList += QStringLiteral("{\"offset\":%1,\"length\":%2,\"key\":\"%3\",\"deletion\":%4}\n")
                                .arg(offsets[i])
                                .arg(offsets[i + 1] - offsets[i])
                                .arg(key.toString(), i == 9 ? "true" : "false")
                                .toUtf8();
        }
        QCOMPARE(list.out, expectedList);
        QCOMPARE(list.err.count("damaged bytes"), flipped.size());
        // A damaged part runs from the start of the broken frame to the start of the next good
        // one, so both bounds come from offsets.
        QVERIFY2(list.err.contains("damaged bytes " + QByteArray::number(offsets[flipped.first()]) + " to " +
                                   QByteArray::number(offsets[flipped.first() + 1])),
                 list.err.constData());

        const Run salvage = runTool({QStringLiteral("salvage"), kept});
        QCOMPARE(salvage.exitCode, 0);
        QCOMPARE(readAll(kept), bytes); // read only
        // The box was already cut back and refilled when it was opened above, so load writes on
        // top of live entries and must not bring older values back.
        const Run load = runTool({QStringLiteral("load"), path("s.vesk")}, salvage.out);
        QCOMPARE(load.exitCode, 0);

        // Everything but the damaged frames themselves is back, with the later frame of a key winning.
        BoxStore store(dir.path());
        Box *box = store.openBox(QStringLiteral("s"));
        QVERIFY(!box->damage());
        for (int i = 0; i < 8; ++i) {
            const BoxKey key = QStringLiteral("k%1").arg(i);
            // k1 was written twice, so damage to its first frame loses nothing as long as frame 8
            // is intact.
            const bool lost = flipped.contains(i) && !(i == 1 && !flipped.contains(8));
            // k7 has to stay away: salvage passes its deletion on as well, so load does not revive
            // it from frame 7.
            if (i == 7) {
                QVERIFY(!box->contains(key) || flipped.contains(9));
                continue;
            }
            QCOMPARE(box->contains(key), !lost);
            // With frame 3 damaged, the open kept k1 from before the damage, so "value 1 again"
            // can only have come from the salvaged lines.
            if (!lost)
                QCOMPARE(box->get(key), BoxValue(i == 1 ? QStringLiteral("value 1 again")
                                                        : QStringLiteral("value %1").arg(i)));
        }
    }

    void verifyRecords_data() {
        // -1 means that no field is dropped or mistyped. The other numbers are positions in the
        // list built by the test, where position and field number agree.
        QTest::addColumn<int>("dropField");
        QTest::addColumn<int>("mistypeField");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("fits") << -1 << -1 << 0 << QByteArray();
        QTest::newRow("required field missing")
            << 3 << -1 << 2 << QByteArray("field 3 (userName) is missing");
        QTest::newRow("field of the wrong type")
            << -1 << 2 << 2 << QByteArray("field 2 (sendMsgUserId) is not an integer");
        QTest::newRow("content may be null") << 7 << -1 << 0 << QByteArray();
    }
    void verifyRecords() {
        QFETCH(int, dropField);
        QFETCH(int, mistypeField);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        // A chat message as the cache writes it, then damaged the way an older or faulty writer could.
        RecordFields fields;
        for (int i = 0; i < 18; ++i) {
            // Field 16 is a boolean, field 7 is null, the fields named here are text and the rest
            // are integers. Field 7 is null even in the row that fits, and another row drops it
            // altogether; both have to pass.
            const bool text = i <= 1 || i == 3 || i == 4 || i == 13 || i == 14 || i == 15 || i == 17;
            fields.emplace_back(quint8(i), i == 16  ? BoxValue(false)
                                           : i == 7 ? BoxValue()
                                           : text   ? BoxValue("x")
                                                    : BoxValue(1));
        }
        // Erasing shifts the later fields down by one, so a row may drop a field or mistype one,
        // but not both.
        if (dropField >= 0)
            fields.erase(fields.begin() + dropField);
        if (mistypeField >= 0)
            fields[size_t(mistypeField)].second = BoxValue("not a number");
        {
            BoxStore store(m_dir.path());
            store.codecs().setGenericFallback(true);
            store.openBox(QStringLiteral("chatMsgBox"))
                ->put(QStringLiteral("77_1"), BoxValue(std::make_shared<GenericRecord>(2, fields)));
        }
        // The box is opened as chatMsgBox, but its file name is in lower case.
        const QString file = path(QStringLiteral("chatmsgbox.vesk"));
        QCOMPARE(runTool({QStringLiteral("verify"), file}).exitCode,
                 0); // the plain check knows no record types
        const Run run = runTool({QStringLiteral("verify"), QStringLiteral("--records"), file});
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode) {
            QVERIFY2(run.err.contains("\"77_1\"") && run.err.contains(message), run.err.constData());
        }
        // The directory is shared by the rows, so the box is removed to keep one row's record out
        // of the next.
        QFile::remove(file);
    }

    // File arguments are given as bare names and become full paths in the test. Rows that load
    // name new.vesk, which must still be missing afterwards.
    void badInput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("missing file")
            << QStringList{"dump", "missing.vesk"} << QByteArray() << QByteArray("no such file");
        QTest::newRow("directory") << QStringList{"verify", "."} << QByteArray()
                                   << QByteArray("not a regular file");
        QTest::newRow("garbage") << QStringList{"dump", "garbage.vesk"} << QByteArray()
                                 << QByteArray("not a box file");
        QTest::newRow("locked, read") << QStringList{"dump", "held.vesk"} << QByteArray()
                                      << QByteArray("already open in another process");
        QTest::newRow("locked, compact") << QStringList{"compact", "held.vesk"} << QByteArray()
                                         << QByteArray("already open in another process");
        QTest::newRow("malformed json") << QStringList{"load", "new.vesk"}
                                        << QByteArray("{\"key\": 1, \"value\": }\n") << QByteArray("line 1");
        QTest::newRow("bad key") << QStringList{"load", "new.vesk"}
                                 << QByteArray("{\"key\":1}\n{\"key\": -1, \"value\": 1}\n")
                                 << QByteArray("line 1");
        // The box keeps integers as doubles: one that would read back as another number.
        QTest::newRow("integer beyond 2^53")
            << QStringList{"load", "new.vesk"}
            << QByteArray("{\"key\":1,\"value\":1}\n{\"key\":2,\"value\":{\"n\":66666666666666666}}\n")
            << QByteArray("line 2: integer 66666666666666666 cannot be kept exactly");
        // 9007199254740993 is 2^53 + 1, halfway between two doubles, and would read back as
        // 9007199254740992. The check therefore has to reach into lists as well as plain values.
        QTest::newRow("list integer beyond 2^53")
            << QStringList{"load", "new.vesk"}
            << QByteArray("{\"key\":1,\"value\":{\"$ints\":[9007199254740993]}}\n")
            << QByteArray("line 1: integer 9007199254740993");
        QTest::newRow("unknown tag") << QStringList{"load", "new.vesk"}
                                     << QByteArray("{\"key\":1,\"value\":{\"$nope\":1}}\n")
                                     << QByteArray("unknown tag");
        QTest::newRow("unknown command")
            << QStringList{"frobnicate", "x.vesk"} << QByteArray() << QByteArray("unknown command");
        QTest::newRow("no file") << QStringList{"dump"} << QByteArray() << QByteArray("takes one FILE");
    }
    void badInput() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, message);
        QFile garbage(path("garbage.vesk"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray("\xde\xad\xbe\xef this is not a box at all"));
        garbage.close();
        // The store stays open until the function returns, so held.vesk is locked by this process
        // while the tool runs.
        BoxStore store(m_dir.path());
        store.openBox(QStringLiteral("held"))->put(1u, 1);

        // Only file names and the directory are resolved; the command word has to reach the tool
        // as it stands.
        for (QString &a : args)
            if (a.endsWith(QLatin1String(".vesk")) || a == QLatin1String("."))
                a = path(a);
        const Run run = runTool(args, input);
        QVERIFY(run.exitCode > 0);
        // One line break means one message: no usage text and no second error after the first.
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.err.contains(message), run.err.constData());
        QVERIFY(!QFile::exists(path("new.vesk")));
        QVERIFY(QFile::exists(path("held.lock"))); // the holder's lock is untouched
    }
};

QTEST_GUILESS_MAIN(TestBoxTool)
#include "tst_boxtool.moc"
