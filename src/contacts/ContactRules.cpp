/*
 * Turns raw contact fields into what the directory shows, sorts and searches. The functions keep
 * no state, so each result depends on the arguments alone. letterBefore() is the single order used
 * for both the rows and the letter list, which keeps the two in step. matchesNeedle() expects all
 * its texts in lower case already and does not convert them.
 */
#include "contacts/ContactRules.h"

#include "wire/FriendWire.h"

#include <algorithm>

namespace quorix::contacts {

namespace {

constexpr QLatin1String Hash("#");

} // namespace

// With friendName and realName both "Bo" and userName "bob7", the result is "bob7".
QString displayName(const QString &friendName, const QString &realName, const QString &userName)
{
    // A searched user is cached without a relation name: that empty name is never shown.
    return !friendName.isEmpty() && friendName != realName ? friendName : userName;
}

QString displayName(const store::ContactsModel &contact)
{
    return displayName(contact.friendName, contact.realName, contact.userName);
}

QString indexLetter(const QString &groupLetter)
{
    // Lower-case letters, longer texts such as "AB" and the empty text all end up under "#".
    if (groupLetter.size() == 1 && groupLetter.at(0) >= QLatin1Char('A') && groupLetter.at(0) <= QLatin1Char('Z'))
        return groupLetter;
    return Hash;
}

bool letterBefore(const QString &a, const QString &b)
{
    const bool aHash = a == Hash;
    const bool bHash = b == Hash;
    // By code units "#" would come before "A", so it is handled apart: when just one side is "#",
    // a goes first exactly if b is the "#". Two "#" compare as equal below, as the sort requires.
    if (aHash != bHash)
        return bHash;
    return a < b; // code units
}

void sortByLetter(QList<ContactEntry> &entries)
{
    if (entries.isEmpty())
        return;
    std::stable_sort(entries.begin(), entries.end(), [](const ContactEntry &a, const ContactEntry &b) {
        return letterBefore(a.record->firstLetter, b.record->firstLetter);
    });
    // Needs the sorted order, since each entry is compared with the one before it: A, A, B gives
    // true, false, true. Every flag is written, so old values do not survive.
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].showLetterHeader = i == 0 || entries[i].record->firstLetter != entries[i - 1].record->firstLetter;
}

QStringList letterListOf(const QList<ContactEntry> &entries)
{
    QStringList letters;
    for (const ContactEntry &e : entries)
        if (!letters.contains(e.record->firstLetter))
            letters.append(e.record->firstLetter);
    std::sort(letters.begin(), letters.end(), letterBefore);
    return letters;
}

QString searchNeedle(const QString &searchText)
{
    return searchText.trimmed().toLower();
}

bool matchesNeedle(const QString &needle, const QString &lowerName, const QString &lowerMobile)
{
    return needle.isEmpty() || lowerName.contains(needle) || lowerMobile.contains(needle);
}

QString requesterId(const QString &fromWith)
{
    // "12_34" gives "12"; a text without "_" is returned whole.
    const qsizetype cut = fromWith.indexOf(QLatin1Char('_'));
    return cut < 0 ? fromWith : fromWith.left(cut);
}

int pendingRequestCount(const QList<wire::FriendApplyItemJson> &requests, qint64 me)
{
    const QString myId = QString::number(me);
    int count = 0;
    for (const wire::FriendApplyItemJson &r : requests)
        if (!r.isFriend && requesterId(r.fromWith) != myId)
            ++count;
    return count;
}

QString normalizedSearchNumber(const QString &typed)
{
    QString text;
    text.reserve(typed.size());
    for (const QChar c : typed)
        if (!c.isSpace() && c != QLatin1Char('-'))
            text.append(c);
    // "+86 138-0000" has become "+861380000" by now and gives "1380000". The prefix goes only when
    // digits alone follow, so "+86" by itself or "+86ab" stays as typed.
    for (const QLatin1String prefix : {QLatin1String("+86"), QLatin1String("0086")}) {
        if (!text.startsWith(prefix))
            continue;
        const QString rest = text.mid(prefix.size());
        const bool digits =
            !rest.isEmpty() && std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isDigit(); });
        if (digits)
            return rest;
    }
    return text;
}

} // namespace quorix::contacts
