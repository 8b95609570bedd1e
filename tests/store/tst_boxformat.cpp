// The byte format: exact frames, key order, every value code, record codecs.

#include "RandomValues.h"

#include "store/BoxStore.h"
#include "store/FrameScanner.h"
#include "store/ValueCodec.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorix::store;

namespace {

// A null value pointer asks the writer for a deletion frame, which holds the key but no value
// bytes.
QByteArray frameOf(const BoxKey &key, const BoxValue *value, const CodecRegistry &codecs) {
    QByteArray buf;
    ValueWriter(buf, codecs).writeFrame(key, value);
    return buf;
}

// Decodes exactly one value. Reader errors pass through to the caller, and unread bytes also raise
// BoxError, so a reader that consumes too little fails here instead of passing unnoticed.
BoxValue decode(const QByteArray &valueBytes, const CodecRegistry &codecs) {
    ValueReader reader(valueBytes.constData(), valueBytes.size(), codecs);
    BoxValue v = reader.readValue();
    if (!reader.atEnd())
        throw BoxError("bytes left over");
    return v;
}

// A small record type with a required field, as the program's codecs have.
struct Note : BoxObject {
    QString text;
    qint64 stamp = 0;
    // The cast accepts subclasses, so a Note and an UrgentNote with the same text and stamp
    // compare equal. Tests that must tell them apart look at the codec id instead.
    bool equals(const BoxObject &o) const override {
        auto *n = dynamic_cast<const Note *>(&o);
        return n && n->text == text && n->stamp == stamp;
    }
};
struct UrgentNote : Note {};
struct Tag : BoxObject {
    // Tag has no fields, so two Tags are equal whatever their origin.
    bool equals(const BoxObject &o) const override { return dynamic_cast<const Tag *>(&o); }
};

// Field 0 is the text and field 1 the stamp. These ids go into the stored bytes, so changing them
// breaks the hex expected in recordFields.
RecordCodec noteCodec(int id = 4) {
    return makeRecordCodec<Note>(
        id,
        [](const Note &n) {
            return RecordFields{{0, n.text}, {1, n.stamp}};
        },
        [](const FieldTable &f) {
            if (f[0].isNull())
                throw BoxError("required field 0 (text) is missing");
            auto n = std::make_shared<Note>();
            n->text = f[0].toString();
            // An absent stamp and a stored null both become 42. That differs from the member's
            // initial 0, so a test can tell that the decoder's default was applied.
            n->stamp = f[1].isNull() ? 42 : f[1].toInt();
            return n;
        });
}

} // namespace

// Each test builds its own CodecRegistry, so registrations in one cannot affect another. Functions
// ending in _data supply the rows for the test of the same name.
class TestBoxFormat : public QObject {
    Q_OBJECT
private slots:
    void exactFrames_data() {
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<bool>("deletion");
        QTest::addColumn<QByteArray>("hex");
        // The leading little-endian length counts the whole frame, itself and the four trailing
        // bytes included: 4 + 3 (key) + 2 (value) + 4 = 13, or 0d. The key is kind 01, length 01,
        // then 6b for "k".
        QTest::newRow("string key, true")
            << QVariant(QStringLiteral("k")) << false << QByteArray("0d000000 01016b 0301 b8fa328a");
        // With no value bytes the length drops by two to 11, or 0b.
        QTest::newRow("deletion of k")
            << QVariant(QStringLiteral("k")) << true << QByteArray("0b000000 01016b 2268d25d");
        // An integer key is kind 00 and four little-endian bytes. The value is code 01 and the
        // eight bytes of the double 5.0, giving 4 + 5 + 9 + 4 = 22, or 16 in hex.
        QTest::newRow("int key 7, int 5")
            << QVariant(7u) << false << QByteArray("16000000 0007000000 010000000000001440 0eabbe75");
    }
    void exactFrames() {
        QFETCH(QVariant, key);
        QFETCH(bool, deletion);
        QFETCH(QByteArray, hex);
        CodecRegistry codecs;
        const BoxKey k = key.typeId() == QMetaType::QString ? BoxKey(key.toString()) : BoxKey(key.toUInt());
        // The value follows from the key kind to match the rows: integer keys carry 5, string keys
        // carry true.
        const BoxValue value = k.isInt() ? BoxValue(5) : BoxValue(true);
        const QByteArray expected = QByteArray::fromHex(hex.replace(' ', ""));
        QCOMPARE(frameOf(k, deletion ? nullptr : &value, codecs).toHex(' '), expected.toHex(' '));

        // And it reads back as the same frame.
        int seen = 0;
        // A failed QCOMPARE in the callback returns only from the callback. The scan goes on, and
        // the failure is still recorded.
        const auto scan = scanFrames(expected.constData(), expected.size(), codecs, [&](ScannedFrame &f) {
            ++seen;
            QCOMPARE(f.key, k);
            QCOMPARE(f.deletion, deletion);
            if (!deletion)
                QCOMPARE(f.value, value);
        });
        QVERIFY(scan.complete);
        // Without this count, a scan that never called back would skip the comparisons above and
        // still pass.
        QCOMPARE(seen, 1);
    }

