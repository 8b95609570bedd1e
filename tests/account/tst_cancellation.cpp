// A cancelled account leaves nothing of the user on this computer: two accounts share one
// profile folder (cache boxes, the settings box, the picture cache), each with records of every
// kind and settings of its own carrying marker texts; after A's cancellation no file of the
// folder holds A's markers or A's id, byte for byte, and B's records and settings are all
// still there. With no other account in the profile the pictures go too.
#include "Await.h"
#include "ListedFriend.h"
#include "TestBackend.h"

#include "account/AccountSetPageModel.h"
#include "account/UserInfoModel.h"
#include "app/AppModels.h"
#include "chat/ClosedGroups.h"
#include "chat/DraftStore.h"
#include "chat/Outbox.h"
#include "net/ApiService.h"
#include "net/BoxSettingsBackend.h"
#include "net/StorageService.h"
#include "platform/PictureCache.h"
#include "store/BoxStore.h"
#include "store/local/ClearMarks.h"
#include "store/local/LocalStoreManager.h"
#include "store/records/JsonValues.h"

#include <QDirIterator>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;
using quorix::test::TestBackend;

namespace {

// Fills a temporary profile folder through the app's own models, cancels one account against a
// scripted backend, then searches the raw bytes of the files and reads the surviving account back.
// Each test gets a new folder and backend; fill() writes one account's data, signInAndCancel()
// removes it, and filesHolding() and verifyKept() judge the result. The methods share one
// AppModels, and the user id kept in its storage says who is signed in, so each helper stores that
// id before it touches the cache.
constexpr qint64 A = 770000001;
// The ids end in different digits because fill() derives smaller ids with owner % 1000: A gives 1
// and B gives 2, so their friends are 5001 and 5002.
constexpr qint64 B = 660000002;

// Any owner other than A gets B's prefix. The prefixes differ, so a hit in a file can be put down
// to one account: marker(A, "draft") is 甲秘draft, marker(B, "draft") is 乙秘draft.
QString marker(qint64 owner, const char *what)
{
    return (owner == A ? QStringLiteral("甲秘") : QStringLiteral("乙秘")) + QString::fromLatin1(what);
}

// Every marker of an owner's data, as the files would hold them (UTF-8).
QList<QByteArray> markersOf(qint64 owner)
{
    // These words must match the ones fill() passes to marker(). A kind of record added there but
    // not here would not be searched for after the cancellation.
    QList<QByteArray> out;
    for (const char *what : {"message", "preview", "picture", "friend", "remark", "call", "moment", "liker", "comment",
                             "notice", "draft", "closed", "outbox", "mark"})
        out.append(marker(owner, what).toUtf8());
    // The id is searched as decimal digits, which also finds it inside composed keys such as
    // m770000001_770000001 and group names such as g770000001.
    out.append(QByteArray::number(owner));
    return out;
}

// The files of the folder holding any of the needles, with the needle found.
QStringList filesHolding(const QString &folder, const QList<QByteArray> &needles)
{
    QStringList found;
    // Hidden files and subfolders are included, so that the search covers whatever the stores put
    // below the folder and not just its top level.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // The whole file is read at once, so a needle cannot be split between two reads. Raw bytes
        // are compared, so a record the store no longer returns still counts while its text is in
        // the file.
        const QByteArray bytes = f.readAll();
        for (const QByteArray &needle : needles)
            if (bytes.contains(needle))
                found.append(QDir(folder).relativeFilePath(path) + ": " + QString::fromUtf8(needle));
    }
    return found;
}

} // namespace

// The fixture for both data rows: a running backend, a profile folder and the app built on them.
// The app can be torn down and built again on the same folder, which stands for a restart of the
// program.
class CancellationTest : public QObject
{
    Q_OBJECT

private:
    // The order of these members matters: each may use those above it, and members are destroyed
    // from last to first, so the app goes before the stores it points to.
    std::unique_ptr<TestBackend> backend;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<store::BoxStore> boxes;
    std::unique_ptr<PictureCache> pictures;
    std::unique_ptr<AppModels> app;

    // Needs a started backend and an existing folder. Both init() and the restart in the test call
    // it; the old app, pictures and boxes must be reset first, or two stores would be open on the
    // same folder.
    void build()
    {
        boxes = std::make_unique<store::BoxStore>(dir->path());
        boxes->openBox(BoxSettingsBackend::BoxName);
        pictures = std::make_unique<PictureCache>(QDir(dir->path()).filePath(QStringLiteral("pictures")));
        AppPlatform platform;
        // The settings backend gets a plain pointer to boxes, as the platform does to pictures
        // below, so both objects must outlive the app.
        platform.storage = std::make_unique<StorageService>(std::make_unique<BoxSettingsBackend>(boxes.get()), nullptr,
                                                            QStringLiteral("userToken"));
        platform.apiBase = backend->baseUrl();
        platform.wsUrl = backend->wsUrl();
        // The same folder as the box store's, so one scan of it covers both the cache and the
        // settings.
        platform.cacheDir = dir->path();
        platform.pictures = pictures.get();
        app = std::make_unique<AppModels>(std::move(platform));
    }

