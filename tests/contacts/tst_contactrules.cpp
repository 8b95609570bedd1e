// The directory's rules as pure functions, by tables: index letters, the order of letters and of
// contacts ("#" last, the cache's order within a letter), letter headers and the letter list, the
// display name, the search filter, the badge count and how a typed number is searched.
#include "contacts/ContactRules.h"
#include "wire/FriendWire.h"

#include <QTest>

using namespace quorix;
using namespace quorix::contacts;

namespace {

// The id is the entry's place in the input, so the sorted ids tell where each one went. The header
// flag starts false, and any true seen later was set by sortByLetter.
ContactEntry entry(const QString &letter, qint64 id = 0)
{
    auto c = std::make_shared<store::ContactsModel>();
    c->firstLetter = letter;
    c->friendId = id;
    return ContactEntry{c, false};
}

// Only the two fields that the badge count depends on are set.
wire::FriendApplyItemJson request(bool isFriend, const QString &fromWith)
{
    wire::FriendApplyItemJson r;
    r.isFriend = isFriend;
    r.fromWith = fromWith;
    return r;
}

} // namespace

class ContactRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // A group keeps its letter only when it is exactly one capital from A to Z; anything else
    // falls under "#". Lower case is not raised: "a" gives "#", not "A".
    void indexLetters_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("letter");
        QTest::newRow("A") << "A"
                           << "A";
        QTest::newRow("Z") << "Z"
                           << "Z";
        QTest::newRow("lower case") << "a"
                                    << "#";
        QTest::newRow("digit") << "1"
                               << "#";
        QTest::newRow("two letters") << "AB"
                                     << "#";
        QTest::newRow("empty") << ""
                               << "#";
        QTest::newRow("hash") << "#"
                              << "#";
        // One visible character, but two UTF-16 units in a QString.
        QTest::newRow("emoji") << "😀"
                               << "#";
        // Unicode classes this as an upper-case letter too, so a check with QChar::isUpper() would
        // let it through; the rule has to compare with the plain range A to Z.
        QTest::newRow("full-width A") << "Ａ"
                                      << "#";
    }
    void indexLetters()
    {
        QFETCH(QString, group);
        QFETCH(QString, letter);
        QCOMPARE(indexLetter(group), letter);
    }

    // Letters and ids in cache order → the sorted ids and where the headers fall.
    void sortAndHeaders_data()
    {
        QTest::addColumn<QStringList>("letters");
        QTest::addColumn<QList<qint64>>("order");
        QTest::addColumn<QList<bool>>("headers");
        QTest::addColumn<QStringList>("letterList");
        // The ids are 0 "#", 1 "B", 2 "A", 3 "B". Sorted they run 2, 1, 3, 0: the two "B" entries
        // keep their order, and 3 has no header because 1 has already opened that letter.
        QTest::newRow("hash last, cache order kept")
            << QStringList{"#", "B", "A", "B"} << QList<qint64>{2, 1, 3, 0} << QList<bool>{true, true, false, true}
            << QStringList{"A", "B", "#"};
        // Here both "A" entries, 2 and 3, move ahead of 0 "B" and 1 "#"; the header falls on 2
        // alone.
        QTest::newRow("letter list of B # A A") << QStringList{"B", "#", "A", "A"} << QList<qint64>{2, 3, 0, 1}
                                                << QList<bool>{true, false, true, true} << QStringList{"A", "B", "#"};
        // The empty letter is a group like any other: it sorts before "C", gets a header on its
        // first entry and has its own place in the letter list.
        QTest::newRow("a searched user's empty letter first")
            << QStringList{"C", "", "#"} << QList<qint64>{1, 0, 2} << QList<bool>{true, true, true}
            << QStringList{"", "C", "#"};
        QTest::newRow("one") << QStringList{"Q"} << QList<qint64>{0} << QList<bool>{true} << QStringList{"Q"};
        QTest::newRow("none") << QStringList{} << QList<qint64>{} << QList<bool>{} << QStringList{};
    }
    void sortAndHeaders()
    {
        QFETCH(QStringList, letters);
        QFETCH(QList<qint64>, order);
        QFETCH(QList<bool>, headers);
        QFETCH(QStringList, letterList);
        QList<ContactEntry> entries;
        for (int i = 0; i < letters.size(); ++i)
            entries.append(entry(letters[i], i));
        // Called before the sort on purpose: letterListOf must order the letters and drop repeats
        // by itself, from entries still in cache order.
        QCOMPARE(letterListOf(entries), letterList);
        // Works in place and changes two things, the order of the entries and their
        // showLetterHeader marks, so both are collected afterwards.
        sortByLetter(entries);
        QList<qint64> ids;
        QList<bool> marks;
        for (const ContactEntry &e : entries) {
            ids.append(e.record->friendId);
            marks.append(e.showLetterHeader);
        }
        QCOMPARE(ids, order);
        QCOMPARE(marks, headers);
    }

    // The friendName is shown only when it is not empty and differs from the real name; in the
    // other cases the user name is shown. The real name itself is never the answer in these rows,
    // it only tells whether friendName is a remark.
    void displayNames_data()
    {
        QTest::addColumn<QString>("friendName");
        QTest::addColumn<QString>("realName");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("remark differs from the real name") << "老王"
                                                           << "王五"
                                                           << "wang"
                                                           << "老王";
        QTest::newRow("no remark: the user name") << "王五"
                                                  << "王五"
                                                  << "wang"
                                                  << "wang";
        QTest::newRow("searched user: empty names") << ""
                                                    << ""
                                                    << "stranger"
                                                    << "stranger";
        // An empty friendName does differ from the real name, yet it must not win, or the row
        // would show a blank name.
        QTest::newRow("searched user with a real name") << ""
                                                        << "李四"
                                                        << "lisi"
                                                        << "lisi";
    }
    void displayNames()
    {
        QFETCH(QString, friendName);
        QFETCH(QString, realName);
        QFETCH(QString, userName);
        QFETCH(QString, shown);
        QCOMPARE(displayName(friendName, realName, userName), shown);
    }

    // Name and mobile are alternatives: a hit in either one lets the contact pass, and a needle
    // that is empty after trimming passes everybody.
    void filter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty passes") << ""
                                      << "Bob"
                                      << "1" << true;
        QTest::newRow("blanks only pass") << "   "
                                          << "Bob"
                                          << "1" << true;
        // The typed text becomes "bo", which is found at the start of "bob".
        QTest::newRow("blanks and capitals") << "  BO "
                                             << "bob"
                                             << "1" << true;
        // "0001" is the end of the mobile and does not occur in the name, so this row passes
        // through the mobile alone.
        QTest::newRow("digits match the mobile") << "0001"
                                                 << "任何"
                                                 << "13800000001" << true;
        QTest::newRow("chinese part of the name") << "小"
                                                  << "小明"
                                                  << "1" << true;
        QTest::newRow("no match") << "zz"
                                  << "bob"
                                  << "138" << false;
    }
    void filter()
    {
        QFETCH(QString, search);
        QFETCH(QString, name);
        QFETCH(QString, mobile);
        QFETCH(bool, passes);
        // Only the typed text goes through searchNeedle. The name and the mobile are handed to
        // matchesNeedle already in lower case, and a caller has to keep to that.
        QCOMPARE(matchesNeedle(searchNeedle(search), name.toLower(), mobile.toLower()), passes);
    }

    void badge()
    {
        // Accepted, sent by me, and one waiting from someone else: 1.
        QCOMPARE(pendingRequestCount({request(true, "9_7"), request(false, "7_9"), request(false, "8_7")}, 7), 1);
        // A "fromWith" without "_" counts when it is not my id as a whole.
        QCOMPARE(pendingRequestCount({request(false, "8"), request(false, "7")}, 7), 1);
        // The requester is what stands before the first "_"; further parts are ignored.
        QCOMPARE(requesterId("12_7_x"), QStringLiteral("12"));
        QCOMPARE(pendingRequestCount({}, 7), 0);
    }

    // Blanks go in any case; a country prefix and dashes go when a plain number is left. What is
    // not a phone number must come through unchanged, because account numbers are typed into the
    // same field.
    void searchNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("searched");
        QTest::newRow("plain") << "13800000001"
                               << "13800000001";
        QTest::newRow("blanks around and inside") << " 138 0000 0001 "
                                                  << "13800000001";
        QTest::newRow("+86") << "+8613800000001"
                             << "13800000001";
        // Without blanks, dashes and the prefix, "+86 138-0000-0001" leaves the eleven digits
        // 13800000001.
        QTest::newRow("+86 with a blank and dashes") << "+86 138-0000-0001"
                                                     << "13800000001";
        QTest::newRow("0086") << "008613800000001"
                              << "13800000001";
        QTest::newRow("account number kept") << "quorix_01"
                                             << "quorix_01";
        // The prefix is dropped only in front of digits; cutting it here would search for "abc",
        // which nobody typed.
        QTest::newRow("+86 before letters kept") << "+86abc"
                                                 << "+86abc";
        // An empty result is what the search model takes as nothing to search; it then sends no
        // request.
        QTest::newRow("only blanks") << "   "
                                     << "";
    }
    void searchNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, searched);
        QCOMPARE(normalizedSearchNumber(typed), searched);
    }
};

// The macro's main() creates a QCoreApplication, so the test needs no display. The moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ContactRulesTest)
#include "tst_contactrules.moc"
