// ContactRules: the rules of the directory as pure functions — a contact's display name, its
// index letter and the order of letters ("#" last), the letter list, the search filter, the
// requester of a friend request and the contacts badge count, and how a typed number is
// searched. Everything here is tested by tables (tests/contacts/tst_contactrules).
#pragma once

#include "store/local/LocalStoreManager.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace quorix::wire {
struct FriendApplyItemJson;
} // namespace quorix::wire

namespace quorix::contacts {

// The name shown for a contact everywhere: the relation's name (which holds the remark) when
// it is set and differs from the real name, otherwise the user name.
QString displayName(const QString &friendName, const QString &realName, const QString &userName);
QString displayName(const store::ContactsModel &contact);

// The index letter of a friend from the letter group the server put it in: the group's letter
// when it is exactly one of "A" to "Z", otherwise "#".
QString indexLetter(const QString &groupLetter);

// The order of index letters: "#" after every other letter; the others by code units ("" first).
bool letterBefore(const QString &a, const QString &b);

// One row of the directory: the cached record and whether it is the first of its letter.
struct ContactEntry
{
    store::Shared<store::ContactsModel> record;
    bool showLetterHeader = false;
};

// Sorts by index letter, keeping the cache's order within a letter, and marks the first entry
// of each letter.
void sortByLetter(QList<ContactEntry> &entries);
// The distinct letters of the entries, "#" last.
QStringList letterListOf(const QList<ContactEntry> &entries);

// The search text as the filter compares it: trimmed and lower-cased.
QString searchNeedle(const QString &searchText);
// A contact passes a needle when its lower-cased display name or mobile contains it (an empty
// needle passes everything).
bool matchesNeedle(const QString &needle, const QString &lowerName, const QString &lowerMobile);

// The id of the user who sent a request: the text of "fromWith" before the first "_".
QString requesterId(const QString &fromWith);
// The contacts badge: requests that are not friendships yet and were not sent by the user.
int pendingRequestCount(const QList<wire::FriendApplyItemJson> &requests, qint64 me);

// What a typed number is searched as: blanks and dashes inside it are dropped, and a mobile
// number written with the country code "+86" (or "0086") loses it.
QString normalizedSearchNumber(const QString &typed);

} // namespace quorix::contacts
