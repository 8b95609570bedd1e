// A box over real files: opening and recovery, writes and their rollback, compaction,
// clearing, locks across processes, listeners and records bound to a box.

#include "store/BoxObject.h"
#include "store/BoxStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>
#include <sys/resource.h>

using namespace quorix::store;

namespace {

// Gives an empty array for a file that cannot be opened as well as for an empty one, so a test
// that needs the file to exist checks that separately.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file: Truncate drops the old tail when the new bytes are fewer. The local
// QFile closes on return, which flushes its buffer, so a box opened next reads all of the bytes.
void writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The smallest record a codec can carry: one text field. The dynamic_cast in equals() gives null
// for another record type, so such a record compares unequal instead of being read as an Item.
struct Item : BoxObject {
    QString name;
    bool equals(const BoxObject &o) const override {
        auto *i = dynamic_cast<const Item *>(&o);
        return i && i->name == name;
    }
};

// Registers Item under type id 1 with its name in field 0. The id has to match the
// GenericRecord(1, ...) in undecodableFrameAbortsOpen, which relies on this decoder being chosen
// for a record that lacks field 0.
RecordCodec itemCodec() {
    return makeRecordCodec<Item>(
        1,
        [](const Item &i) {
            return RecordFields{{0, i.name}};
        },
        [](const FieldTable &f) {
            // Throwing is how a decoder refuses a record. The text matters too:
            // undecodableFrameAbortsOpen looks for "field 0 (name)" in the error that openBox()
            // passes on.
            if (!f[0].isString())
                throw BoxError("field 0 (name) is missing");
            auto i = std::make_shared<Item>();
            i->name = f[0].toString();
            return i;
        });
}

// Puts E live keys and then D more overwrites spread over them, without letting the box
// compact on the way (the check runs after every write, so overwrites go in one batch).
void fill(Box *box, int live) {
    // Writes key0 to key(live-1), each with its own number as the value, in a single batch.
    // clearOfAReopenedBox depends on that pairing: it rebuilds the key from the value it is told
    // about.
    std::vector<std::pair<BoxKey, BoxValue>> entries;
    for (int i = 0; i < live; ++i)
        entries.emplace_back(BoxKey(QStringLiteral("key%1").arg(i)), BoxValue(i));
    box->putMany(entries);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Many tests put a BoxStore in an inner scope: leaving it closes the boxes
// and releases their locks, so that the next store opens from the files alone.
class TestBox : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // File names on disk are in lower case whatever case the box was opened with, so callers pass
    // "chatmsgbox.vesk" for the box "chatMsgBox".
    QString path(const QString &file) const { return m_dir.filePath(file); }

private slots:
    // Qt Test calls init() before each test function and again before each data row, so no run
    // sees files left by another.
    void init() {
        // Destroying the QTemporaryDir removes the old directory with its contents, then a new one
        // is built in the same storage. The order matters, as constructing over a live object
        // would leave the old directory behind.
        m_dir.~QTemporaryDir();
        new (&m_dir) QTemporaryDir();
        QVERIFY(m_dir.isValid());
    }

    // Four puts leave three live keys, because the second put to "10_1" makes the first frame
    // obsolete. The second half opens the file afresh and must reach the same state from the
    // frames alone, including the count of obsolete frames.
    void putGetDeleteAndReopen() {
        {
            // The trailing slash is deliberate: the second store below is given the same directory
            // without it and has to find the same files.
            BoxStore store(m_dir.path() + "/");
            Box *box = store.openBox(QStringLiteral("chatMsgBox"));
            QCOMPARE(box, store.openBox(QStringLiteral("chatmsgbox"))); // one box under both names
            QCOMPARE(box, store.box(QStringLiteral("CHATMSGBOX")));
            box->put(QStringLiteral("10_1"), QStringLiteral("ten"));
            box->put(QStringLiteral("9_1"), QStringLiteral("nine"));
            box->put(7u, BoxValue());
            box->put(QStringLiteral("10_1"), QStringLiteral("TEN"));
            // The write offset is the end of the data, which is also the file size while no append
            // is under way. Comparing it before and after an operation therefore shows whether
            // anything was written.
            const qint64 size = box->writeOffset();
            box->remove(QStringLiteral("absent"));
            QCOMPARE(box->writeOffset(), size); // deleting an absent key writes nothing
            QCOMPARE(QFileInfo(path("chatmsgbox.vesk")).size(), size);
            QVERIFY(QFile::exists(path("chatmsgbox.lock")));
        }
        // Leaving the scope destroyed the store, which closed the box and took its lock file away.
        // Without that the next openBox() would meet a box still held.
        QVERIFY(!QFile::exists(path("chatmsgbox.lock")));

        BoxStore store(m_dir.path());
        Box *box = store.openBox(QStringLiteral("chatMsgBox"));
        // Integer keys sort before text keys, and text compares character by character, so "10_1"
        // comes before "9_1" although 10 is the larger number.
        QCOMPARE(box->keys(), (QList<BoxKey>{7u, QStringLiteral("10_1"), QStringLiteral("9_1")}));
        QCOMPARE(box->values(), (QList<BoxValue>{BoxValue(), BoxValue("TEN"), BoxValue("nine")}));
        QVERIFY(box->contains(7u)); // a null value is a live key
        // Counted while reading the file: of the four frames only the first "10_1" has been
        // superseded.
        QCOMPARE(box->obsoleteFrames(), 1);
        QCOMPARE(box->largestIntKey(), 7);
        box->remove(7u);
        QVERIFY(!box->contains(7u));
        // The removal adds one to the count, from 1 to 2.
        QCOMPARE(box->obsoleteFrames(), 2);
    }

    // A Box pointer may still be called after close(): reads and writes answer with a BoxError.
    // The name is free again, so the same store can open it once more.
    void closedBox() {
        BoxStore store(m_dir.path());
        Box *box = store.openBox(QStringLiteral("b"));
        box->close();
        QVERIFY(!store.isOpen(QStringLiteral("b")));
        QVERIFY_THROWS_EXCEPTION(BoxError, store.box(QStringLiteral("b")));
        try {
            // Caught by hand because the exact message is compared. QFAIL covers the case where
            // nothing is thrown.
            box->put(1u, 1);
            QFAIL("put on a closed box");
        } catch (const BoxError &e) {
            QCOMPARE(e.message(), QStringLiteral("Box has already been closed."));
        }
        QVERIFY_THROWS_EXCEPTION(BoxError, box->get(1u));
        QVERIFY(store.openBox(QStringLiteral("b")) != nullptr); // opens anew
    }

    void damagedTails_data() {
        // Only the sign of a negative cut counts: it makes the test append four bytes instead of
        // removing any. A flipAt row has to name a frame with another one after it, since the
        // expected end is worked out from offsets[flipAt + 1].
        QTest::addColumn<int>("cut");    // bytes removed from the end
        QTest::addColumn<int>("flipAt"); // frame whose byte is flipped, or -1
        QTest::addColumn<int>("keysLeft");
        QTest::newRow("torn last frame") << 3 << -1 << 4;
        QTest::newRow("only a length left") << -2 << -1 << 5;
        // The frames after a bad one come back from the copy the open keeps.
        QTest::newRow("bad checksum in the middle") << 0 << 2 << 4;
        QTest::newRow("bad checksum in the first frame") << 0 << 0 << 4;
    }
    // Writes five frames, harms the closed file in one way and opens it again. The checks cover
    // the number of keys left, the end of the good data, and that an append after recovery
    // survives a further open.
    void damagedTails() {
        QFETCH(int, cut);
        QFETCH(int, flipAt);
        QFETCH(int, keysLeft);
        QList<qint64> offsets;
        {
            BoxStore store(m_dir.path());
            Box *box = store.openBox(QStringLiteral("t"));
            for (int i = 0; i < 5; ++i) {
                // Taken before the put, so offsets[i] is where the frame of key i starts.
                offsets.append(box->writeOffset());
                box->put(BoxKey(quint32(i)), QStringLiteral("value %1").arg(i));
            }
        }
        QByteArray bytes = readAll(path("t.vesk"));
        if (cut > 0)
            bytes.chop(cut);
        // The four bytes are a little-endian length of 0x30, or 48, with nothing behind it: what
        // an append leaves when it stops right after its first field.
        if (cut < 0)
            bytes.append("\x30\x00\x00\x00", 4); // a length whose frame never came
        // Nine bytes in lies past the four-byte length, so the frame keeps its size and only its
        // checksum fails. A flip within the length would test a different case.
        if (flipAt >= 0)
            bytes[offsets[flipAt] + 9] = char(bytes[offsets[flipAt] + 9] ^ 0x20);
        writeAll(path("t.vesk"), bytes);

        BoxStore store(m_dir.path());
        Box *box = store.openBox(QStringLiteral("t"));
        QCOMPARE(box->length(), keysLeft);
        // A torn frame ends the file where it began, at offsets[4], and a lone length costs just
        // its four bytes. After a flip the later frames are written back behind the good part, so
        // the file shrinks by exactly the one bad frame: for flipAt 2 that is offsets[3] -
        // offsets[2].
        const qint64 expectedEnd = cut > 0   ? offsets[4]
                                   : cut < 0 ? bytes.size() - 4
                                             : bytes.size() - (offsets[flipAt + 1] - offsets[flipAt]);
        QCOMPARE(box->writeOffset(), expectedEnd);
        QCOMPARE(QFileInfo(path("t.vesk")).size(), expectedEnd);
        // Writing after recovery appends right after the good part.
        box->put(99u, true);
        // Closing releases the lock before the next store opens the same box.
        box->close();
        BoxStore again(m_dir.path());
        QCOMPARE(again.openBox(QStringLiteral("t"))->get(99u), BoxValue(true));
    }

    // Damage to frames once written whole is cut off as before, but the file as found is kept
    // beside the box first and the box says so; the good frames after the damage come back from
    // it. A torn last append is cut off quietly.
    void damageKeepsTheFileAsFound_data() {
        // Separates damage from an append that never finished. The first three rows must leave a
        // copy and a damage report, the last two neither. The recovered column counts entries
        // taken back from behind the damage: with frame 2 flipped, keys 0 and 1 precede it and
        // keys 3 and 4 come back, giving 2.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("keysLeft");
        QTest::addColumn<bool>("copyKept");
        QTest::addColumn<int>("recovered");
        QTest::newRow("flipped byte in the middle") << "flip 2" << 4 << true << 2;
        QTest::newRow("flipped bit in the first frame") << "flip 0" << 4 << true << 4;
        QTest::newRow("impossible length after the last frame") << "length" << 5 << true << 0;
        QTest::newRow("torn last frame") << "cut" << 4 << false << 0;
        QTest::newRow("zeros where the file grew") << "zeros" << 5 << false << 0;
    }
    void damageKeepsTheFileAsFound() {
        QFETCH(QString, damage);
        QFETCH(int, keysLeft);
        QFETCH(bool, copyKept);
        QFETCH(int, recovered);
        QList<qint64> offsets;
        {
            BoxStore store(m_dir.path());
            Box *box = store.openBox(QStringLiteral("d"));
            for (int i = 0; i < 5; ++i) {
                offsets.append(box->writeOffset());
                box->put(BoxKey(quint32(i)), QStringLiteral("value %1").arg(i));
            }
        }
        QByteArray bytes = readAll(path("d.vesk"));
        // Size before the harm is done. It is the expected end of the good data when the harm is
        // appended and the five frames stay whole.
        const qint64 written = bytes.size();
        int damagedKey = -1;
        if (damage.startsWith(QLatin1String("flip"))) {
            // "flip 2" gives 2: the five characters of "flip " are skipped and the rest is the
            // frame number, which is also the key, since key i was written i-th.
            damagedKey = damage.mid(5).toInt();
            const qint64 at = offsets[damagedKey] + 9;
            bytes[at] = char(bytes[at] ^ 0x01);
        } else if (damage == QLatin1String("length")) {
            // A little-endian length of 3 followed by four more bytes. The bytes it asks for are
            // present, so it cannot pass for an append cut short, unlike the length of 48 in
            // damagedTails.
            bytes.append(QByteArray::fromHex("0300000001020304"));
        } else if (damage == QLatin1String("cut")) {
            bytes.chop(3);
        } else {
            // Zeros behind the last frame are taken as room the file grew by and not as damage, so
            // they are cut off without a copy.
            bytes.append(QByteArray(4096, '\0'));
        }
        writeAll(path("d.vesk"), bytes);

        BoxStore store(m_dir.path());
        Box *box = store.openBox(QStringLiteral("d"));
        QCOMPARE(box->length(), keysLeft);
        const QStringList copies =
            QDir(m_dir.path()).entryList({QStringLiteral("d.vesk.damaged-*")}, QDir::Files);
        QCOMPARE(bool(box->damage()), copyKept);
        QCOMPARE(copies.size(), copyKept ? 1 : 0);
        if (copyKept) {
            QCOMPARE(readAll(path(copies.first())), bytes); // byte for byte as it was found
            QCOMPARE(box->damage()->keptCopy, path(copies.first()));
            // The good part ends where the damaged frame starts, or at the old file size if only
            // the appended bytes are bad.
            QCOMPARE(box->damage()->goodEnd, damagedKey >= 0 ? offsets[damagedKey] : written);
            // Counts everything from the first bad byte to the end of the file as found, including
            // frames that were later recovered. For the "length" row that is the 8 appended bytes.
            QCOMPARE(box->damage()->droppedBytes, bytes.size() - box->damage()->goodEnd);
            QCOMPARE(box->damage()->recoveredEntries, recovered);
            QVERIFY(!box->damage()->reason.isEmpty());
        }
        for (int i = 0; i < 5; ++i) {
            // Exactly one key is missing after a flip or a cut, and none when bytes were only
            // added. The others must hold their old values, whether they were kept in place or
            // taken back.
            if (i == damagedKey || (damage == QLatin1String("cut") && i == 4))
                QVERIFY(!box->contains(BoxKey(quint32(i))));
            else
                QCOMPARE(box->get(BoxKey(quint32(i))), BoxValue(QStringLiteral("value %1").arg(i)));
        }
        QCOMPARE(QFileInfo(path("d.vesk")).size(), box->writeOffset());
        // The file is whole again, the frames taken back included: the next open finds no damage,
        // keeps no second copy and takes nothing back twice.
        box->close();
        BoxStore again(m_dir.path());
        Box *reopened = again.openBox(QStringLiteral("d"));
        QVERIFY(!reopened->damage());
        QCOMPARE(reopened->length(), keysLeft);
        // Zero shows that the recovered entries were written once each, with nothing left behind
        // that they replaced.
        QCOMPARE(reopened->obsoleteFrames(), 0);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("d.vesk.damaged-*")}, QDir::Files).size(),
                 copyKept ? 1 : 0);
    }

    // What the frames after the damage hold comes back only for keys the box does not hold: a
    // key the box kept keeps its value even when a later frame changed or deleted it.
    void recoveryLeavesTheKeysTheBoxHolds() {
        // The frame of "c" is the one harmed. Before it stand a=1 and b=2, which the box keeps.
        // Behind it, a=10 and the removal of "b" are ignored since the box holds those keys, "d"
        // comes back, "e" stays gone because its own removal follows, and "f" comes back with its
        // last value, 7.
        qint64 damaged = 0;
        {
            BoxStore store(m_dir.path());
            Box *box = store.openBox(QStringLiteral("r"));
            box->put(QStringLiteral("a"), 1);
            box->put(QStringLiteral("b"), 2);
            damaged = box->writeOffset();
            box->put(QStringLiteral("c"), 3);
            box->put(QStringLiteral("a"), 10);
            box->put(QStringLiteral("d"), 4);
            box->remove(QStringLiteral("b"));
            box->put(QStringLiteral("e"), 5);
            box->remove(QStringLiteral("e"));
            box->put(QStringLiteral("f"), 6);
            box->put(QStringLiteral("f"), 7);
        }
        QByteArray bytes = readAll(path("r.vesk"));
        // Past the four-byte length again, so the frames behind this one can still be found.
        bytes[damaged + 8] = char(bytes[damaged + 8] ^ 0x40);
        writeAll(path("r.vesk"), bytes);

        BoxStore store(m_dir.path());
        Box *box = store.openBox(QStringLiteral("r"));
        QVERIFY(box->damage());
        // Counts entries, not frames: "d" and "f" make 2, although "f" was written twice and "e"
        // was written and removed.
        QCOMPARE(box->damage()->recoveredEntries, 2);
        QCOMPARE(box->keys(), (QList<BoxKey>{"a", "b", "d", "f"}));
        QCOMPARE(box->get(QStringLiteral("a")), BoxValue(1));
        QCOMPARE(box->get(QStringLiteral("b")), BoxValue(2));
        QCOMPARE(box->get(QStringLiteral("d")), BoxValue(4));
        QCOMPARE(box->get(QStringLiteral("f")), BoxValue(7));
        // Written through like any entry: the box keeps working with them.
        box->put(QStringLiteral("d"), 40);
        box->close();
        BoxStore again(m_dir.path());
        QCOMPARE(again.openBox(QStringLiteral("r"))->get(QStringLiteral("d")), BoxValue(40));
    }

    // The store names the boxes whose open found damage (the program tells the user about them).
    void storeListsItsDamagedBoxes() {
        {
            BoxStore store(m_dir.path());
            Box *box = store.openBox(QStringLiteral("mybox"));
            for (int i = 0; i < 3; ++i)
                box->put(BoxKey(quint32(i)), QStringLiteral("v%1").arg(i));
        }
        QByteArray bytes = readAll(path("mybox.vesk"));
        bytes[6] = char(bytes[6] ^ 0x10); // inside the first frame's key
        writeAll(path("mybox.vesk"), bytes);
        BoxStore store(m_dir.path());
        store.openBox(QStringLiteral("mybox"));
        // A new, undamaged box in the same store, to show that it stays out of the list.
        store.openBox(QStringLiteral("other"));
        QCOMPARE(store.damagedBoxes(), QStringList{QStringLiteral("mybox")});
        // The first frame is lost; the two after it come back from the copy.
        QCOMPARE(store.box(QStringLiteral("mybox"))->length(), 2);
    }

    void undecodableFrameAbortsOpen() {
        // A frame with a good checksum that its codec refuses is not treated like a damaged one.
        // Nothing is cut or skipped: openBox() throws, naming the box, the key and the codec's
        // reason, and leaves the file and the lock as they were before the call.
        BoxStore store(m_dir.path());
        store.registerCodec(itemCodec());
        {
            Box *box = store.openBox(QStringLiteral("items"));
            auto item = std::make_shared<Item>();
            item->name = QStringLiteral("ok");
            box->put(QStringLiteral("a_1"), BoxValue(item));
            // A record without its required field: a good checksum, but the codec refuses it.
            box->put(QStringLiteral("b_1"),
                     BoxValue(std::make_shared<GenericRecord>(1, RecordFields{{3, 1}})));
            // A good frame behind the refused one. Cutting the file at the refusal would lose it,
            // which the byte comparison below would show.
            box->put(QStringLiteral("c_1"), 1);
            box->close();
        }
        const QByteArray before = readAll(path("items.vesk"));
        try {
            store.openBox(QStringLiteral("items"));
            QFAIL("the box opened");
        } catch (const BoxError &e) {
            QVERIFY2(e.message().contains(QLatin1String("\"items\"")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QLatin1String("\"b_1\"")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QLatin1String("field 0 (name)")), qPrintable(e.message()));
        }
        QCOMPARE(readAll(path("items.vesk")), before); // nothing truncated
        // The failed open must give its lock back, or the box could not be tried again.
        QVERIFY(!QFile::exists(path("items.lock")));
        QVERIFY(!store.isOpen(QStringLiteral("items")));
    }

    void failedAppendLeavesFileAndIndex() {
        // An append that fails must leave the box as it was: same values, same obsolete count,
        // same bytes on disk. This is tried first with an injected failure and then with one from
        // the operating system.
        BoxStore store(m_dir.path());
        Box *box = store.openBox(QStringLiteral("f"));
        box->put(QStringLiteral("a"), 1);
        QList<QString> events;
        // Records each event as "key=value", or "key-" when the value after the change is null,
        // which means the key is gone.
        box->addListener([&](const BoxKey &key, const BoxValue *, const BoxValue *after) {
            events.append(key.toString() + (after ? "=" + QString::number(after->toInt()) : "-"));
        });
        const QByteArray fileBefore = readAll(path("f.vesk"));

        box->failNextAppendForTesting(QStringLiteral("No space left on device"));
        QVERIFY_THROWS_EXCEPTION(BoxError,
                                 box->putMany({{QStringLiteral("a"), 2}, {QStringLiteral("b"), 3}}));
        QCOMPARE(box->get(QStringLiteral("a")), BoxValue(1));
        QVERIFY(!box->contains(QStringLiteral("b")));
        QCOMPARE(box->obsoleteFrames(), 0);
        QCOMPARE(readAll(path("f.vesk")), fileBefore);
        // Listeners saw the change and its undoing, newest first.
        QCOMPARE(events, (QList<QString>{"a=2", "b=3", "b-", "a=1"}));

        // A real refusal by the operating system: a file size limit below the next frame.
        struct rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write past
        // the limit fails with an error that the box can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tight = old;
        // Ten bytes of room are fewer than the frame with its 200 characters needs, so part of it
        // can reach the file and has to be taken off again. Only the soft limit is lowered, which
        // lets the process raise it back without special rights.
        tight.rlim_cur = rlim_t(fileBefore.size() + 10);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
        bool threw = false;
        try {
            box->put(QStringLiteral("big"), QString(200, QLatin1Char('x')));
        } catch (const BoxError &) {
            threw = true;
        }
        // The limit holds for the whole process, so it is restored before any check: a failing
        // QVERIFY returns at once and would leave later tests unable to write. For the same reason
        // the exception is caught above and only noted.
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(threw);
        QVERIFY(!box->contains(QStringLiteral("big")));
        QCOMPARE(readAll(path("f.vesk")), fileBefore); // the partial frame was cut off again
        // This append lands right only if the write position was put back along with the file. The
        // reopen then finds "a" and "c" and no trace of "big".
        box->put(QStringLiteral("c"), 4);
        box->close();
        BoxStore again(m_dir.path());
        QCOMPARE(again.openBox(QStringLiteral("f"))->keys(),
                 (QList<BoxKey>{QStringLiteral("a"), QStringLiteral("c")}));
    }

    void compactionThresholds_data() {
        // Both conditions have to hold: more than 60 obsolete frames, and enough of them for the
        // live ones. Ten live keys with 60 obsolete frames stay as they are despite the high
        // ratio. With 61, the limit falls between 61/406 = 0.1502 and 61/407 = 0.1499, that is at
        // 0.15.
        QTest::addColumn<int>("live");
        QTest::addColumn<int>("overwrites");
        QTest::addColumn<bool>("compacts");
        QTest::newRow("60 obsolete, any ratio") << 10 << 60 << false;
        QTest::newRow("61 obsolete, 406 live") << 406 << 61 << true;
        QTest::newRow("61 obsolete, 407 live") << 407 << 61 << false;
    }
    void compactionThresholds() {
        QFETCH(int, live);
        QFETCH(int, overwrites);
        QFETCH(bool, compacts);
        BoxStore store(m_dir.path());
        Box *box = store.openBox(QStringLiteral("c"));
        fill(box, live);
        std::vector<std::pair<BoxKey, BoxValue>> again;
        // The modulo wraps around the live keys, so no new key appears and each write makes one
        // frame obsolete. With 10 live keys and 60 overwrites each key is written six more times.
        for (int i = 0; i < overwrites; ++i)
            again.emplace_back(BoxKey(QStringLiteral("key%1").arg(i % live)), BoxValue(-i));
        box->putMany(again);
        QCOMPARE(box->obsoleteFrames(), compacts ? 0 : overwrites);
        QCOMPARE(box->length(), live);
    }

    void compactionCopiesLiveFramesVerbatim() {
        // Compaction must copy the frames' bytes as they are, in file order, and point the index
        // at their new places. The expected file is therefore built from the old bytes before
        // compact() is called.
        BoxStore store(m_dir.path());
        Box *box = store.openBox(QStringLiteral("c"));
        for (int i = 0; i < 10; ++i)
            box->put(BoxKey(quint32(i)), QStringLiteral("v%1").arg(i));
        // Key 3 now has its live frame behind that of key 9, so file order and key order differ.
        // With key 5 removed and "s" added, ten keys are live again.
        box->put(3u, QStringLiteral("three"));
        box->remove(5u);
        box->put(QStringLiteral("s"), 1.5);
        // Remember every live frame's bytes in the order of their offsets.
        const QByteArray file = readAll(path("c.vesk"));
        std::vector<std::pair<qint64, QByteArray>> frames;
        for (const auto &[key, entry] : box->entries())
            frames.emplace_back(entry.offset, file.mid(entry.offset, entry.length));
        // entries() runs in key order, while the compacted file keeps the order of the old
        // offsets.
        std::sort(frames.begin(), frames.end(), [](auto &a, auto &b) { return a.first < b.first; });
        QByteArray expected;
        for (const auto &[offset, bytes] : frames)
            expected += bytes;

        // Called directly, since the few obsolete frames here are far below the number that starts
        // compaction by itself.
        box->compact();
        QCOMPARE(box->obsoleteFrames(), 0);
        QCOMPARE(readAll(path("c.vesk")), expected);
        QVERIFY(!QFile::exists(path("c.veskc")));
        // The frames now lie end to end, so the new offsets are the running sum of their lengths.
        // Some index entry has to point at each one.
        qint64 offset = 0;
        for (const auto &[old, bytes] : frames) {
            const auto it = std::find_if(box->entries().begin(), box->entries().end(),
                                         [&](const auto &e) { return e.second.offset == offset; });
            QVERIFY(it != box->entries().end());
            offset += bytes.size();
        }
        box->put(3u, QStringLiteral("after"));
        box->close();
        BoxStore reopened(m_dir.path());
        Box *b = reopened.openBox(QStringLiteral("c"));
        QCOMPARE(b->length(), 10);
        QCOMPARE(b->get(3u), BoxValue("after"));
        // The put of key 3 after compaction replaced one frame. A count of 1 shows that the older
        // obsolete frames are really gone from the file.
        QCOMPARE(b->obsoleteFrames(), 1);
    }

    void interruptedCompaction_data() {
        // A compaction that stopped half-way can leave its own file alone or beside the data file.
        // Alone, it is taken as the box; beside a data file it is discarded, and the data file
        // wins.
        QTest::addColumn<bool>("dataFileToo");
        QTest::newRow("only the compaction file") << false;
        QTest::newRow("both files") << true;
    }
    void interruptedCompaction() {
        QFETCH(bool, dataFileToo);
        BoxStore writer(m_dir.path());
        // Both files hold the key "from" with different values, so the value read at the end tells
        // which file was used.
        writer.openBox(QStringLiteral("i"))->put(QStringLiteral("from"), QStringLiteral("compacted"));
        // closeAll() releases the box but leaves the store usable, so the same writer can open it
        // again below.
        writer.closeAll();
        const QByteArray compacted = readAll(path("i.vesk"));
        QVERIFY(QFile::remove(path("i.vesk")));
        if (dataFileToo) {
            writer.openBox(QStringLiteral("i"))->put(QStringLiteral("from"), QStringLiteral("data"));
            writer.closeAll();
        }
        // Put in place only after the writer has closed, so that the open under test is the first
        // to see it.
        writeAll(path("i.veskc"), compacted);
        BoxStore store(m_dir.path());
        Box *box = store.openBox(QStringLiteral("i"));
        QCOMPARE(box->get(QStringLiteral("from")), BoxValue(dataFileToo ? "data" : "compacted"));
        QVERIFY(!QFile::exists(path("i.veskc")));
    }

    void clearAndReopen() {
        BoxStore store(m_dir.path());
        Box *box = store.openBox(QStringLiteral("x"));
        // Five keys from fill() plus the integer key 9 make six; the second put to "key1" adds a
        // frame but no key. clear() and the listener must both count keys, not frames.
        fill(box, 5);
        box->put(QStringLiteral("key1"), 0);
        box->put(9u, 0);
        int removed = 0;
        box->addListener(
            [&](const BoxKey &, const BoxValue *, const BoxValue *after) { removed += after ? 0 : 1; });
        QCOMPARE(box->clear(), 6);
        QCOMPARE(removed, 6);
        QCOMPARE(box->obsoleteFrames(), 0);
        // With no integer key left the answer is -1; 9 would mean it had outlived the clear.
        QCOMPARE(box->largestIntKey(), -1);
        QCOMPARE(QFileInfo(path("x.vesk")).size(), 0);
        box->close();
        BoxStore again(m_dir.path());
        QCOMPARE(again.openBox(QStringLiteral("x"))->length(), 0);
    }

    void clearOfAReopenedBox() {
        // The entries of a reopened box point into the file as mapped: clearing it must leave
        // them readable while listeners are told, and still leave an empty file behind.
        {
            BoxStore writer(m_dir.path());
            fill(writer.openBox(QStringLiteral("m")), 300);
        }
        BoxStore store(m_dir.path());
        Box *box = store.openBox(QStringLiteral("m"));
        QList<int> told;
        const int listener =
            box->addListener([&](const BoxKey &key, const BoxValue *before, const BoxValue *after) {
                // Each event of a clear is a removal: a value before, none after. Reading the old
                // value here is the point of the test, as it must still be readable while the file
                // is being emptied.
                QVERIFY(before && !after);
                QCOMPARE(key, BoxKey(QStringLiteral("key%1").arg(before->toInt())));
                told.append(int(before->toInt()));
            });
        QCOMPARE(box->clear(), 300);
        // The listener accepts removals only. The put of "after" below would fail its check,
        // because a new key has no value before.
        box->removeListener(listener);
        QCOMPARE(told.size(), 300);
        QCOMPARE(QFileInfo(path("m.vesk")).size(), 0);
        QVERIFY(!QFile::exists(path("m.veskc")));
        box->put(QStringLiteral("after"), 1);
        box->close();
        BoxStore again(m_dir.path());
        Box *reopened = again.openBox(QStringLiteral("m"));
        QCOMPARE(reopened->keys(), QList<BoxKey>{BoxKey(QStringLiteral("after"))});
    }

    void lockAcrossProcesses() {
        // A second process cannot open a box this one holds, and says which box.
        BoxStore store(m_dir.path());
        store.openBox(QStringLiteral("msgListBox"));
        QProcess holder;
        holder.start(QStringLiteral(BOX_HOLDER), {m_dir.path(), QStringLiteral("msgListBox")});
        // The helper is expected to exit by itself, with code 1 and the error on its standard
        // output, because this process holds the lock.
        QVERIFY(holder.waitForFinished(30000));
        const QString out = QString::fromUtf8(holder.readAllStandardOutput());
        QCOMPARE(holder.exitCode(), 1);
        QVERIFY2(out.contains(QLatin1String("\"msglistbox\" is already open in another process")),
                 qPrintable(out));
        // Has to come before the second start, or the helper would be refused again.
        store.closeAll();

        // The other way round; then the holder dies without closing and leaves its lock file.
        holder.start(QStringLiteral(BOX_HOLDER), {m_dir.path(), QStringLiteral("msgListBox")});
        // The helper prints "open" only after openBox() has returned and flushes it at once, so
        // the arrival of that line proves it holds the lock. No delay has to be guessed.
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("open"));
        QVERIFY_THROWS_EXCEPTION(BoxError, store.openBox(QStringLiteral("msgListBox")));
        // A killed process runs no destructors, so its lock file stays. That the box opens
        // afterwards shows that the presence of the file alone does not lock it.
        holder.kill();
        QVERIFY(holder.waitForFinished(30000));
        QVERIFY(QFile::exists(path("msglistbox.lock")));
        QVERIFY(store.openBox(QStringLiteral("msgListBox")) != nullptr);
    }

    // Values are read from the frames' bytes when asked for. A record handed out owns its data,
    // so compaction (which moves the frames), a cut torn tail and closing never pull anything
    // from under it; while it is held, reads hand out that same object.
    // The index against a plain ordered map: keys arriving in and out of order, removals, a key
    // written twice in one batch, compaction and a reopen. Texts include code points from
    // U+10000 (surrogate pairs) and from U+E000, which order differently in UTF-8 and UTF-16.
    void indexFollowsAnOrderedMap() {
        const QStringList texts{QStringLiteral("a"),
                                QStringLiteral("ab"),
                                QStringLiteral("b"),
                                QString::fromUtf8("\xe4\xb8\xad"),
                                QString::fromUtf8("\xee\x80\x80"),
                                QString::fromUtf8("\xef\xbf\xbd"),
                                QString::fromUtf8("\xf0\x9f\x98\x80"),
                                QString::fromUtf8("\xf0\x9f\x98\x80x"),
                                QString::fromUtf8("\xf4\x8f\xbf\xbf")};
        // A fixed seed, so a failing step comes up again at the same number.
        QRandomGenerator rng(17);
        // The same number gives the same key, so later steps can hit keys written earlier.
        // Multiples of three become integers scattered by the multiplication: 3 gives 757 and 6
        // gives 514, so rising steps arrive out of order. The others become text: 4 gives U+E000,
        // then "4", then "a".
        auto keyOf = [&](int n) {
            if (n % 3 == 0)
                return BoxKey(quint32(n * 7919 % 1000));
            return BoxKey(texts[n % texts.size()] + QString::number(n % 97) + texts[(n / 7) % texts.size()]);
        };
        // The reference for both content and order; it outlives the first store, so the reopened
        // box can be compared with it too.
        std::map<BoxKey, BoxValue> model;
        // Walks the index and the map side by side, then looks up 40 random keys, present or not.
        // The step only labels a failure: -1 is the check after the loop, -2 the one after the
        // reopen.
        auto check = [&](Box *box, int step) {
            QCOMPARE(box->length(), qsizetype(model.size()));
            auto expected = model.begin();
            for (const auto &[key, entry] : box->entries()) {
                QVERIFY2(expected != model.end(), qPrintable(QString::number(step)));
                QVERIFY2(key == expected->first,
                         qPrintable(QStringLiteral("step %1: %2 where %3 belongs")
                                        .arg(step)
                                        .arg(key.describe(), expected->first.describe())));
                QCOMPARE(box->valueOf(key, entry), expected->second);
                // Looking up a key has to lead to the same entry as walking over it.
                QCOMPARE(box->entries().at(key).offset, entry.offset);
                ++expected;
            }
            QVERIFY(expected == model.end());
            for (int n = 0; n < 40; ++n) {
                const BoxKey key = keyOf(int(rng.bounded(3000)));
                const auto it = model.find(key);
                QCOMPARE(box->contains(key), it != model.end());
                QCOMPARE(box->get(key), it == model.end() ? BoxValue() : it->second);
            }
        };
        {
            BoxStore store(m_dir.path());
            Box *box = store.openBox(QStringLiteral("order"));
            for (int step = 0; step < 3000; ++step) {
                const int op = int(rng.bounded(10));
                // Six steps in ten write one key, half of them with the current step as its number
                // and half with a random one. Three remove a batch and one writes a key twice.
                if (op < 6) {
                    const BoxKey key = keyOf(op < 3 ? step : int(rng.bounded(3000)));
                    box->put(key, BoxValue(qint64(step)));
                    model[key] = BoxValue(qint64(step));
                } else if (op < 9) {
                    QList<BoxKey> gone;
                    // Seven to nine keys, which may be absent or repeated; the map's erase()
                    // ignores those too.
                    for (int n = 0; n < 1 + op; ++n)
                        gone.append(keyOf(int(rng.bounded(3000))));
                    box->removeMany(gone);
                    for (const BoxKey &key : gone)
                        model.erase(key);
                } else {
                    const BoxKey key = keyOf(int(rng.bounded(3000)));
                    box->putMany({{key, BoxValue(QStringLiteral("first"))}, {key, BoxValue(qint64(-step))}});
                    // The later of the two writes in the batch counts.
                    model[key] = BoxValue(qint64(-step));
                }
                if (step % 150 == 0)
                    check(box, step);
                // A different rhythm from the checks, so that later steps work on an index whose
                // offsets have been moved.
                if (step % 700 == 0)
                    box->compact();
            }
            check(box, -1);
        }
        BoxStore store(m_dir.path());
        check(store.openBox(QStringLiteral("order")), -2);
    }

    void recordsReadAfterTheBoxChanged() {
        BoxStore store(m_dir.path());
        store.registerCodec(itemCodec());
        auto itemNamed = [](const QString &name) {
            auto i = std::make_shared<Item>();
            i->name = name;
            return BoxValue(i);
        };
        // Usable only on values that hold an Item, as the result of the cast is used unchecked.
        auto nameOf = [](const BoxValue &v) { return std::dynamic_pointer_cast<Item>(v.toRecord())->name; };
        {
            Box *box = store.openBox(QStringLiteral("lazy"));
            for (int i = 0; i < 100; ++i)
                box->put(BoxKey(quint32(i)), itemNamed(QStringLiteral("v%1").arg(i)));
        }
        Box *box = store.openBox(QStringLiteral("lazy"));
        // Kept until the end of the test, through compaction, close, a cut tail and clear(). Its
        // name has to stay "v5" all the way.
        const auto held = std::dynamic_pointer_cast<Item>(box->get(5u).toRecord());
        QCOMPARE(held->name, QStringLiteral("v5"));
        QCOMPARE(box->get(5u).toRecord().get(), held.get()); // the same object while held
        QCOMPARE(held->box(), box);

        // 80 overwrites of other keys: the box compacts and every frame moves.
        std::vector<std::pair<BoxKey, BoxValue>> batch;
        for (int i = 20; i < 100; ++i)
            batch.emplace_back(BoxKey(quint32(i)), itemNamed(QStringLiteral("w%1").arg(i)));
        box->putMany(batch);
        box->put(200u, itemNamed(QStringLiteral("after")));
        // 80 obsolete frames against 100 live ones are over both limits, so the batch compacted.
        // The put of the new key 200 leaves nothing obsolete.
        QCOMPARE(box->obsoleteFrames(), 0);
        QCOMPARE(held->name, QStringLiteral("v5"));
        QCOMPARE(box->get(5u).toRecord().get(), held.get());
        // Keys 0 to 19 were left out of the batch and keep their "v" names; the rest must read as
        // "w". A stale offset after the move would show up here.
        for (int i = 0; i < 100; ++i)
            QCOMPARE(nameOf(box->get(BoxKey(quint32(i)))),
                     QStringLiteral("%1%2").arg(i < 20 ? "v" : "w").arg(i));
        QCOMPARE(nameOf(box->get(200u)), QStringLiteral("after"));

        // Closing: the held record stays readable, the box answers with its error.
        box->close();
        QCOMPARE(held->name, QStringLiteral("v5"));
        // Closing unbinds the record from its box but leaves its data alone.
        QVERIFY(!held->isInBox());
        try {
            box->get(5u);
            QFAIL("read a closed box");
        } catch (const BoxError &e) {
            QCOMPARE(e.message(), QStringLiteral("Box has already been closed."));
        }

        // A torn tail cut at open: what was read before is whole, what is read after is right.
        QByteArray bytes = readAll(path("lazy.vesk"));
        // The first 11 bytes of the file are the start of a real frame, so at the end they look
        // like an append that was cut short. The open has to drop just those.
        writeAll(path("lazy.vesk"), bytes + bytes.mid(0, 11));
        box = store.openBox(QStringLiteral("lazy"));
        QCOMPARE(box->writeOffset(), bytes.size());
        QCOMPARE(nameOf(box->get(99u)), QStringLiteral("w99"));
        box->put(300u, itemNamed(QStringLiteral("past the cut")));
        QCOMPARE(nameOf(box->get(300u)), QStringLiteral("past the cut"));
        QCOMPARE(held->name, QStringLiteral("v5"));
        box->clear();
        QVERIFY(!box->contains(99u));
        QCOMPARE(held->name, QStringLiteral("v5"));
    }

    // A record belongs to at most one key of one box. put() binds it, save() writes it again under
    // that key, and both closing the box and deleting the record release it.
    void recordsBoundToTheirBox() {
        BoxStore store(m_dir.path());
        store.registerCodec(itemCodec());
        Box *box = store.openBox(QStringLiteral("items"));
        Box *other = store.openBox(QStringLiteral("others"));
        auto item = std::make_shared<Item>();
        item->name = QStringLiteral("first");
        QVERIFY(!item->isInBox());
        box->put(QStringLiteral("k_1"), BoxValue(item));
        QCOMPARE(item->box(), box);
        QCOMPARE(item->key(), BoxKey(QStringLiteral("k_1")));

        item->name = QStringLiteral("changed");
        item->save();
        // The record is still bound to "k_1", so another key is refused, and so is the same key in
        // another box. The refused put must leave no entry behind.
        QVERIFY_THROWS_EXCEPTION(BoxError, box->put(QStringLiteral("k_2"), BoxValue(item)));
        QVERIFY_THROWS_EXCEPTION(BoxError, other->put(QStringLiteral("k_1"), BoxValue(item)));
        QVERIFY(!box->contains(QStringLiteral("k_2")));
        box->close();

        // Read back from the file, so "changed" proves that save() wrote the new name.
        box = store.openBox(QStringLiteral("items"));
        auto loaded = std::dynamic_pointer_cast<Item>(box->get(QStringLiteral("k_1")).toRecord());
        QCOMPARE(loaded->name, QStringLiteral("changed"));
        QCOMPARE(loaded->box(), box);
        loaded->deleteFromBox();
        QVERIFY(!box->contains(QStringLiteral("k_1")));
        QVERIFY(!loaded->isInBox());
        // Without a box and a key there is nowhere to save to, so this is an error and not a
        // silent no-op.
        QVERIFY_THROWS_EXCEPTION(BoxError, loaded->save());
        box->put(QStringLiteral("k_3"), BoxValue(loaded)); // free again once deleted
        QCOMPARE(loaded->key(), BoxKey(QStringLiteral("k_3")));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestBox)
#include "tst_box.moc"
