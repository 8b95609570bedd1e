// ContactsFixture: the contacts models as the program builds and wires them (AppModels) over the
// loopback test backend and a cache in a temporary folder, with user 7 ("alice") signed in — the
// chat fixture with the contacts models and the Chinese texts for their toasts.
#pragma once

#include "ChatFixture.h"

#include "contacts/ApplyFriendPageModel.h"
#include "contacts/ContactsPageModel.h"
#include "contacts/FriendInfoPageModel.h"
#include "contacts/FriendSetPageModel.h"
#include "contacts/NewFriendPageModel.h"
#include "contacts/SearchFriendPageModel.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "wire/FriendWire.h"
#include "wire/RecordConverters.h"

namespace quorix::test {

// Request paths as the loopback backend receives them. A test uses the same constant to set a
// reply, hold the path, count its requests and read their bodies, so a changed endpoint needs
// changing only here. Constants at namespace scope have internal linkage in C++, which lets a
// header define them.
const QString FriendList = QStringLiteral("/corvale/imUserFriend/getMyFriendList");
const QString FriendApply = QStringLiteral("/corvale/imUserFriend/checkFriendApply");
const QString SearchUser = QStringLiteral("/corvale/imUser/searchUser");
const QString AddFriend = QStringLiteral("/corvale/imUserFriend/addFriend");
const QString AcceptApply = QStringLiteral("/corvale/imUserFriend/handleFriendApply");
const QString RejectApply = QStringLiteral("/corvale/imUserFriend/unHandleFriendApply2");
const QString SetRemark = QStringLiteral("/corvale/imUserFriend/updateFriendInfo");
const QString DeleteFriend = QStringLiteral("/corvale/imUserFriend/deleteFriend");
const QString CreateSingle = QStringLiteral("/corvale/imChatGroup/createSingleChat");
const QString GroupInfo = QStringLiteral("/corvale/imChatGroup/getChatGroupInfo");

// The Chinese texts, loaded once per program.
inline S *chineseTexts()
{
    // The static owns the texts until the program ends, so the raw pointers given to
    // LocalizationHelper and to the fixtures outlive any single test. init() still runs on each
    // call and points the helper at these texts again for every new fixture.
    static std::unique_ptr<S> zh(AppLocalizationDelegate::load(QStringLiteral("zh")));
    LocalizationHelper::instance()->init(zh.get());
    return zh.get();
}

struct ContactsFixture : ChatFixture
{
    // The ChatFixture base is built before these members, so app already exists when the
    // references below bind to its models. The Chinese texts are in place before a test body runs,
    // which lets tests compare toasts with literal strings.
    S *texts = chineseTexts();
    contacts::ContactsPageModel &contacts = *app->contacts();
    contacts::SearchFriendPageModel &search = *app->searchFriend();
    contacts::ApplyFriendPageModel &apply = *app->applyFriend();
    contacts::NewFriendPageModel &newFriend = *app->newFriend();
    contacts::FriendInfoPageModel &info = *app->friendInfo();
    contacts::FriendSetPageModel &friendSet = *app->friendSet();
    // The badge value read at each change signal, oldest first.
    QList<int> contactsBadges;

    ContactsFixture()
    {
        // Connected in the constructor, so changes caused by a test's first action are recorded
        // too. home is also the context object, which ends the connection together with it.
        QObject::connect(&home, &HomePageModel::contactsBadgeChanged, &home,
                         [this] { contactsBadges.append(home.contactsBadge()); });
    }

    // One friend of the friend list.
    static QJsonObject friendJson(qint64 relationId, qint64 friendId, const QString &userName, const QString &mobile,
                                  const QString &friendName = QString(), const QString &realName = QString(),
                                  const QString &tag = QString())
    {
        // Without a given real name it is the user name in capitals, and an omitted friendName
        // repeats the real name. Equal names mean "no remark", so friendJson(1, 20, "zed", "130")
        // carries "ZED" twice and is shown as "zed".
        const QString real = realName.isEmpty() ? userName.toUpper() : realName;
        return {{"chatNumber", "c" + QString::number(friendId)},
                {"friendId", friendId},
                {"friendMobile", mobile},
                {"friendName", friendName.isEmpty() ? real : friendName},
                {"id", relationId},
                {"mobile", mobile},
                {"status", 1},
                {"updateTime", "2025-12-06 10:00:00"},
                {"headImg", ""},
                {"userName", userName},
                {"realName", real},
                {"friendTag", tag},
                {"banDel", 0},
                {"systemUser", 0}};
    }

    // A friend of the friend list as the client caches it, through the client's own converter.
    static store::ContactsModel listed(const QJsonObject &item, const QString &letter)
    {
        // The friend's JSON has no letter, because the reply keeps it on the group; that is why it
        // is passed separately.
        return wire::listedContact(wire::FriendsItemJson::fromJson(item), letter);
    }

    // The friend list reply: groups of (letter, friends).
    static QJsonObject friendList(const QList<std::pair<QString, QJsonArray>> &groups)
    {
        QJsonArray list;
        QJsonArray index;
        // Letters go out exactly as given, even "a" or "1", so a test can check what the client
        // makes of them.
        for (const auto &[letter, friends] : groups) {
            list.append(QJsonObject{{"firstLetter", letter}, {"friends", friends}});
            index.append(letter);
        }
        return ok(QJsonObject{{"myFriendList", list}, {"myFriendsIndexList", index}});
    }

    // fromWith reads "requester_receiver": "11_7" is a request from user 11 to user 7.
    static QJsonObject applyJson(qint64 id, const QString &fromWith, qint64 status, bool isFriend = false,
                                 const QString &name = QStringLiteral("bob"))
    {
        return {{"activeStatus", 1},
                {"id", id},
                {"avatar", ""},
                {"realName", "R"},
                {"remark", "我是 " + name},
                {"createTime", "2025-12-06 10:00:00"},
                {"isFriend", isFriend},
                {"fromWith", fromWith},
                {"userName", name},
                {"status", status}};
    }

    static QJsonObject userJson(qint64 id, const QString &mobile, bool isFriend,
                                const QString &name = QStringLiteral("carol"))
    {
        return {{"id", id},        {"userName", name}, {"realName", name.toUpper()}, {"chatNumber", "n" + mobile},
                {"signature", ""}, {"avatar", ""},     {"mobile", mobile},           {"isFriend", isFriend},
                {"remark", ""}};
    }

    // The display names of the directory's shown rows, in order.
    QStringList shownNames() const
    {
        // Read through the filtered model, so the search text and the row order both count.
        QStringList names;
        const auto *model = contacts.filtered();
        for (int i = 0; i < model->rowCount(); ++i)
            names.append(model->index(i, 0).data(contacts::ContactListModel::DisplayNameRole).toString());
        return names;
    }
};

} // namespace quorix::test