    void keyOrder() {
        // Integers first, ascending; then strings by UTF-16 code units (a surrogate pair
        // sorts before U+FFFF although its code point is larger).
        QList<BoxKey> keys{
            QStringLiteral("9_1"),  QStringLiteral("10_1"), 4000000000u,         3u,
            QString(QChar(0xFFFF)), QStringLiteral("😀"),    QStringLiteral("B"), QStringLiteral("a")};
        // 4000000000 exceeds the signed 32-bit range, so a signed comparison would misplace it
        // before 3. "10_1" precedes "9_1" because digits compare as characters, not as numbers.
        std::sort(keys.begin(), keys.end());
        const QList<BoxKey> expected{3u,
                                     4000000000u,
                                     QStringLiteral("10_1"),
                                     QStringLiteral("9_1"),
                                     QStringLiteral("B"),
                                     QStringLiteral("a"),
                                     QStringLiteral("😀"),
                                     QString(QChar(0xFFFF))};
        QCOMPARE(keys, expected);
    }

    void integersTruncateAndDoublesKeepTheirCode() {
        CodecRegistry codecs;
        // Code 1 holding 2.9 and -2.9: read back truncated toward zero.
        QByteArray v("\x01", 1);
        double d = 2.9;
        // Copies the double as it lies in memory, which matches the stored byte order on a
        // little-endian machine.
        v.append(reinterpret_cast<const char *>(&d), 8);
        QCOMPARE(decode(v, codecs), BoxValue(2));
        d = -2.9;
        // Starts a new array, since appending to the old one would leave extra bytes that decode
        // rejects.
        v = QByteArray("\x01", 1).append(reinterpret_cast<const char *>(&d), 8);
        QCOMPARE(decode(v, codecs), BoxValue(-2));

        QByteArray asInt, asDouble;
        ValueWriter(asInt, codecs).writeValue(BoxValue(5));
        ValueWriter(asDouble, codecs).writeValue(BoxValue(5.0));
        QCOMPARE(asInt.mid(1), asDouble.mid(1)); // only the code byte differs
        QCOMPARE(asInt.at(0), char(1));
        QCOMPARE(asDouble.at(0), char(2));
        // Any non-zero byte is true.
        QCOMPARE(decode(QByteArray("\x03\x07", 2), codecs), BoxValue(true));
    }

    void randomValuesRoundTrip() {
        CodecRegistry codecs;
        codecs.setGenericFallback(true);
        testing::RandomValues random(20261215);
        for (int i = 0; i < 3000; ++i) {
            const BoxValue value = random.value();
            QByteArray bytes;
            ValueWriter(bytes, codecs).writeValue(value);
            const BoxValue back = decode(bytes, codecs);
            // The message gives the index and the encoded bytes, enough to replay a failing value
            // through decode.
            QVERIFY2(
                back == value,
                qPrintable(QStringLiteral("value %1 (%2)").arg(i).arg(QString::fromLatin1(bytes.toHex()))));
            // Re-encoding gives the same bytes.
            QByteArray again;
            // Comparing bytes also catches a changed type code, even where value equality might
            // overlook it.
            ValueWriter(again, codecs).writeValue(back);
            QCOMPARE(again, bytes);
        }
    }

    void listsOfStringsAcceptBothCodes() {
        CodecRegistry codecs;
        QByteArray typed, untyped;
        ValueWriter(typed, codecs).writeValue(BoxValue(QStringList{"a", "b"}));
        ValueWriter(untyped, codecs).writeValue(BoxValue::fromList({BoxValue("a"), BoxValue("b")}));
        // A QStringList gets its own code 9, while a general list gets 10 even if it holds nothing
        // but strings. Both must read back through toStringList.
        QCOMPARE(typed.at(0), char(9));
        QCOMPARE(untyped.at(0), char(10));
        QCOMPARE(decode(typed, codecs).toStringList(), QStringList({"a", "b"}));
        QCOMPARE(decode(untyped, codecs).toStringList(), QStringList({"a", "b"}));
    }

