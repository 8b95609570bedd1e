// The profile, account and local-settings models and the session end, against the
// scriptable backend with the program's wiring (AppModels): password checks in order,
// a changed password, a sign-out and a cancelled account each ending the session the one way
// (token and user id forgotten, every list and count emptied, "/login"), refusals changing
// nothing, name and avatar changes with their refusals and a cancelled upload, clearing the
// history with the space it freed, and replies of an ended session changing nothing of the
// next one.
#include "Await.h"
#include "ManualClock.h"
#include "ScriptedPicker.h"
#include "TestApp.h"
#include "TestBackend.h"

#include "account/AccountSetPageModel.h"
#include "account/CacheSpace.h"
#include "account/LocalSetPageModel.h"
#include "account/PersonalInfoPageModel.h"
#include "account/ProfilePageModel.h"
#include "account/SetLoginPWDPageModel.h"
#include "account/UserInfoModel.h"
#include "chat/ChatPageModel.h"
#include "chat/MsgPageModel.h"
#include "core/CurrentUser.h"
#include "core/LoadingOverlayState.h"
#include "core/Navigator.h"
#include "core/ToastService.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "mainwindow/HomePageModel.h"
#include "mainwindow/MainLayoutPageModel.h"
#include "net/ApiService.h"
#include "net/AvatarFile.h"
#include "net/FilePickerHelper.h"
#include "net/ImagePicker.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"
#include "store/Box.h"
#include "store/BoxStore.h"
#include "store/local/LocalStoreManager.h"
#include "store/records/JsonValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorix;
using quorix::test::ScriptedPicker;
using quorix::test::TestBackend;

namespace {

// The mobile number is 138 followed by the id padded to eight digits, so user 7 gets 13800000007
// and the chat number Q7. Different ids therefore give users that differ in each of these fields.
QJsonObject userObject(qint64 id, const QString &name)
{
    return {{"balance", 0},
            {"id", id},
            {"mobile", QStringLiteral("138%1").arg(id, 8, 10, QChar('0'))},
            {"userName", name},
            {"realName", name},
            {"trcSdkAppId", 1},
            {"userSign", "sig"},
            {"activeStatus", 1},
            {"delFlag", 0},
            {"level", 1},
            {"chatNumber", QStringLiteral("Q%1").arg(id)}};
}

// The envelope of a successful reply. Without arguments its data is null, which is enough for
// calls whose success lies in the code alone.
QJsonObject ok(const QJsonValue &data = QJsonValue::Null, const QString &message = QString())
{
    return {{"code", 200}, {"data", data}, {"message", message}};
}

// Eight bytes of PNG signature and sixteen filler characters, 24 bytes in all. It is enough for a
// check of the leading bytes, but it is no picture that could be decoded.
const QByteArray Png("\x89PNG\r\n\x1a\n0000000000000000", 24);

} // namespace

// Each test gets a fresh backend, folder and signed-in app from init(), while the clock, the texts
// and the picker are shared by the whole run. Replies are scripted on the backend per path, and
// tests look both at what the models show and at which requests arrived.
class AccountModelsTest : public QObject
{
    Q_OBJECT

private:
    // Installed as the program's clock for the whole run, so a timeout is reached by advancing it
    // and not by waiting. It is not set back between tests.
    test::ManualClock clock;
    std::unique_ptr<S> zh;
    std::unique_ptr<TestBackend> backend;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<AppModels> app;
    // The app holds a pointer to it, so it has to outlive each app; cleanup() destroys the app
    // first. Only its choice is reset between tests, its count of questions is not.
    ScriptedPicker picker;

    // Looked up on each call because init() builds a new app, and with it a new toast service, for
    // each test.
    ToastService *toast() const { return app->toast(); }

    // Signed in as user id, as a sign-in leaves the client (token, user, user id).
    void signIn(qint64 id, const QString &name, const QString &token)
    {
        // The token goes to two places, the storage and the API service, and verifySessionEnded()
        // checks that both have lost it. A sign-in that filled only one would leave half of that
        // check without meaning.
        test::await(app->storage()->setItem(StorageService::TokenKey, token));
        app->api()->setToken(token);
        test::await(app->userInfo()->updateUserInfo(userObject(id, name).toVariantMap()));
        app->navigator()->resetTo(QStringLiteral("/"));
    }

