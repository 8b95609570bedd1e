// ChatSetPageModel over a real cache, the loopback backend and a real WebSocket: the user's own
// settings of a conversation (posted with the other flag as it was, kept locally when refused),
// the owner's settings with the line they announce to the group, what a member may not do,
// clearing the history, and leaving and dismissing with the removal two seconds later.
#include "ChatFixture.h"
#include "ListedFriend.h"
#include "ScriptedPicker.h"

#include "chat/ChatMemberListModel.h"
#include "chat/ChatMessageListModel.h"
#include "chat/ChatSetPageModel.h"
#include "i18n/AppLocalizationDelegate.h"
#include "i18n/LocalizationHelper.h"
#include "i18n/S.h"
#include "net/AvatarFile.h"
#include "net/AvatarUpload.h"
#include "net/ImagePicker.h"

#include <QFile>
#include <QFileInfo>

using namespace quorix;
using namespace quorix::test;

namespace {

// Besides being stubbed, this path is counted: open() clears the request log at its end, so a
// later count of 1 means the group was read again after a change, and 0 means it was not.
const QString GroupInfo = QStringLiteral("/corvale/imChatGroup/getChatGroupInfo");
const QString Members = QStringLiteral("/corvale/imChatGroup/getChatGroupMembers");
using Set = chat::ChatSetPageModel;

// Builds one row per id, named after the id, so {7, 9} gives users u7 and u9. open() waits for as
// many rows as it passes ids here.
QJsonArray members(std::initializer_list<qint64> ids)
{
    QJsonArray out;
    for (qint64 id : ids)
        out.append(QJsonObject{{"userId", id}, {"userName", "u" + QString::number(id)}, {"createUser", 7}});
    return out;
}

const QString Upload = QStringLiteral("/corvale/file/upload");

// The content check needs a real PNG signature, so the picture starts with its eight bytes. The
// explicit length of 25 is those 8, the 16 characters of text after them and the literal's closing
// zero.
const QByteArray Png("\x89PNG\r\n\x1a\n-a-small-picture", 25);

// A refusal travels in the body's code field with its message, which the tests expect back as a
// toast with the prefix "err:". A failing transport is simulated differently, by the status passed
// as the last argument of onJson.
QJsonObject refused(const QString &message)
{
    return QJsonObject{{"code", 500}, {"message", message}};
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name with _data
// exists. Every test builds its own ChatFixture, so cache, backend, socket and toasts start fresh;
// only the string table, the picker and the temporary folder are shared. Coroutines are awaited,
// slots that start work on their own are followed with QTRY checks, and delays pass only when the
// fixture's clock is advanced.
class ChatSetPageModelTest : public QObject
{
    Q_OBJECT

private:
    // Owns the string table whose raw pointer is handed to LocalizationHelper in initTestCase, so
    // it has to live as long as the tests that produce texts.
    std::unique_ptr<S> zh;

    // Opens group g1 "Team" of 5 members with the given creator, as the conversation list does.
    void open(ChatFixture &f, qint64 createUser = Me, qint64 groupStatus = 0)
    {
        // The answers have to be in place before updateChatGroupId asks for them. createUser
        // decides whether the signed-in user owns the group: Me makes an owner, 9 a plain member.
        // The status is 0 when everybody may send.
        f.backend.onJson(GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("g1", "Team", 1, 0, "2025-12-06 10:00:00",
                                                                           groupStatus, createUser)));
        f.backend.onJson(Members, ChatFixture::ok(members({7, 9})));
        // The members arrive separately from the group's information, so awaiting the switch is
        // not enough: the list is polled until both stubbed rows are in. The checks here return
        // only from open() on failure, not from the test that called it.
        await(f.chat.updateChatGroupId("g1"));
        QTRY_VERIFY_WITH_TIMEOUT(f.chat.memberList()->count() == 2, 20000);
        // The title is set by hand, as the conversation list would do it. Its 5 is the group's own
        // member count and is unrelated to the two rows stubbed above.
        f.layout.updateChatTitle("Team(5)");
        QVERIFY(f.openSocket());
        // Drops the requests made by opening, so that tests can compare counts from zero and take
        // the first request to a path as their own.
        f.backend.clearRequests();
    }

    static chat::ChatSetPageModel &set(ChatFixture &f) { return *f.app->chatSet(); }

    // Shared by all tests, including its asked counter, so a test that checks the counter sets it
    // to 0 first.
    ScriptedPicker picker;
    QTemporaryDir files;

    // A file of the given bytes, padded with zeros to size (when larger).
    QString file(const QString &name, const QByteArray &bytes, qint64 size = 0)
    {
        // Opening for writing truncates, so asking again for the same name, as several tests do
        // with a.png, replaces the old content.
        QFile out(files.filePath(name));
        // The steps run in order and stop at the first failure, which yields an empty path. A size
        // of 0 leaves the bytes as written; a larger size extends the file.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || (size > 0 && !out.resize(size)))
            return QString();
        // The path is copied out before the local QFile is destroyed, and its destructor flushes
        // and closes the file, so the caller can read the whole content.
        return out.fileName();
    }

private slots:
    void initTestCase()
    {
        // The lines sent to the group and the toasts are the string table's.
        zh.reset(AppLocalizationDelegate::load(QStringLiteral("zh")));
        LocalizationHelper::instance()->init(zh.get());
    }

    void ownSettings_data()
    {
        // The first two columns are the state before the change, the last two the flags expected
        // in the request. Only the flag named by the change may flip: muting a pinned chat goes
        // from pinned 1, muted 0 to chatStatus 1 with topFlag still 1.
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("chatStatus");
        QTest::addColumn<int>("topFlag");
        QTest::newRow("mute a pinned chat") << true << false << "mute" << 1 << 1;
        QTest::newRow("unmute") << false << true << "mute" << 0 << 0;
        QTest::newRow("unpin a muted chat") << true << true << "pin" << 1 << 0;
        QTest::newRow("pin") << false << false << "pin" << 0 << 1;
    }
    void ownSettings()
    {
        QFETCH(bool, pinned);
        QFETCH(bool, muted);
        QFETCH(QString, change);
        QFETCH(int, chatStatus);
        QFETCH(int, topFlag);
        ChatFixture f;
        open(f);
        // The store takes muted before pinned, the reverse of the column order. The open chat has
        // to follow the seeded cache before the change is tried.
        f.store.changeMsgSet("g1", muted, pinned);
        QCOMPARE(f.chat.isMuted(), muted);
        QCOMPARE(f.chat.isPinned(), pinned);
        f.backend.onJson(Set::MyGroupSetPath, ChatFixture::ok(QJsonValue()));
        // Created after the seeding, so that only signals caused by the toggle itself are counted.
        QSignalSpy redrawn(&f.chat, &chat::ChatPageModel::currentChatChanged);

        if (change == "mute")
            set(f).changeMutedState();
        else
            set(f).changePinnedState();
        // The cache, the list and the open chat show the new state before the server answers.
        const bool nowMuted = chatStatus == 1;
        const bool nowPinned = topFlag == 1;
        // No event loop runs between the toggle and these checks, so they can only pass if the
        // change is applied synchronously.
        QCOMPARE(f.store.getMessage("g1")->isMuted, nowMuted);
        QCOMPARE(f.store.getMessage("g1")->isPinned, nowPinned);
        QCOMPARE(f.chat.isMuted(), nowMuted);
        QCOMPARE(f.chat.isPinned(), nowPinned);
        QVERIFY(!redrawn.isEmpty());
        QVERIFY(f.overlay.isShown());

        QTRY_COMPARE_WITH_TIMEOUT(f.backend.count(GroupInfo), 1, 20000); // read again once confirmed
        QTRY_VERIFY_WITH_TIMEOUT(!f.overlay.isShown(), 20000);
        // Both flags are posted together, so the one the user did not touch must carry its current
        // value or the server would lose it.
        QCOMPARE(f.backend.requests(Set::MyGroupSetPath).first().json(),
                 (QJsonObject{{"userId", Me}, {"groupId", "g1"}, {"chatStatus", chatStatus}, {"topFlag", topFlag}}));
        // Checked again after the second read of the group, which must not undo the new flags.
        QCOMPARE(f.chat.isMuted(), nowMuted);
        QCOMPARE(f.chat.isPinned(), nowPinned);
        QVERIFY(f.toasts.isEmpty());
    }

    void refusedOwnSettingStaysLocal()
    {
        ChatFixture f;
        open(f);
        f.backend.onJson(Set::MyGroupSetPath, refused("设置失败"));
        // The coroutine's result tells whether the server accepted the setting. It is false here,
        // although the checks below find the mute in both the cache and the open chat.
        QVERIFY(!await(set(f).setMuted(true)));
        QCOMPARE(f.toasts, QStringList{"err:设置失败"});
        QVERIFY(!f.overlay.isShown());
        QVERIFY(f.store.getMessage("g1")->isMuted);
        QVERIFY(f.chat.isMuted());
        // The group is read again only after a confirmed change, so a refusal leaves the count at
        // 0.
        QCOMPARE(f.backend.count(GroupInfo), 0);
    }

    void sendingRestriction_data()
    {
        QTest::addColumn<qint64>("groupStatus");
        QTest::addColumn<int>("posted");
        QTest::addColumn<QString>("line");
        // Restricting posts status 2 and allowing posts 0. Any status other than 0 counts as
        // restricted when a group is opened; the leaving test uses 1 for the same effect.
        QTest::newRow("restrict") << qint64(0) << 2 << "已经将该群组的设置更改为只允许管理员向该群组发送消息";
        QTest::newRow("allow again") << qint64(2) << 0 << "已经将该群组的设置更改为允许全体成员向该群组发送消息";
    }
    void sendingRestriction()
    {
        QFETCH(qint64, groupStatus);
        QFETCH(int, posted);
        QFETCH(QString, line);
        ChatFixture f;
        open(f, Me, groupStatus);
        QCOMPARE(f.chat.sendDisabled(), groupStatus != 0);
        f.backend.onJson(Set::SendStatePath, ChatFixture::ok(QJsonValue()));
        // Replaces the answer given while opening, so the read that follows the change reports the
        // new status as a real server would.
        f.backend.onJson(
            GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("g1", "Team", 1, 0, "2025-12-06 10:00:00", posted, Me)));
        set(f).changeSendMsgState();
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.count(GroupInfo), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.overlay.isShown(), 20000);
        QCOMPARE(f.backend.requests(Set::SendStatePath).first().json(),
                 (QJsonObject{{"chatGroupId", "g1"}, {"chatGroupStatus", posted}}));
        // The announcement goes over the WebSocket and not through the HTTP backend, so it is
        // waited for on its own.
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), 1, 20000);
        const QJsonObject sent = f.sentChatFrames().first();
        QCOMPARE(sent.value("messageType").toInteger(), 0);
        QCOMPARE(sent.value("contentType").toInteger(), 1);
        // The line carries the restriction as a boolean while the request carried a number: a
        // posted 2 becomes true and 0 becomes false.
        QCOMPARE(sent.value("content").toObject(), (QJsonObject{{"text", line}, {"chatGroupStatus", posted != 0}}));
        QCOMPARE(f.chat.sendDisabled(), posted != 0);
        QVERIFY(f.toasts.isEmpty());
    }

    void refusedRestrictionSendsNoLine()
    {
        ChatFixture f;
        open(f);
        f.backend.onJson(Set::SendStatePath, refused("只有群主有权限修改"));
        QVERIFY(!await(set(f).setSendRestricted(true)));
        QCOMPARE(f.toasts, QStringList{"err:只有群主有权限修改"});
        QVERIFY(!f.overlay.isShown());
        QVERIFY(!f.chat.sendDisabled());
        // The absence of a frame cannot be waited for, so a short real pause gives a wrongly sent
        // line time to arrive before the check.
        QTest::qWait(50);
        QVERIFY(f.sentChatFrames().isEmpty());
    }

    void memberHasNoOwnerActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::newRow("restrict sending") << "restrict" << Set::SendStatePath;
        QTest::newRow("rename") << "rename" << Set::GroupInfoPath;
        QTest::newRow("avatar") << "avatar" << Set::GroupInfoPath;
        QTest::newRow("dismiss") << "dismiss" << Set::DismissPath;
    }
    void memberHasNoOwnerActions()
    {
        QFETCH(QString, action);
        QFETCH(QString, path);
        ChatFixture f;
        f.filePicker.setPicker(&picker);
        picker.asked = 0;
        // A valid picture is ready to be chosen, so a counter that stays at 0 shows the picker was
        // never opened, not that it had nothing to give.
        picker.choice = QStringList{file("a.png", Png)};
        // With 9 as the creator the signed-in user is only a member.
        open(f, 9);
        QVERIFY(!f.chat.isOwner());
        set(f).setGroupNameController("x");
        if (action == "restrict")
            set(f).changeSendMsgState();
        else if (action == "rename")
            set(f).updateGroupName();
        else if (action == "avatar")
            set(f).selectSingleImage();
        else
            set(f).delChatGroup();
        // Each slot gives exactly one toast. It is compared before the coroutines below are
        // called, and no request to the action's path may follow.
        QCOMPARE(f.toasts, QStringList{"err:只有群主有权限修改"});
        QTest::qWait(50);
        QCOMPARE(f.backend.count(path), 0);
        QVERIFY(f.sentChatFrames().isEmpty());
        // The coroutines refuse too, without a word.
        QVERIFY(!await(set(f).setSendRestricted(true)));
        QVERIFY(!await(set(f).renameGroup("x")));
        QVERIFY(!await(set(f).changeGroupAvatar()));
        QVERIFY(!await(set(f).dismissGroup()));
        QCOMPARE(picker.asked, 0); // no file dialog for a member
        QCOMPARE(f.backend.count(path), 0);
        // And the owner cannot leave: the group is dismissed instead.
        ChatFixture owner;
        // A second fixture, because ownership comes from the group information stubbed when the
        // chat is opened.
        open(owner);
        QVERIFY(!await(set(owner).leaveGroup()));
        QCOMPARE(owner.backend.count(Set::QuitPath), 0);
    }

    void rename_data()
    {
        // The empty name shows that nothing is checked locally: it is posted unchanged, and the
        // announced line simply ends after its fixed text.
        QTest::addColumn<QString>("name");
        QTest::newRow("new name") << "周末徒步群";
        QTest::newRow("empty, sent as it is") << "";
    }
    void rename()
    {
        QFETCH(QString, name);
        ChatFixture f;
        open(f);
        f.backend.onJson(Set::GroupInfoPath, ChatFixture::ok(QJsonValue()));
        // The server answers with a name different from the typed one. The title Renamed(5) can
        // therefore only come from reading the group again, not from the input.
        f.backend.onJson(GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("g1", "Renamed", 1, 0)));
        set(f).setGroupNameController(name);
        set(f).updateGroupName();
        // The new title serves as the sign that the whole chain has run: post, announcement and
        // second read. The checks that follow need no wait of their own, except for the
        // conversation list.
        QTRY_COMPARE_WITH_TIMEOUT(f.chatTitle(), QStringLiteral("Renamed(5)"), 20000);
        QVERIFY(!f.overlay.isShown());
        QCOMPARE(f.backend.requests(Set::GroupInfoPath).first().json(),
                 (QJsonObject{{"groupId", "g1"}, {"groupName", name}}));
        QCOMPARE(f.sentChatFrames().size(), 1);
        // The announcement quotes the name the user typed, while the title, the cache and the list
        // take the name the server returned.
        QCOMPARE(f.sentChatFrames().first().value("content").toObject(),
                 (QJsonObject{{"text", "alice修改群名为 " + name}}));
        QCOMPARE(f.store.getMessage("g1")->groupName, QStringLiteral("Renamed"));
        QTRY_COMPARE_WITH_TIMEOUT(f.msgs.conversations()->row(0)->groupName, QStringLiteral("Renamed"), 20000);
        // The input keeps its text for the next time.
        QCOMPARE(set(f).groupNameController(), name);
    }

    void refusedRenameKeepsEverything()
    {
        ChatFixture f;
        open(f);
        f.backend.onJson(Set::GroupInfoPath, refused("请输入群聊名称"));
        // A name of two blanks ends with the server's message as a toast, and title, cache and
        // group stay as they were.
        QVERIFY(!await(set(f).renameGroup("  ")));
        QCOMPARE(f.toasts, QStringList{"err:请输入群聊名称"});
        QVERIFY(!f.overlay.isShown());
        QCOMPARE(f.chatTitle(), QStringLiteral("Team(5)"));
        QCOMPARE(f.store.getMessage("g1")->groupName, QStringLiteral("Team"));
        QTest::qWait(50);
        QVERIFY(f.sentChatFrames().isEmpty());
    }

    // The owner's new avatar: checked, uploaded with its progress, set with the avatar notice.
    void newAvatar()
    {
        ChatFixture f;
        f.filePicker.setPicker(&picker);
        open(f);
        const QString address = QStringLiteral("https://files/g1.png");
        f.backend.onJson(Upload, ChatFixture::ok(QJsonObject{{"fullPath", address}}));
        f.backend.onJson(Set::GroupInfoPath, ChatFixture::ok(QJsonValue()));
        picker.choice = QStringList{file("a.png", Png)};
        AvatarUpload *upload = set(f).avatarUpload();
        QList<int> percents;
        bool seenUploading = false;
        // Upload progress is only visible while the coroutine runs, so it is recorded from the
        // signal. Percentages are kept only while uploading, which means the 100 checked below
        // must be reported before the upload is declared over.
        QObject::connect(upload, &AvatarUpload::uploadChanged, upload, [&] {
            seenUploading = seenUploading || upload->uploading();
            if (upload->uploading())
                percents.append(upload->uploadPercent());
        });
        QVERIFY(await(set(f).changeGroupAvatar()));
        QVERIFY(seenUploading);
        QVERIFY(percents.contains(100));
        QVERIFY(!upload->uploading());
        QVERIFY(!f.overlay.isShown());
        QCOMPARE(set(f).groupAvatarUrl(), address);
        // The address returned by the upload is what gets set on the group; the group name is not
        // part of this request.
        QCOMPARE(f.backend.requests(Set::GroupInfoPath).first().json(),
                 (QJsonObject{{"groupId", "g1"}, {"groupAvatar", address}}));
        QCOMPARE(f.sentChatFrames().size(), 1);
        QCOMPARE(f.sentChatFrames().first().value("content").toObject(), (QJsonObject{{"text", "alice修改群头像"}}));
    }

    // What cannot be an avatar is refused before anything is sent; a failed or refused upload
    // changes nothing. The reason is told.
    void avatarRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("uploadStatus");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("uploads");
        QTest::newRow("not a picture") << QByteArray("plain text, no picture") << qint64(0) << 200
                                       << "err:请选择图片文件（PNG、JPEG、GIF、WebP 或 BMP）" << 0;
        // One byte above the limit, with a valid PNG start, so the size alone is the reason for
        // the refusal.
        QTest::newRow("too large for the server")
            << Png << AvatarFile::MaxBytes + 1 << 200 << "err:图片不能超过 10 MB" << 0;
        // The only row that reaches the server, hence one upload. The file is called chosen.bin in
        // every row, so the picture is recognised by its content and not by its extension.
        QTest::newRow("upload fails") << Png << qint64(0) << 500 << "err:头像上传失败，请稍后再试" << 1;
    }
    void avatarRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, size);
        QFETCH(int, uploadStatus);
        QFETCH(QString, toast);
        QFETCH(int, uploads);
        ChatFixture f;
        f.filePicker.setPicker(&picker);
        open(f);
        // The body would pass as a success with an address in it; in the last row only the status
        // 500 says otherwise, and the address must then not be used.
        f.backend.onJson(Upload, ChatFixture::ok(QJsonObject{{"fullPath", "https://files/x.png"}}), uploadStatus);
        picker.choice = QStringList{file("chosen.bin", bytes, size)};
        QVERIFY(!await(set(f).changeGroupAvatar()));
        QCOMPARE(f.toasts, QStringList{toast});
        QCOMPARE(f.backend.count(Upload), uploads);
        QCOMPARE(f.backend.count(Set::GroupInfoPath), 0);
        QVERIFY(set(f).groupAvatarUrl().isEmpty());
        QVERIFY(!f.overlay.isShown());
        QVERIFY(f.sentChatFrames().isEmpty());
    }

    // An upload that never ends by itself would hold the settings panel: it runs in its own
    // row with nothing covering the window, a silent server ends it on the clock, a failure
    // is offered again with the same picture, and a cancel or another chat ends it quietly.
    void avatarUploadNeverHoldsTheWindow_data()
    {
        // offeredAgain separates the two kinds of ending: a timeout or a server error leaves the
        // upload failed and open to a retry, while a cancel or a change of chat clears it.
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("offeredAgain");
        QTest::newRow("server silent") << "silent"
                                       << "err:头像上传失败，请稍后再试" << true;
        QTest::newRow("server fails") << "fails"
                                      << "err:头像上传失败，请稍后再试" << true;
        QTest::newRow("cancelled") << "cancel"
                                   << "err:已取消上传" << false;
        QTest::newRow("another chat opened") << "other chat"
                                             << "err:已取消上传" << false;
    }
    void avatarUploadNeverHoldsTheWindow()
    {
        QFETCH(QString, end);
        QFETCH(QString, toast);
        QFETCH(bool, offeredAgain);
        ChatFixture f;
        f.filePicker.setPicker(&picker);
        open(f);
        const QString path = file("a.png", Png);
        picker.choice = QStringList{path};
        // The failing server answers at once. The other rows hold the request, so the upload is
        // still under way when the test ends it.
        if (end == "fails")
            f.backend.onJson(Upload, ChatFixture::ok(QJsonValue()), 500);
        else
            f.backend.hold(Upload);
        // Stubbed although it must not be called yet: the retry needs it, and the count of 0 below
        // then shows that no address was set.
        f.backend.onJson(Set::GroupInfoPath, ChatFixture::ok(QJsonValue()));
        AvatarUpload *upload = set(f).avatarUpload();

        // Started without being awaited, because the test has to act while the upload hangs. The
        // task is moved into await further down to collect its result.
        auto running = set(f).changeGroupAvatar();
        if (end != "fails") {
            QTRY_COMPARE_WITH_TIMEOUT(f.backend.heldCount(), 1, 20000);
            QVERIFY(upload->uploading());
            QVERIFY(!f.overlay.isShown());
            // The time allowed depends on the size of the file, so the clock is moved by the limit
            // computed for this very picture.
            if (end == "silent")
                f.clock.advance(f.filePicker.uploadTimeoutMs(QFileInfo(path).size()));
            else if (end == "cancel")
                upload->cancel();
            else
                await(f.chat.updateChatGroupId("g2"));
        }
        QVERIFY(!await(std::move(running)));
        QVERIFY(!upload->uploading());
        QCOMPARE(upload->failed(), offeredAgain);
        QVERIFY(!f.overlay.isShown());
        QCOMPARE(f.toasts, QStringList{toast});
        QCOMPARE(f.backend.count(Set::GroupInfoPath), 0);
        QVERIFY(set(f).groupAvatarUrl().isEmpty());
        // Lifts the hold so that the retry below can be answered. It comes after the checks, so
        // the outcome above did not depend on a late answer.
        f.backend.release(Upload);
        if (!offeredAgain)
            return;

        // The retry sends the same picture without asking for it again, then sets it.
        const QString address = QStringLiteral("https://files/g1.png");
        f.backend.onJson(Upload, ChatFixture::ok(QJsonObject{{"fullPath", address}}));
        // The first attempt has already been counted, so the retry is measured as one more than
        // this number.
        const int uploads = f.backend.count(Upload);
        picker.asked = 0;
        set(f).retryGroupAvatar();
        QTRY_COMPARE_WITH_TIMEOUT(set(f).groupAvatarUrl(), address, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.count(Set::GroupInfoPath), 1, 20000);
        QCOMPARE(picker.asked, 0);
        QCOMPARE(f.backend.count(Upload), uploads + 1);
        // The picture's bytes appear in the last request, which shows that the retry resends the
        // content and not just a name.
        QVERIFY(f.backend.requests(Upload).last().body.contains(Png));
        QVERIFY(!upload->failed());
    }

    void clearHistoryKeepsTheConversation()
    {
        ChatFixture f;
        // The messages and the image are cached before the chat is opened, so getChatMsgList has
        // two rows to load for g1.
        f.store.updateChatMsg(*f.message("1", "g1", 9, 1000));
        f.store.updateChatMsg(*f.message("2", "g1", 9, 2000, 2));
        store::MsgImgModel img;
        img.groupId = "g1";
        img.msgKey = "2_7";
        img.ownerId = Me;
        img.fullPath = "https://img/2.png";
        img.timestamp = 2000;
        f.store.saveNewMsgImg(img);
        // A message in another group serves as a control: clearing g1 must leave it alone.
        auto other = f.message("3", "g2", 9, 3000);
        f.store.updateChatMsg(*other);
        open(f);
        f.chat.getChatMsgList();
        QCOMPARE(f.chat.messages()->rowCount(), 2);
        set(f).clearMsg();
        // The model, the cached messages and the cached images are all emptied before clearMsg
        // returns, as nothing is waited for here.
        QCOMPARE(f.chat.messages()->rowCount(), 0);
        QVERIFY(f.store.getChatMsgList("g1", 0).isEmpty());
        QVERIFY(f.store.getChatMsgImgList("g1").isEmpty());
        QVERIFY(f.chat.images()->images().isEmpty());
        QCOMPARE(f.store.getChatMsgList("g2", 0).size(), 1);
        QVERIFY(f.store.getMessage("g1"));
        QCOMPARE(f.backend.requests().size(), 0); // nothing is asked of the server
    }

    // The others learn that the user left: the line goes out where only the owner may send,
    // and into the group left when another chat was opened while the server answered (which
    // then stays open).
    void leaveRemovesTheConversationTwoSecondsLater_data()
    {
        QTest::addColumn<qint64>("groupStatus");
        QTest::addColumn<bool>("otherOpened");
        QTest::newRow("every member may send") << qint64(0) << false;
        QTest::newRow("only the owner may send") << qint64(1) << false;
        QTest::newRow("another chat opened meanwhile") << qint64(0) << true;
    }

    void leaveRemovesTheConversationTwoSecondsLater()
    {
        QFETCH(qint64, groupStatus);
        QFETCH(bool, otherOpened);
        ChatFixture f;
        // The creator is 9, since an owner is not allowed to leave.
        open(f, 9, groupStatus);
        // A second conversation has to be in the list, both to be opened during the wait and to be
        // the single row left at the end.
        f.store.updateMsg(*f.row("g2", "Other", 1, "0", false, false, 1, 3));
        f.msgs.updateMsgList();
        // The answer is prepared and then held, so the test decides when the server confirms and
        // can open another chat in between.
        f.backend.onJson(Set::QuitPath, ChatFixture::ok(QJsonValue()));
        QSignalSpy left(&set(f), &Set::conversationLeft);
        f.backend.hold(Set::QuitPath);
        set(f).quitChatGroup();
        QTRY_COMPARE(f.backend.heldCount(), 1);
        if (otherOpened) {
            // Information about any group is answered from one path, so the stub has to be
            // switched to g2 before that chat is opened. Its count of 3 is the one seen later in
            // the title Other(3).
            f.backend.onJson(GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("g2", "Other", 1, 0,
                                                                               "2025-12-06 10:00:00", 0, 9, 3)));
            f.msgs.goChat(QStringLiteral("g2"));
        }
        f.backend.release(Set::QuitPath);
        QTRY_COMPARE_WITH_TIMEOUT(f.sentChatFrames().size(), 1, 20000);
        QCOMPARE(f.toasts, QStringList{"success:退出成功"});
        QCOMPARE(f.backend.requests(Set::QuitPath).first().json(), (QJsonObject{{"groupId", "g1"}}));
        // The line must name the group that was left, g1 and Team, even when g2 is the open chat
        // by then.
        QCOMPARE(f.sentChatFrames().first().value("chatGroupId").toString(), QStringLiteral("g1"));
        QCOMPARE(f.sentChatFrames().first().value("groupName").toString(), QStringLiteral("Team"));
        QCOMPARE(f.sentChatFrames().first().value("content").toObject(),
                 (QJsonObject{{"text", "alice退出了群聊"}, {"sysMsgType", "quitGroup"}}));
        QVERIFY(!f.overlay.isShown());
        // A short real pause lets pending events run, so a removal done too early would show up in
        // the next check.
        QTest::qWait(20);
        QVERIFY(f.store.getMessage("g1"));
        // Tests the exact edge: after 1999 ms the conversation is still there, and the 2000th
        // removes it.
        f.clock.advance(1999);
        QVERIFY(f.store.getMessage("g1"));
        f.clock.advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(left.size(), 1, 20000);
        QVERIFY(!f.store.getMessage("g1"));
        // Leaving closes the chat only if it is still the open one. Otherwise the id and title of
        // g2 stay.
        QCOMPARE(f.chat.chatGroupId(), otherOpened ? QStringLiteral("g2") : QString());
        QCOMPARE(f.chatTitle(), otherOpened ? QStringLiteral("Other(3)") : QString());
        QCOMPARE(f.msgs.conversations()->rowCount(), 1);
    }

    // Where only the owner may send, a member's pictures are neither picked nor uploaded (nor
    // those dropped or pasted); the member is told why.
    void restrictedGroupTakesNoPicture()
    {
        ChatFixture f;
        // Status 1 with 9 as the creator: sending is restricted and the user is not the owner.
        open(f, 9, 1);
        f.filePicker.setPicker(&picker);
        picker.asked = 0;
        picker.choice = QStringList{file("a.png", Png)};
        QVERIFY(f.chat.restrictedToOwner());
        // Both ways of sending a picture are tried, by picker and by file, and together they leave
        // a single toast.
        f.chat.selectSingleImage();
        f.chat.sendPictureFiles({file("b.png", Png)});
        QTest::qWait(100);
        QCOMPARE(picker.asked, 0);
        QCOMPARE(f.backend.count(QStringLiteral("/corvale/file/upload")), 0);
        QVERIFY(f.sentChatFrames().isEmpty());
        QCOMPARE(f.toasts, QStringList{"err:仅群主可发言"});
        QVERIFY(!f.overlay.isShown());
    }

    void dismissSendsTheLineFirst()
    {
        ChatFixture f;
        open(f);
        f.backend.hold(Set::DismissPath);
        // The request stays held in spite of this answer, which is delivered only on release.
        f.backend.onJson(Set::DismissPath, ChatFixture::ok(QJsonValue()));
        QSignalSpy left(&set(f), &Set::conversationLeft);
        set(f).delChatGroup();
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.heldCount(), 1, 20000);
        // The dismissal is still unanswered at this point, so the frame already received proves
        // that the line does not wait for the server's consent.
        QCOMPARE(f.sentChatFrames().size(), 1);
        QCOMPARE(f.sentChatFrames().first().value("content").toObject(),
                 (QJsonObject{{"text", "管理员已经解散当前群聊"}}));
        f.backend.release(Set::DismissPath);
        QTRY_COMPARE_WITH_TIMEOUT(f.toasts, QStringList{"success:解散成功"}, 20000);
        f.clock.advance(Set::LeaveDelayMs);
        QTRY_COMPARE_WITH_TIMEOUT(left.size(), 1, 20000);
        QVERIFY(!f.store.getMessage("g1"));
        QCOMPARE(f.chatTitle(), QString());
    }

    void refusedExitsKeepTheGroup_data()
    {
        QTest::addColumn<qint64>("creator");
        // The creator also selects the action: a member leaves, the owner dismisses. Each is the
        // exit open to that user, so the refusal can only come from the server.
        QTest::addColumn<QString>("path");
        QTest::newRow("leave") << qint64(9) << Set::QuitPath;
        QTest::newRow("dismiss") << Me << Set::DismissPath;
    }
    void refusedExitsKeepTheGroup()
    {
        QFETCH(qint64, creator);
        QFETCH(QString, path);
        ChatFixture f;
        open(f, creator);
        f.backend.onJson(path, refused("操作失败"));
        const bool done = creator == Me ? await(set(f).dismissGroup()) : await(set(f).leaveGroup());
        QVERIFY(!done);
        QCOMPARE(f.toasts, QStringList{"err:操作失败"});
        QVERIFY(!f.overlay.isShown());
        // Twice the delay passes, so a removal scheduled in spite of the refusal would have
        // happened by now.
        f.clock.advance(Set::LeaveDelayMs * 2);
        QTest::qWait(20);
        QVERIFY(f.store.getMessage("g1"));
        QCOMPARE(f.chat.chatGroupId(), QStringLiteral("g1"));
        QCOMPARE(f.chatTitle(), QStringLiteral("Team(5)"));
    }

    void signOutBeforeTheRemovalTouchesNothing()
    {
        ChatFixture f;
        open(f, 9);
        f.backend.onJson(Set::QuitPath, ChatFixture::ok(QJsonValue()));
        QSignalSpy left(&set(f), &Set::conversationLeft);
        // Watches the store as well as the model, since a late removal could touch the new
        // session's cache without the model announcing it.
        QSignalSpy removed(&f.store, &store::LocalStoreManager::conversationRemoved);
        set(f).quitChatGroup();
        // The toast marks the moment the server has confirmed and the delayed removal is pending.
        // The session then ends inside that window.
        QTRY_COMPARE_WITH_TIMEOUT(f.toasts.size(), 1, 20000);
        set(f).setGroupNameController("draft");
        f.app->endSession();
        // The text typed for a new group name belongs to the session and is emptied with it.
        QCOMPARE(set(f).groupNameController(), QString());
        // The same user signs in again before the two seconds are up.
        f.signIn(SessionUser{Me, QStringLiteral("alice"), QStringLiteral("Alice"), QString(), QString()});
        // The time at which the old session's removal would have been due. Neither signal may
        // come, although the same user is signed in again.
        f.clock.advance(Set::LeaveDelayMs);
        QTest::qWait(20);
        QCOMPARE(left.size(), 0);
        QCOMPARE(removed.size(), 0);
    }

    void partnerAndMembersOpenProfiles()
    {
        ChatFixture f;
        QStringList opened;
        QObject::connect(&f.chat, &chat::ChatPageModel::friendProfileRequested,
                         [&](const QString &mobile) { opened.append(mobile); });
        // The only cached contact. Profiles are requested by mobile number, so an id that is not
        // in this cache leads to no request.
        f.store.updateContactsList(test::ListedFriend{.friendId = 12,
                                                      .userName = "carol",
                                                      .realName = "Carol",
                                                      .mobile = "13800000012",
                                                      .friendName = "Carol",
                                                      .letter = "C"});
        // The last argument, 12, is the partner's id and matches the contact above, which is how
        // checkPartner gets to a mobile number.
        f.backend.onJson(GroupInfo, ChatFixture::ok(ChatFixture::groupInfo("s1", "Carol", 0, 0, "2025-12-06 10:00:00",
                                                                           0, 7, 2, 12)));
        await(f.chat.updateChatGroupId("s1"));
        set(f).checkPartner();
        set(f).checkFriend(Me);
        set(f).checkFriend(99); // not a cached contact
        set(f).checkFriend(12);
        // Of the four calls only checkPartner and checkFriend(12) lead to a request, both with the
        // same number. The user's own id and the unknown 99 are passed over silently.
        QCOMPARE(opened, (QStringList{"13800000012", "13800000012"}));
    }
};

// Runs on a core application without a GUI, which still provides the event loop that sockets and
// awaited coroutines need. The moc include below is required because the test class with Q_OBJECT
// is defined in a source file.
QTEST_GUILESS_MAIN(ChatSetPageModelTest)
#include "tst_chatsetpagemodel.moc"