    // Records of every kind and settings of owner's, each carrying owner's markers.
    void fill(qint64 owner)
    {
        StorageService &storage = *app->storage();
        store::LocalStoreManager &cache = *app->cache();
        // Stored and awaited before any record is written: the contact below, for one, is handed
        // to the cache without an owner id.
        test::await(storage.setItem(StorageService::UserIdKey, QString::number(owner)));
        const QString group = "g" + QString::number(owner);

        store::ChatMsgModel msg;
        msg.msgId = "m" + QString::number(owner);
        msg.groupId = group;
        msg.groupName = group;
        msg.sendMsgUserId = 99;
        msg.userName = QStringLiteral("对方");
        msg.messageType = 1;
        msg.contentType = 1;
        msg.content = store::boxValueFromJson(QJsonObject{{"text", marker(owner, "message")}});
        msg.timestamp = 1'765'000'000'000;
        msg.userId = owner;
        // The key joins message and owner, here m770000001_770000001 for A. The picture record
        // below reuses it to refer to this message.
        msg.msgKey = msg.msgId + "_" + QString::number(owner);
        store::MessageMerge merge;
        merge.read = false;
        // The preview has a marker of its own, so a hit tells whether the text was left by the
        // conversation row or by the message.
        merge.preview = marker(owner, "preview");
        cache.updateChatMsg(msg, merge);

        store::MsgImgModel img;
        img.groupId = group;
        img.msgKey = msg.msgKey;
        img.ownerId = owner;
        img.fullPath = "https://img/" + marker(owner, "picture") + ".png";
        img.timestamp = msg.timestamp;
        cache.saveNewMsgImg(img);

        // The mobile takes only the last 8 digits of the id, 13970000001 for A. The full
        // nine-digit id does not occur in it, so a hit on the id never comes from this field.
        store::ContactsModel contact = test::ListedFriend{.friendId = 5000 + owner % 1000,
                                                          .userName = marker(owner, "friend"),
                                                          .mobile = "139" + QString::number(owner).right(8),
                                                          .letter = QStringLiteral("A")};
        contact.remark = marker(owner, "remark");
        cache.updateContactsList(contact);

        store::CallRecordModel call;
        call.msgId = "c" + QString::number(owner);
        call.ownerId = owner;
        call.groupId = group;
        call.peerName = marker(owner, "call");
        call.timestamp = msg.timestamp;
        call.recordKey = call.msgId + "_" + QString::number(owner);
        cache.addCallRecord(call);

        store::MomentModel moment;
        moment.circleId = owner % 1000;
        moment.userId = 9;
        moment.content = marker(owner, "moment");
        // The liker and the comment are objects nested in the moment; their own markers show
        // whether nested data goes along with the record that holds it.
        auto liker = std::make_shared<store::PraiseJsonModel>();
        liker->userId = 9;
        liker->userName = marker(owner, "liker");
        moment.praise = {liker};
        auto comment = std::make_shared<store::CommentJsonModel>();
        comment->commentId = 1;
        comment->friendCircleId = moment.circleId;
        comment->content = marker(owner, "comment");
        comment->commentUserName = QStringLiteral("someone");
        moment.comment = {comment};
        moment.createTime = moment.updateTime = moment.createTimeStr = QStringLiteral("2025-12-06 10:00:00");
        moment.userName = QStringLiteral("author");
        moment.belongId = owner;
        moment.circleKey = QString::number(moment.circleId) + "_" + QString::number(owner);
        cache.saveNewMoment(moment);

        // The notice also gives the account a second row in the conversation list, which
        // verifyKept() counts.
        store::SystemNoticeModel notice;
        notice.noticeId = owner % 1000;
        notice.noticeType = 2;
        notice.noticeTitle = marker(owner, "notice");
        notice.noticeContent = "<p>" + marker(owner, "notice") + "</p>";
        notice.createTime = notice.updateTime = msg.timestamp;
        notice.ownerId = owner;
        notice.noticeKey = QString::number(notice.noticeId) + "_" + QString::number(owner);
        cache.saveSystemNotice(notice, store::NoticeMerge{});

        // The values are JSON written by hand, for A {"g770000001":"甲秘draft"}. The keys come from
        // keyFor(owner), so each account has its own entry in the shared settings box.
        storage.putSetting(chat::DraftStore::keyFor(owner), "{\"" + group + "\":\"" + marker(owner, "draft") + "\"}");
        storage.putSetting(chat::ClosedGroups::keyFor(owner), "{\"" + marker(owner, "closed") + "\":\"removed\"}");
        storage.putSetting(chat::Outbox::keyFor(owner), "[\"" + marker(owner, "outbox") + "\"]");
        storage.putSetting(store::ClearMarks::keyFor(owner), "{\"" + marker(owner, "mark") + "\":1}");
        // This key is not tied to an account: filling the second account writes the same entry
        // again.
        storage.putSetting(AppModels::WindowGeometryKey, QStringLiteral("10,20,1000,700"));

        // A picture the screens loaded (the cache cannot tell whose it is).
        QDir().mkpath(pictures->folder());
        // Written straight to the folder, not through the picture cache. The bytes hold no marker
        // or id, because this file is expected to stay when another account remains.
        QFile picture(QDir(pictures->folder()).filePath("p" + QString::number(owner)));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("\x89PNG picture");
    }

