// A friend as the cache's friend-list merge takes it, for tests that fill a cache directly:
// only the members a test names are set, the rest keep the record's defaults.
#pragma once

#include "store/records/ContactsModel.h"

namespace quorix::test {

struct ListedFriend
{
    qint64 friendId = 0;
    QString userName{};
    QString realName{};
    QString mobile{};
    QString friendName{};
    QString letter{};
    qint64 relationId = 0;

    operator store::ContactsModel() const // NOLINT(google-explicit-constructor)
    {
        store::ContactsModel c;
        c.friendId = friendId;
        c.userName = userName;
        c.realName = realName;
        c.mobile = mobile;
        c.friendName = friendName;
        c.firstLetter = letter;
        c.id = relationId;
        c.isFriend = true;
        return c;
    }
};

} // namespace quorix::test