    // A pushed message from another user, merged as the push handling merges it.
    void cacheMessage(const QString &groupId, const QString &msgId, const QString &text)
    {
        store::ChatMsgModel msg;
        msg.msgId = msgId;
        msg.groupId = groupId;
        msg.groupName = groupId;
        // User 99 is none of the users the tests sign in (7 and 8), so the message counts as
        // somebody else's.
        msg.sendMsgUserId = 99;
        msg.userName = QStringLiteral("对方");
        msg.messageType = 1;
        msg.contentType = 1;
        msg.content = store::boxValueFromJson(QJsonObject{{"text", text}});
        msg.timestamp = clock.nowMs();
        // The owner of the cached copy, as opposed to the sender above. It is read from the app,
        // so a user must be signed in before this helper is called.
        msg.userId = app->currentUser()->id();
        // The key joins message and owner, for example m1_7, so copies of one message cached for
        // two users have different keys.
        msg.msgKey = msgId + "_" + QString::number(msg.userId);
        store::MessageMerge merge;
        // Unread is what makes the badge rise: after one such message
        // changedPasswordEndsTheSession() waits for a badge of 1.
        merge.read = false;
        merge.preview = text;
        app->cache()->updateChatMsg(msg, merge);
    }

    // Moves the clock ten seconds on. Tests call it before a step whose toast they check when an
    // earlier step may have shown one already.
    void nextToastWindow() { clock.advance(10'000); }

    // What the session end must have left behind.
    void verifySessionEnded()
    {
        // A failed QCOMPARE or QVERIFY returns only from this helper; the test that called it is
        // marked as failed but runs on.
        QCOMPARE(app->navigator()->currentRoute(), QStringLiteral("/login"));
        // A depth of one means that no page of the ended session is left below the login page to
        // go back to.
        QCOMPARE(app->navigator()->depth(), 1);
        QVERIFY(!app->api()->token());
        QVERIFY(!app->userInfo()->isLoaded());
        QVERIFY(!app->currentUser()->isSet());
        // Polled, because the stored token may be removed a little after the call that ended the
        // session has returned.
        QTRY_VERIFY(!test::await(app->storage()->getItem(StorageService::TokenKey)));
        QVERIFY(!app->storage()->setting(StorageService::UserIdKey));
        // The lists have to be empty even where the cache still holds the messages, as it does
        // after a plain sign-out.
        QCOMPARE(app->msgs()->conversations()->rowCount(), 0);
        QCOMPARE(app->msgs()->unreadTotal(), 0);
        QCOMPARE(app->home()->messageBadge(), 0);
        QCOMPARE(app->chat()->chatGroupId(), QString());
        QCOMPARE(app->layout()->chatTitle(), QString());
        // The menu is back on its message entry, so the next user does not start on the page the
        // last one left.
        QCOMPARE(app->layout()->menuKey(), QStringLiteral("msg"));
    }

private slots:
    void initTestCase()
    {
        // The clock has to be in place before the first app is built, since the models take their
        // time from it.
        Clock::setInstance(&clock);
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        // The tests compare Chinese toast texts, so that language is loaded explicitly. The helper
        // receives a bare pointer and zh keeps the ownership, so it must live as long as texts are
        // looked up.
        LocalizationHelper::instance()->init(zh.get());
    }

    // The clock is a member of this object, so the program must let go of it before the object is
    // destroyed.
    void cleanupTestCase() { Clock::setInstance(nullptr); }

    void init()
    {
        // The clock runs on from test to test, so this separates the toasts of this test from
        // those of the one before.
        nextToastWindow();
        backend = std::make_unique<TestBackend>();
        // Started before the app is built, because the app is given the backend's addresses at
        // construction.
        QVERIFY(backend->start());
        dir = std::make_unique<QTemporaryDir>();
        app = test::makeTestApp(backend->baseUrl(), backend->wsUrl(), dir->path());
        app->files()->setPicker(&picker);
        // No choice stands for a dialog the user cancelled, so a test that sets none gets that
        // case.
        picker.choice.reset();
        signIn(7, QStringLiteral("小明"), QStringLiteral("tok-7"));
    }

    void cleanup()
    {
        // The app goes first: it still talks to the backend and keeps its cache files in the
        // folder.
        app.reset();
        backend.reset();
        dir.reset();
    }

    // Trouble with the local cache found at start-up is told as an error toast: damage in the
    // settings box (opened before the models, as the program does) with the cache's own, and a
    // failure to open the rest of the cache (its messages' file is a folder here).
    void cacheTroubleIsTold_data()
    {
        // The flag selects the way the trouble arises: damage is handed to the models through the
        // platform, while a failure to open is met by the models themselves when they open the
        // rest of the cache.
        QTest::addColumn<bool>("settingsDamaged");
        QTest::addColumn<QString>("toast");
        QTest::newRow("settings box damaged")
            << true << QStringLiteral("部分本地缓存已损坏，损坏之前的内容已保留，损坏时的文件已另存为副本");
        QTest::newRow("rest of the cache fails to open")
            << false << QStringLiteral("本地缓存无法打开，聊天记录暂时无法显示");
    }

    void cacheTroubleIsTold()
    {
        QFETCH(bool, settingsDamaged);
        // This local hides the member function toast(), which could not be used here anyway: it
        // goes through app, reset on the next line.
        QFETCH(QString, toast);
        app.reset();
        QTemporaryDir profile;
        // The file name is the box name in lower case, so the box "myBox" lies in mybox.vesk.
        const QString settingsFile = profile.filePath(QStringLiteral("mybox.vesk"));
        if (settingsDamaged) {
            {
                // The inner block destroys the store, and with it the open box, before the file is
                // changed from outside.
                store::BoxStore settings(profile.path());
                store::Box *box = settings.openBox(QStringLiteral("myBox"));
                box->put(QStringLiteral("a"), store::BoxValue(QStringLiteral("1")));
                box->put(QStringLiteral("b"), store::BoxValue(QStringLiteral("2")));
            }
            QFile f(settingsFile);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(8));
            // Flips a single bit of the byte at offset 8, for example 0x41 to 0x51. peek() leaves
            // the position where it is, so the write below hits the same byte and the file keeps
            // its length.
            const char flipped = char(f.peek(1).at(0) ^ 0x10);
            f.write(&flipped, 1);
        } else {
            // A folder with the name of the message box's file: it cannot be opened as a file,
            // while the settings box next to it stays sound.
            QVERIFY(QDir().mkpath(profile.filePath(store::kChatMsgBox.toLower() + QStringLiteral(".vesk"))));
        }
        store::BoxStore settings(profile.path());
        settings.openBox(QStringLiteral("myBox"));
        // Exactly one of the two rows has damage at this point. In the other the list is empty, so
        // its toast can only come from opening the rest.
        QCOMPARE(settings.damagedBoxes().isEmpty(), !settingsDamaged);

        AppPlatform platform;
        // The settings live in memory, so this app starts without a stored token or user and
        // leaves nothing behind.
        platform.storage = std::make_unique<StorageService>(std::make_unique<MemorySettingsBackend>(), nullptr,
                                                            QStringLiteral("userToken"));
        platform.apiBase = backend->baseUrl();
        platform.wsUrl = backend->wsUrl();
        platform.cacheDir = profile.path();
        platform.damagedBoxes = settings.damagedBoxes();
        // Declared after the settings store and the temporary folder, so it is destroyed before
        // them.
        auto models = std::make_unique<AppModels>(std::move(platform));
        models->cache()->openRestInBackground();
        // Polled, since the boxes are opened in the background and the toast comes only when that
        // has ended.
        QTRY_COMPARE(models->toast()->text(), toast);
        QCOMPARE(models->toast()->kind(), ToastService::Error);
    }

    void passwordChecks_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message"); // "" when it is sent
        // The rows go in the order of the checks: old password, new password, confirmation. Each
        // refused row is wrong in one place only, so its message shows which check stopped it.
        const QString oldTip = QStringLiteral("请输入8-16位的旧密码");
        const QString newTip = QStringLiteral("请输入8-16位的新密码");
        const QString mismatch = QStringLiteral("两次密码不一致，请重新确认");
        QTest::newRow("old 7") << "abcdefg"
                               << "newpass12"
                               << "newpass12" << oldTip;
        // 17 characters, one above the upper bound; the row before has 7, one below the lower.
        QTest::newRow("old 17") << "abcdefghijklmnopq"
                                << "newpass12"
                                << "newpass12" << oldTip;
        // The old password has exactly 8 characters and passes. The confirmation equals the new
        // one, so only the length of the new password can be the reason.
        QTest::newRow("old 8, new 7") << "abcdefgh"
                                      << "newpa12"
                                      << "newpa12" << newTip;
        QTest::newRow("new 17") << "abcdefgh"
                                << "newpass1234567890"
                                << "newpass1234567890" << newTip;
        QTest::newRow("confirm differs by one") << "abcdefgh"
                                                << "newpass12"
                                                << "newpass13" << mismatch;
        // An empty confirmation has no message of its own; it is treated as a mismatch.
        QTest::newRow("confirm empty") << "abcdefgh"
                                       << "newpass12"
                                       << "" << mismatch;
        // The two bounds themselves, 16 and 8, are accepted and the request is sent.
        QTest::newRow("old 16, new 8") << "abcdefghijklmnop"
                                       << "newpas12"
                                       << "newpas12"
                                       << "";
        // Eight digits are enough: length is checked, the kinds of characters are not.
        QTest::newRow("digits only") << "abcdefgh"
                                     << "12345678"
                                     << "12345678"
                                     << "";
    }