    void malformedValues_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // Declares five characters but supplies two. The literal is split because "\x00ab" would
        // be read as one long hex escape, and the explicit size keeps the embedded zeros.
        QTest::newRow("string past end") << QByteArray("\x04\x05\x00\x00\x00"
                                                       "ab",
                                                       7)
                                         << "Not enough bytes available.";
        QTest::newRow("huge list count")
            << QByteArray("\x0a\xff\xff\xff\xff", 5) << "Not enough bytes available.";
        QTest::newRow("truncated double") << QByteArray("\x02\x00\x00", 3) << "Not enough bytes available.";
        QTest::newRow("reference list") << QByteArray("\x0c\x00\x00\x00\x00\x00", 6) << "unknown typeId: 12";
        QTest::newRow("unknown code 20") << QByteArray("\x14", 1) << "unknown typeId: 20";
        // Record codes are the codec id plus 32, so 0x24, or 36, asks for codec 4, which the empty
        // registry lacks.
        QTest::newRow("record without codec") << QByteArray("\x24\x00", 2) << "unknown typeId: 36";
    }
    void malformedValues() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        CodecRegistry codecs;
        try {
            decode(bytes, codecs);
            // Reached only if decode returns, so input that is wrongly accepted fails the row.
            QFAIL("decoding succeeded");
        } catch (const BoxError &e) {
            // Checks for the expected text within the message, so the reader may add context
            // around it. It also tells the intended error from the "bytes left over" one.
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
    }

    void unsupportedKeyKind() {
        CodecRegistry codecs;
        // Kinds 0 and 1 are the integer and string keys seen in the exact frames; kind 2 must be
        // refused.
        const QByteArray key("\x02\x00", 2);
        ValueReader reader(key.constData(), key.size(), codecs);
        QVERIFY_THROWS_EXCEPTION(BoxError, reader.readKey());
    }

    void codecRegistry() {
        CodecRegistry codecs;
        // Ids run from 0 to 223, because id + 32 has to fit in the single code byte: 223 gives
        // 255, while 224 would give 256.
        QVERIFY_THROWS_EXCEPTION(BoxError, codecs.add(noteCodec(224)));
        QVERIFY_THROWS_EXCEPTION(BoxError, codecs.add(noteCodec(-1)));
        codecs.add(noteCodec(0));
        // A second codec with an id already taken is refused, even when it is for the same type.
        QVERIFY_THROWS_EXCEPTION(BoxError, codecs.add(noteCodec(0)));
        // Registered after the Note codec on purpose: an UrgentNote is also a Note, so a plain
        // first-match search would return id 0.
        codecs.add(makeRecordCodec<UrgentNote>(
            223, [](const UrgentNote &) { return RecordFields{}; },
            [](const FieldTable &) { return std::make_shared<UrgentNote>(); }));
        codecs.add(makeRecordCodec<Tag>(
            5, [](const Tag &) { return RecordFields{}; },
            [](const FieldTable &) { return std::make_shared<Tag>(); }));

        // The exact type wins over a base type registered earlier...
        QCOMPARE(codecs.forObject(UrgentNote())->typeId, 223);
        QCOMPARE(codecs.forObject(Note())->typeId, 0);
        // ...and a type with no codec of its own takes the first codec it belongs to.
        struct LateNote : Note {};
        QCOMPARE(codecs.forObject(LateNote())->typeId, 0);
        struct Unknown : BoxObject {
            bool equals(const BoxObject &) const override { return false; }
        };
        QCOMPARE(codecs.forObject(Unknown()), nullptr);
        QByteArray buf;
        // A record that no codec matches makes the writer throw.
        QVERIFY_EXCEPTION_THROWN(ValueWriter(buf, codecs).writeValue(BoxValue(std::make_shared<Unknown>())),
                                 BoxError);
    }

    void recordFields() {
        CodecRegistry codecs;
        codecs.add(noteCodec(4));
        auto note = std::make_shared<Note>();
        note->text = QStringLiteral("hi");
        note->stamp = 7;
        QByteArray bytes;
        ValueWriter(bytes, codecs).writeValue(BoxValue(note));
        // 24 is 32 + id 4, and 02 is the field count. Then come field 0 with string code 04,
        // length 2 and "hi", and field 1 with integer code 01 and 7 stored as a double.
        QCOMPARE(bytes.toHex(), QByteArray("2402"
                                           "00"
                                           "040200000068 69"
                                           "01"
                                           "01"
                                           "0000000000001c40")
                                    .replace(' ', ""));

        // Fields in another order, or missing, read through the field table.
        const QByteArray reordered = QByteArray::fromHex("2402"
                                                         "01"
                                                         "010000000000001c40"
                                                         "00"
                                                         "04010000007a");
        auto back = std::dynamic_pointer_cast<Note>(decode(reordered, codecs).toRecord());
        QCOMPARE(back->text, QStringLiteral("z"));
        QCOMPARE(back->stamp, 7);
        // Only the text is stored, so f[1] reads as null and the decoder supplies 42.
        auto defaulted = std::dynamic_pointer_cast<Note>(decode(QByteArray::fromHex("2401"
                                                                                    "00"
                                                                                    "04010000007a"),
                                                                codecs)
                                                             .toRecord());
        QCOMPARE(defaulted->stamp, 42);
        // The one field present is number 1, so the missing text triggers the decoder's
        // required-field error.
        QVERIFY_THROWS_EXCEPTION(BoxError, decode(QByteArray::fromHex("2401"
                                                                      "01"
                                                                      "00"),
                                                  codecs));
    }
};

// The test runs without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestBoxFormat)
#include "tst_boxformat.moc"
