// The tile that stands in for a missing picture: which character a name starts with, as a
// reader sees it, and that the colour depends on the id alone and stays the same across runs.
#include "core/AvatarLook.h"

#include <QSet>
#include <QTest>

using namespace quorix;

class AvatarLookTest : public QObject
{
    Q_OBJECT

private slots:
    void initial_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only spaces") << " \t\n "
                                     << "";
        QTest::newRow("only invisible marks") << QString::fromUtf8("\u200B\u202E\u2068") << "";
        QTest::newRow("Latin, lower case") << "alice"
                                           << "A";
        QTest::newRow("Latin, leading spaces") << "  bob"
                                               << "B";
        QTest::newRow("accented, decomposed") << QString::fromUtf8("e\u0301mile") << QString::fromUtf8("E\u0301");
        QTest::newRow("sharp s keeps one character") << QString::fromUtf8("ßtraße") << QString::fromUtf8("ß");
        QTest::newRow("Chinese") << QString::fromUtf8("张三") << QString::fromUtf8("张");
        QTest::newRow("digits") << "13800000000"
                                << "1";
        QTest::newRow("emoji, a surrogate pair") << QString::fromUtf8("😀 happy") << QString::fromUtf8("😀");
        QTest::newRow("emoji with skin tone") << QString::fromUtf8("👍🏽ok") << QString::fromUtf8("👍🏽");
        QTest::newRow("family, joined emoji")
            << QString::fromUtf8("👨‍👩‍👧 home") << QString::fromUtf8("👨‍👩‍👧");
        QTest::newRow("flag") << QString::fromUtf8("🇨🇳中国") << QString::fromUtf8("🇨🇳");
        QTest::newRow("markup stays a character") << "<b>Eve</b>"
                                                  << "<";
        QTest::newRow("entity stays a character") << "&amp;"
                                                  << "&";
        QTest::newRow("direction override skipped") << QString::fromUtf8("\u202Eevil") << "E";
        QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) << "";
    }

    void initial()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(AvatarLook::initial(name), initial);
    }

    void colourFollowsTheSeed()
    {
        // Fixed values: a change of the hash or the palette repaints every tile a user knows.
        QCOMPARE(AvatarLook::colour(QStringLiteral("7")), AvatarLook::colour(QStringLiteral("7")));
        QVERIFY(!AvatarLook::colour(QString()).isEmpty());
        QCOMPARE(AvatarLook::colour(QStringLiteral("7")), QStringLiteral("#4e342e"));
        QCOMPARE(AvatarLook::colour(QStringLiteral("group-12")), QStringLiteral("#2e7d32"));

        // Ids spread over the palette rather than piling on one colour.
        QSet<QString> seen;
        for (int id = 1; id <= 200; ++id)
            seen.insert(AvatarLook::colour(QString::number(id)));
        QVERIFY2(seen.size() >= 8, qPrintable(QString::number(seen.size())));
    }
};

QTEST_GUILESS_MAIN(AvatarLookTest)
#include "tst_avatarlook.moc"