    // Signs the owner in the way the app needs for a cancellation (stored id, user info, token),
    // then runs it to its end. The backend's answer is set before logOff() is called.
    void signInAndCancel(qint64 owner)
    {
        test::await(app->storage()->setItem(StorageService::UserIdKey, QString::number(owner)));
        const QJsonObject user{
            {"balance", 0},      {"id", owner},       {"mobile", "138" + QString::number(owner).right(8)},
            {"userName", "u"},   {"realName", "u"},   {"trcSdkAppId", 1},
            {"userSign", "sig"}, {"activeStatus", 1}, {"delFlag", 0},
            {"level", 1},        {"chatNumber", "Q"}};
        test::await(app->userInfo()->updateUserInfo(user.toVariantMap()));
        app->api()->setToken(QStringLiteral("token"));
        backend->onJson("/corvale/sys/LogOff", {{"code", 200}, {"data", true}, {"message", "注销成功"}});
        test::await(app->accountSet()->logOff());
        // The user info was loaded just above, so this shows that the cancellation itself unloaded
        // it.
        QVERIFY(!app->userInfo()->isLoaded());
    }

    // Everything of owner's is still there, as the cache and the settings read it.
    void verifyKept(qint64 owner)
    {
        // The cancellation removes the stored id, so the kept account has to be signed in again
        // before the cache is read.
        test::await(app->storage()->setItem(StorageService::UserIdKey, QString::number(owner)));
        store::LocalStoreManager &cache = *app->cache();
        const QString group = "g" + QString::number(owner);
        QCOMPARE(cache.getUserMsgList().size(), 2); // the conversation and the notices' row
        // Exact counts work both ways: a 0 would mean the owner's record was lost, a 2 that
        // another account's record shows up in the list.
        QCOMPARE(cache.getChatMsgList(group, 0).size(), 1);
        QCOMPARE(cache.getChatMsgImgList(group).size(), 1);
        QCOMPARE(cache.getContactsList().size(), 1);
        QCOMPARE(cache.getCallRecordList().size(), 1);
        QCOMPARE(cache.getMomentList(0).size(), 1);
        QCOMPARE(cache.getSystemNotice(0).size(), 1);
        QVERIFY(app->storage()->setting(chat::DraftStore::keyFor(owner)));
        QVERIFY(app->storage()->setting(chat::ClosedGroups::keyFor(owner)));
        QVERIFY(app->storage()->setting(chat::Outbox::keyFor(owner)));
        QVERIFY(app->storage()->setting(store::ClearMarks::keyFor(owner)));
    }

private slots:
    void init()
    {
        // The backend has to be started before build(), which takes the app's addresses from it.
        backend = std::make_unique<TestBackend>();
        QVERIFY(backend->start());
        dir = std::make_unique<QTemporaryDir>();
        build();
    }

    void cleanup()
    {
        // The app goes first because it points to the pictures and boxes; the folder is deleted
        // only after the stores that work in it are gone.
        app.reset();
        pictures.reset();
        boxes.reset();
        dir.reset();
        backend.reset();
    }

    void nothingOfTheUserStays_data()
    {
        QTest::addColumn<bool>("otherAccount");
        QTest::newRow("another account on this computer") << true;
        QTest::newRow("the only account") << false;
    }

    void nothingOfTheUserStays()
    {
        QFETCH(bool, otherAccount);
        if (otherAccount)
            fill(B);
        fill(A);
        // A failed QVERIFY inside fill() returns from fill() only, so the test has to stop itself
        // here.
        if (QTest::currentTestFailed())
            return;
        // The markers are on disk before: the scan can see them.
        QVERIFY(!filesHolding(dir->path(), markersOf(A)).isEmpty());

        signInAndCancel(A);
        const QStringList left = filesHolding(dir->path(), markersOf(A));
        QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
        // Checked for both rows: the window geometry and the stored user id go even when another
        // account remains.
        QVERIFY(!app->storage()->setting(AppModels::WindowGeometryKey));
        QVERIFY(!app->storage()->setting(StorageService::UserIdKey));

        const QStringList pictureFiles = QDir(pictures->folder()).entryList(QDir::Files);
        if (otherAccount) {
            // B's data is all there, also after the program starts again on the folder.
            QVERIFY(!filesHolding(dir->path(), markersOf(B)).isEmpty());
            verifyKept(B);
            // All three are dropped before build(), so the second check reads what is on disk and
            // not what the first app still had in memory.
            app.reset();
            pictures.reset();
            boxes.reset();
            build();
            verifyKept(B);
            // Both p660000002 and p770000001 stay: while another account remains, the cancellation
            // leaves the pictures alone.
            QCOMPARE(QDir(pictures->folder()).entryList(QDir::Files).size(), 2);
        } else {
            QVERIFY2(pictureFiles.isEmpty(), qPrintable(pictureFiles.join(' ')));
        }
    }
};

QTEST_MAIN(CancellationTest)
#include "tst_cancellation.moc"