    void passwordChecks()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        // The server refuses whatever reaches it, so the rows that pass the local checks also
        // cover a refusal by the server.
        backend->onJson("/corvale/imUser/updateUserPassword", {{"code", 400}, {"message", "旧密码错误"}});
        auto *model = app->password();
        model->setProperty("oldPWDInput", oldPassword);
        model->setProperty("newPWDInput", newPassword);
        model->setProperty("confirmPWDInput", confirm);
        test::await(model->updateUserPassword());
        if (!message.isEmpty()) {
            QCOMPARE(toast()->text(), message);
            // A password refused locally must not leave the client, so no request may have
            // arrived.
            QCOMPARE(backend->count("/corvale/imUser/updateUserPassword"), 0);
            return;
        }
        QCOMPARE(backend->count("/corvale/imUser/updateUserPassword"), 1);
        QCOMPARE(
            backend->requests("/corvale/imUser/updateUserPassword").first().json(),
            (QJsonObject{{"oldPassword", oldPassword}, {"newPassword", newPassword}, {"confirmPassword", confirm}}));
        // Refused (a wrong old password): the message, and the user stays signed in.
        QCOMPARE(toast()->text(), QStringLiteral("旧密码错误"));
        // The flag has to drop after a refusal too, or the form would still count as being
        // submitted.
        QVERIFY(!model->isSubmitting());
        QCOMPARE(app->navigator()->currentRoute(), QStringLiteral("/"));
        QVERIFY(app->userInfo()->isLoaded());
    }

    void changedPasswordEndsTheSession()
    {
        // One unread message gives the list and the badge something to lose; without it the checks
        // for zero would pass on an app that clears nothing.
        cacheMessage("g1", "m1", "你好");
        QTRY_COMPARE(app->msgs()->conversations()->rowCount(), 1);
        QTRY_COMPARE(app->home()->messageBadge(), 1);
        backend->onJson("/corvale/imUser/updateUserPassword", ok());
        auto *model = app->password();
        model->setProperty("oldPWDInput", "abcdefgh");
        model->setProperty("newPWDInput", "newpass12");
        model->setProperty("confirmPWDInput", "newpass12");
        // Created before the call, because a spy records only what is emitted while it exists.
        // Exactly one signal is expected, so the session is not ended twice.
        QSignalSpy ended(app.get(), &AppModels::sessionEnded);
        test::await(model->updateUserPassword());
        QCOMPARE(ended.size(), 1);
        verifySessionEnded();
        // The toast is read after the session has ended, so clearing the session must not take
        // this message with it.
        QCOMPARE(toast()->text(), QStringLiteral("密码修改成功，请重新登录"));
        // No password text of the ended session stays in memory.
        QCOMPARE(model->property("oldPWDInput").toString(), QString());
        QCOMPARE(model->property("newPWDInput").toString(), QString());
    }

    void signOut()
    {
        cacheMessage("g1", "m1", "你好");
        test::await(app->chat()->updateChatGroupId("g1"));
        QTest::qWait(100); // the group's members, asked for without waiting
        // The title and the mobile number are filled only to see them emptied at the end.
        app->layout()->updateChatTitle("g1");
        app->layout()->updateCurrentFriendMobile("13800000009");
        // Refused: the message, and the session stays.
        nextToastWindow();
        // The refusal comes first, on a full session, and the same app is then signed out for
        // real.
        backend->onJson("/corvale/sys/logout", {{"code", 500}, {"message", "稍后再试"}});
        test::await(app->profile()->useLogout());
        QCOMPARE(toast()->text(), QStringLiteral("稍后再试"));
        QVERIFY(app->userInfo()->isLoaded());
        QVERIFY(!app->profile()->isLoggingOut());

        // Replaces the refusal scripted above for this path. Holding the reply keeps the call
        // under way, so that isLoggingOut() can be seen as true in between.
        backend->onJson("/corvale/sys/logout", ok());
        backend->hold("/corvale/sys/logout");
        auto pending = app->profile()->useLogout();
        // Waits until the request has reached the backend; releasing earlier could come before
        // there is anything to release.
        QTRY_COMPARE(backend->heldCount(), 1);
        QVERIFY(app->profile()->isLoggingOut());
        backend->release("/corvale/sys/logout");
        test::await(std::move(pending));
        QVERIFY(!app->profile()->isLoggingOut());
        verifySessionEnded();
        QCOMPARE(app->layout()->currentFriendMobile(), QString());
        QCOMPARE(app->chat()->messages()->rowCount(), 0);
        // The cache keeps the user's messages for the next time that user signs in.
        test::await(app->storage()->setItem(StorageService::UserIdKey, "7"));
        // Putting the user id back is enough for the cache to find that user's one conversation,
        // g1, again.
        QCOMPARE(app->cache()->getUserMsgList().size(), 1);
    }

    void cancelAccount_data()
    {
        // An account is gone only when the data is true; code 200 alone does not end the session.
        // An empty message in a row means that the toast is not compared.
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QString>("message");
        QTest::newRow("data true") << ok(true, "注销成功") << true << "";
        QTest::newRow("data false") << ok(false, "余额未清空") << false << "余额未清空";
        // With an empty message text in the reply, the toast is expected to read "null".
        QTest::newRow("data false, no message") << ok(false) << false << "null";
        // Null data counts as not cancelled, just like false.
        QTest::newRow("no data") << ok() << false << "";
        QTest::newRow("refused") << QJsonObject{{"code", 403}, {"message", "只能注销自己的账号"}} << false
                                 << "只能注销自己的账号";
    }

    void cancelAccount()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, ends);
        QFETCH(QString, message);
        cacheMessage("g1", "m1", "你好");
        backend->onJson("/corvale/sys/LogOff", reply);
        test::await(app->accountSet()->logOff());
        // The id sent is that of the signed-in user, as a number and not as text.
        QCOMPARE(backend->requests("/corvale/sys/LogOff").first().json(), (QJsonObject{{"userId", 7}}));
        if (!message.isEmpty())
            QCOMPARE(toast()->text(), message);
        if (!ends) {
            QVERIFY(app->userInfo()->isLoaded());
            // An account that was not cancelled keeps its cached conversation as well as its
            // session.
            QCOMPARE(app->cache()->getUserMsgList().size(), 1);
            return;
        }
        verifySessionEnded();
        // The user's cache is gone, from the files too.
        test::await(app->storage()->setItem(StorageService::UserIdKey, "7"));
        // The owner's id was put back first, so an empty list means that the records are gone and
        // not merely that no user is set.
        QVERIFY(app->cache()->getUserMsgList().isEmpty());
        QVERIFY(app->cache()->getChatMsgList("g1", 0).isEmpty());
        // Looks at the raw bytes of the box's file, because a record that is only marked as
        // deleted would no longer be listed but its text could still be read there.
        QFile file(app->cache()->boxes().chatMsg->dataPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("你好"));
    }

    void names_data()
    {
        QTest::addColumn<QString>("input");
        // The expected text is the trimmed one, so "  小红 " is sent as "小红" and three blanks count
        // as an empty name.
        QTest::addColumn<QString>("sent"); // "" when refused here
        QTest::newRow("plain") << "小红"
                               << "小红";
        QTest::newRow("blanks around") << "  小红 "
                                       << "小红";
        QTest::newRow("only blanks") << "   "
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        // The limit is in characters, not bytes: 32 of these take 96 bytes in UTF-8 and are
        // accepted, one more is refused.
        QTest::newRow("32") << QString(32, QChar(u'名')) << QString(32, QChar(u'名'));
        QTest::newRow("33") << QString(33, QChar(u'名')) << "";
    }

    void names()
    {
        QFETCH(QString, input);
        QFETCH(QString, sent);
        backend->onJson("/corvale/imUser/updateUserInfo", ok(QJsonValue::Null, "修改成功"));
        // The reply to the update carries no user, so the account request is scripted to return
        // the user with the new name.
        backend->onJson("/corvale/imUser/getUserAccountInfo", ok(userObject(7, sent)));
        auto *model = app->personalInfo();
        model->initUserName();
        // The input starts with the present name, before the test replaces it.
        QCOMPARE(model->nameInput(), QStringLiteral("小明"));
        model->setNameInput(input);
        test::await(model->changeUserName());
        if (sent.isEmpty()) {
            QCOMPARE(backend->count("/corvale/imUser/updateUserInfo"), 0);
            // Two different refusals: nothing left after trimming asks for a name, 33 characters
            // are told as too long. Only the start is compared.
            QVERIFY(toast()->text().startsWith(input.trimmed().isEmpty() ? QStringLiteral("请输入您的昵称")
                                                                         : QStringLiteral("昵称不能超过")));
            QCOMPARE(app->userInfo()->user()->userName, QStringLiteral("小明"));
            return;
        }
        // Only the id and the changed field are sent, so an update of the name cannot overwrite
        // the avatar.
        QCOMPARE(backend->requests("/corvale/imUser/updateUserInfo").first().json(),
                 (QJsonObject{{"id", 7}, {"userName", sent}}));
        QCOMPARE(toast()->text(), QStringLiteral("修改成功"));
        QCOMPARE(app->userInfo()->user()->userName, sent);
        QVERIFY(!app->overlay()->isShown());
    }

    void nameRefusedByTheServer()
    {
        backend->onJson("/corvale/imUser/updateUserInfo", {{"code", 400}, {"message", "昵称含有敏感词"}});
        app->personalInfo()->setNameInput("坏名字");
        test::await(app->personalInfo()->changeUserName());
        QCOMPARE(toast()->text(), QStringLiteral("昵称含有敏感词"));
        // After a refusal nothing has changed on the server, so the account is not asked for
        // again.
        QCOMPARE(backend->count("/corvale/imUser/getUserAccountInfo"), 0);
        QCOMPARE(app->userInfo()->user()->userName, QStringLiteral("小明"));
        QVERIFY(!app->overlay()->isShown());
    }

    void avatarFiles_data()
    {
        // The file is called "picked" without an extension in each row, so only its content can
        // decide whether it is a picture.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("png") << Png << AvatarFile::MaxBytes << true;
        QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0rest-of-a-jpeg") << AvatarFile::MaxBytes << true;
        QTest::newRow("gif") << QByteArray("GIF89a-rest") << AvatarFile::MaxBytes << true;
        // The explicit length of 16 is needed because the text holds zero bytes; without it
        // QByteArray would stop at the first one, after five bytes.
        QTest::newRow("webp") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << AvatarFile::MaxBytes << true;
        QTest::newRow("text") << QByteArray("hello, not a picture") << AvatarFile::MaxBytes << false;
        QTest::newRow("empty") << QByteArray() << AvatarFile::MaxBytes << false;
        // The same 24 bytes as in the first row, but with a limit of 10, so the size alone is the
        // reason.
        QTest::newRow("png over the limit") << Png << qint64(10) << false;
    }

    void avatarFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, limit);
        QFETCH(bool, accepted);
        QFile f(dir->filePath("picked"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing writes out the buffered bytes; before that the check could find an empty file.
        f.close();
        // problem() returns the text to show, and an empty text means that the file is acceptable.
        QCOMPARE(AvatarFile::problem(f.fileName(), limit).isEmpty(), accepted);
        QVERIFY(!AvatarFile::problem(dir->filePath("missing")).isEmpty());
    }

    void avatarChange()
    {
        const QString address = backend->baseUrl().toString() + "/corvale/file/get/a.png";
        // The upload's reply gives the address, the update has to send that address on, and the
        // account reply below returns it as the user's avatar.
        backend->onJson("/corvale/file/upload", ok(QJsonObject{{"fullPath", address}}));
        backend->onJson("/corvale/imUser/updateUserInfo", ok());
        QJsonObject changed = userObject(7, "小明");
        changed["avatar"] = address;
        backend->onJson("/corvale/imUser/getUserAccountInfo", ok(changed));
        QFile text(dir->filePath("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        QFile png(dir->filePath("me.png"));
        QVERIFY(png.open(QIODevice::WriteOnly));
        png.write(Png);
        png.close();

        // Cancelled choice: nothing at all.
        test::await(app->personalInfo()->changeAvatar());
        // init() left the picker without a choice, which is the cancelled dialog.
        QCOMPARE(backend->count("/corvale/file/upload"), 0);
        // A file that is no picture: refused before anything is sent.
        picker.choice = QStringList{text.fileName()};
        test::await(app->personalInfo()->changeAvatar());
        QVERIFY(toast()->text().startsWith(QStringLiteral("请选择图片文件")));
        QCOMPARE(backend->count("/corvale/file/upload"), 0);

        // Cancelled while uploading: nothing changes.
        nextToastWindow();
        picker.choice = QStringList{png.fileName()};
        // With the reply held the upload cannot finish by itself, so the cancellation surely meets
        // it under way.
        backend->hold("/corvale/file/upload");
        auto uploading = app->personalInfo()->changeAvatar();
        QTRY_COMPARE(backend->heldCount(), 1);
        QVERIFY(app->personalInfo()->uploading());
        app->personalInfo()->cancelUpload();
        // The reply is still held here, so this returns only because cancelling ends the call
        // without waiting for the server.
        test::await(std::move(uploading));
        QCOMPARE(toast()->text(), QStringLiteral("已取消上传"));
        QCOMPARE(backend->count("/corvale/imUser/updateUserInfo"), 0);
        QVERIFY(!app->personalInfo()->uploading());
        QVERIFY(!app->overlay()->isShown());
        // Lifts the hold, so that the uploads of the next part are answered.
        backend->release("/corvale/file/upload");

        // Two pictures: both uploaded, the first set.
        nextToastWindow();
        // The counts below cover only this part of the test, without the upload cancelled above.
        backend->clearRequests();
        picker.choice = QStringList{png.fileName(), png.fileName()};
        test::await(app->personalInfo()->changeAvatar());
        QCOMPARE(backend->count("/corvale/file/upload"), 2);
        QCOMPARE(backend->requests("/corvale/imUser/updateUserInfo").first().json(),
                 (QJsonObject{{"id", 7}, {"avatar", address}}));
        QCOMPARE(app->userInfo()->user()->avatar, address);
        QVERIFY(!app->overlay()->isShown());

        // A server that never answers: nothing covers the window meanwhile, the upload ends on
        // the clock, and the retry sends the same picture (no second dialog) and sets it.
        nextToastWindow();
        backend->clearRequests();
        picker.choice = QStringList{png.fileName()};
        // Counted from zero, so that the 1 expected after the retry covers the first attempt and
        // the retry together.
        picker.asked = 0;
        backend->hold("/corvale/file/upload");
        auto silent = app->personalInfo()->changeAvatar();
        QTRY_COMPARE(backend->heldCount(), 1);
        QVERIFY(app->personalInfo()->uploading());
        QVERIFY(!app->overlay()->isShown());
        // The allowed time depends on the file's size; advancing the clock by just that amount
        // must be enough to end the upload.
        clock.advance(app->files()->uploadTimeoutMs(QFileInfo(png.fileName()).size()));
        test::await(std::move(silent));
        QCOMPARE(toast()->text(), QStringLiteral("头像上传失败，请稍后再试"));
        QVERIFY(app->personalInfo()->avatarUpload()->failed());
        QCOMPARE(backend->count("/corvale/imUser/updateUserInfo"), 0);
        // Released before the retry, which would otherwise stay without an answer like the first
        // attempt.
        backend->release("/corvale/file/upload");
        test::await(app->personalInfo()->retryAvatarUpload());
        QCOMPARE(picker.asked, 1);
        // One upload that ran out of time and one retry make two, while the avatar is set once, by
        // the retry.
        QCOMPARE(backend->count("/corvale/file/upload"), 2);
        QCOMPARE(backend->count("/corvale/imUser/updateUserInfo"), 1);
        QVERIFY(!app->personalInfo()->avatarUpload()->failed());
        // Nothing failed now: a retry does nothing.
        test::await(app->personalInfo()->retryAvatarUpload());
        QCOMPARE(backend->count("/corvale/file/upload"), 2);
    }

    void clearHistory()
    {
        // The remainder spreads the 50 messages over three conversations: g0 and g1 get 17 each,
        // g2 gets 16.
        for (int i = 0; i < 50; ++i)
            cacheMessage(QStringLiteral("g%1").arg(i % 3), QStringLiteral("m%1").arg(i), QString(200, QChar('x')));
        QTRY_COMPARE(app->msgs()->conversations()->rowCount(), 3);
        QTRY_VERIFY(app->home()->messageBadge() > 0);
        const qint64 freed = app->localSet()->deleteChatMsg();
        // The texts alone take 50 × 200 = 10,000 bytes, and keys and other fields come on top, so
        // the freed space must exceed that.
        QVERIFY2(freed > 50 * 200, qPrintable(QString::number(freed)));
        // The amount depends on the stored form of the records, so only the fixed start of the
        // text is compared.
        QVERIFY(toast()->text().startsWith(QStringLiteral("已清理聊天记录，释放 ")));
        QTRY_COMPARE(app->msgs()->conversations()->rowCount(), 0);
        QCOMPARE(app->home()->messageBadge(), 0);
        QVERIFY(app->cache()->getChatMsgList("g0", 0).isEmpty());
        QVERIFY(app->userInfo()->isLoaded()); // the session goes on
    }

    void formatBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Units go by 1024: 1023 is still bytes and 1024 is 1.0 KB. Bytes have no decimals, KB and
        // MB one, GB two.
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1 KB") << qint64(1024) << "1.0 KB";
        QTest::newRow("1.5 MB") << qint64(1536 * 1024) << "1.5 MB";
        // The first factor is widened because 2 × 1024³ = 2,147,483,648 is one more than a 32-bit
        // int can hold.
        QTest::newRow("2 GB") << qint64(2) * 1024 * 1024 * 1024 << "2.00 GB";
    }

    void formatBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(CacheSpace::formatBytes(bytes), text);
    }

    // Requests of the ended session answered after the next user signed in change nothing of
    // the new session: not the list, not the open chat, not the user.
    void lateRepliesOfAnEndedSessionChangeNothing()
    {
        // A group and a message that would be easy to recognise if the catch-up of the ended
        // session still put them into the list or the cache.
        const QJsonObject group{
            {"imGroup", QJsonObject{{"groupId", "old-group"},
                                    {"groupName", "旧会话"},
                                    {"groupType", 0},
                                    {"memberCounts", 2},
                                    {"groupAvatar", ""},
                                    {"groupStatus", 0}}},
            {"groupUser", QJsonObject{{"unReadNum", 1}, {"topFlag", 0}, {"chatStatus", 0}, {"createUser", 7}}},
            {"imGroupMessageRef",
             QJsonObject{{"lastMsgContent", "旧消息"}, {"userName", "对方"}, {"createTime", "2025-01-01 10:00:00"}}}};
        backend->onJson("/corvale/imChatGroup/getMyChatGroupList", ok(QJsonArray{group}));
        backend->onJson("/corvale/imMessageGroup/getMessageListByChatGroupId",
                        ok(QJsonArray{QJsonObject{{"id", "old-1"},
                                                  {"userId", 99},
                                                  {"messageType", 1},
                                                  {"contentType", 1},
                                                  {"content", QJsonObject{{"text", "旧消息"}}},
                                                  {"createTime", "2025-01-01 10:00:00"}}}));
        backend->onJson("/corvale/imUser/getUserAccountInfo", ok(userObject(7, "小明")));
        // Both replies are held, so the requests are sent as user 7 but answered only after user 8
        // has signed in.
        backend->hold("/corvale/imChatGroup/getMyChatGroupList");
        backend->hold("/corvale/imUser/getUserAccountInfo");
        auto catchUp = app->msgs()->getMyChatGroupList();
        auto user = app->userInfo()->getUserInfo();
        // Both requests must have arrived before the sign-out; otherwise they might not belong to
        // the old session at all.
        QTRY_COMPARE(backend->heldCount(), 2);

        backend->onJson("/corvale/sys/logout", ok());
        test::await(app->profile()->useLogout());
        verifySessionEnded();
        signIn(8, QStringLiteral("小红"), QStringLiteral("tok-8"));

        // The order matters: with user 8 signed in, a late reply that was applied would land in
        // the new session.
        backend->release("/corvale/imChatGroup/getMyChatGroupList");
        backend->release("/corvale/imUser/getUserAccountInfo");
        test::await(std::move(catchUp));
        // The late answer holds a valid user 7, yet the call reports it as not reached, so its
        // caller does not take it for a loaded user.
        QCOMPARE(test::await(std::move(user)), UserInfoModel::LoadResult::Unreachable);
        QCOMPARE(app->userInfo()->user()->id, 8);
        QCOMPARE(app->currentUser()->id(), 8);
        // The catch-up stops at the group list: the history of the old group is not even asked
        // for.
        QCOMPARE(backend->count("/corvale/imMessageGroup/getMessageListByChatGroupId"), 0);
        QVERIFY(app->cache()->getUserMsgList().isEmpty());
        QCOMPARE(app->msgs()->conversations()->rowCount(), 0);
        // A dropped reply still has to lower the loading flag, or the new user's list would seem
        // to be loading.
        QVERIFY(!app->msgs()->loading());
        QCOMPARE(app->api()->token(), std::optional<QString>("tok-8"));
        QCOMPARE(app->navigator()->currentRoute(), QStringLiteral("/"));
    }

    // A 401 ends the session the same way.
    void expiredSession()
    {
        cacheMessage("g1", "m1", "你好");
        // The 401 is the code in the reply's body, in the same envelope as the other replies.
        backend->onJson("/corvale/imUser/getUserAccountInfo", {{"code", 401}, {"message", "token expired"}});
        QSignalSpy ended(app.get(), &AppModels::sessionEnded);
        test::await(app->userInfo()->getUserInfo());
        // Once only: the refused request and the clearing that follows must not end the session a
        // second time.
        QCOMPARE(ended.size(), 1);
        verifySessionEnded();
    }
};

// Runs on a QCoreApplication, so the models are tested without a window or a display. The moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(AccountModelsTest)
#include "tst_accountmodels.moc"
