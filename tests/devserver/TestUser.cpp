/*
 * Creates accounts through the public REST calls and supplies the building blocks that tests
 * share. create() asks for a text-message code, registers with it and then signs in, filling the
 * TestUser step by step. befriend() needs two such users, since each side acts with its own token.
 * The TestSupport helpers tie the REST side to a WebSocket: barrier() posts a notice and waits
 * until it comes out of the client's connection.
 */
#include "TestUser.h"

#include "DevServerProcess.h"
#include "PushClient.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUuid>

QString TestUser::nextMobile() {
    static int counter = 0;
    // Distinct per process run and per call, so restarts never collide.
    const qint64 base = (QDateTime::currentMSecsSinceEpoch() / 1000) % 1000000;
    // Always 11 digits: if the seconds end in 001234 and this is the seventh call, the result is
    // 139 + 001234 + 07 = 13900123407. The zero padding keeps the length fixed.
    return QStringLiteral("139%1%2")
        .arg(base, 6, 10, QLatin1Char('0'))
        .arg(++counter % 100, 2, 10, QLatin1Char('0'));
}

// The id is assigned last, so a return from any earlier step leaves it at 0, which is what callers
// test. Mobile, name and password are set even then.
TestUser TestUser::create(ApiClient &api, const QString &name, const QString &password) {
    TestUser u;
    u.mobile = nextMobile();
    u.name = name;
    u.password = password;
    QJsonObject m{{QStringLiteral("mobile"), u.mobile}};
    // The code has to be requested first, because registration is refused for a mobile that has no
    // code pending. Its value is known beforehand, since the server was started with --sms-code.
    if (api.post(QStringLiteral("/corvale/sys/senMobileSMS"), m).code != 200)
        return u;
    const QJsonObject reg{{QStringLiteral("userName"), name},
                          {QStringLiteral("realName"), name},
                          {QStringLiteral("mobile"), u.mobile},
                          {QStringLiteral("password"), password},
                          {QStringLiteral("validateCode"), QString::fromLatin1(DevServerProcess::kSmsCode)},
                          {QStringLiteral("userDeviceId"), QString()}};
    if (api.post(QStringLiteral("/corvale/sys/register"), reg).code != 200)
        return u;
    const auto login =
        api.post(QStringLiteral("/corvale/sys/login"), {{QStringLiteral("mobile"), u.mobile},
                                                        {QStringLiteral("password"), password},
                                                        {QStringLiteral("userDeviceId"), QString()},
                                                        {QStringLiteral("byBearToken"), false}});
    if (login.code != 200)
        return u;
    u.token = login.data[QStringLiteral("token")].toString();
    u.id = login.data[QStringLiteral("userInfo")][QStringLiteral("id")].toInteger();
    return u;
}

// The second request goes out even if the first was refused; true needs both to answer 200.
bool TestUser::befriend(ApiClient &api, const TestUser &a, const TestUser &b) {
    const auto ask = api.post(QStringLiteral("/corvale/imUserFriend/addFriend"),
                              {{QStringLiteral("friendId"), b.id},
                               {QStringLiteral("friendName"), b.name},
                               {QStringLiteral("friendTag"), QString()},
                               {QStringLiteral("friendMobile"), b.mobile},
                               {QStringLiteral("friendPower"), 0},
                               {QStringLiteral("description"), QStringLiteral("我是") + a.name}},
                              a.token);
    // b answers with its own token and names a as the one who applied.
    const auto accept =
        api.post(QStringLiteral("/corvale/imUserFriend/handleFriendApply"),
                 {{QStringLiteral("applyUserId"), a.id}, {QStringLiteral("status"), 1}}, b.token);
    return ask.code == 200 && accept.code == 200;
}

bool TestSupport::barrier(ApiClient &api, PushClient &client, qint64 userId) {
    // A fresh title for each call keeps waitFor() from matching the notice of an earlier barrier,
    // which is still among the recorded frames.
    const QString title = QStringLiteral("barrier-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Posted without a token, and addressed to this one user so that the notice reaches the given
    // client's connection.
    const auto r =
        api.post(QStringLiteral("/corvale/admin/notice"), {{QStringLiteral("noticeType"), 1},
                                                           {QStringLiteral("noticeTitle"), title},
                                                           {QStringLiteral("userIds"), QJsonArray{userId}}});
    if (r.code != 200)
        return false;
    return client
        .waitFor(QStringLiteral("SystemNotice"),
                 [&](const QJsonObject &m) {
                     return m[QStringLiteral("content")][QStringLiteral("noticeTitle")].toString() == title;
                 })
        .has_value();
}

// An empty id gets a new UUID. Passing one lets a test send the same message id twice or recognise
// the message later.
QJsonObject TestSupport::chatMessage(const TestUser &sender, const QString &groupId, const QString &text,
                                     const QString &id, int messageType) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return QJsonObject{
        {QStringLiteral("id"), id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : id},
        {QStringLiteral("chatGroupId"), groupId},
        {QStringLiteral("userId"), sender.id},
        {QStringLiteral("meFlag"), true},
        {QStringLiteral("userName"), sender.name},
        {QStringLiteral("userAvatar"), QString()},
        {QStringLiteral("messageType"), messageType},
        {QStringLiteral("contentType"), 1},
        {QStringLiteral("content"), QJsonObject{{QStringLiteral("text"), text}}},
        {QStringLiteral("timestamp"), now},
        {QStringLiteral("platFrom"), 1},
        {QStringLiteral("showTimeFlag"), false},
        {QStringLiteral("groupName"), QString()},
        {QStringLiteral("groupType"), 0},
        {QStringLiteral("memberCounts"), 2},
        {QStringLiteral("groupAvatar"), QString()},
        {QStringLiteral("mobile"), sender.mobile}};
}
