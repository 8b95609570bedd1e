/*
 * Wraps a running devserver and a REST client for it, and turns frequent requests into plain
 * values. start() has to succeed first, because the other helpers go through m_api, which is built
 * from the address the server printed. The helpers act as the user passed in, by sending that
 * user's token.
 */
#include "SocialFixture.h"

bool SocialFixture::start() {
    if (!m_server.start())
        return false;
    m_api = std::make_unique<ApiClient>(m_server.baseUrl());
    return true;
}

// A failure is only logged; the caller gets a user with id 0 and has to check it.
TestUser SocialFixture::user(const QString &name) {
    TestUser u = TestUser::create(*m_api, name);
    if (u.id == 0)
        qWarning() << "could not create" << name;
    return u;
}

std::unique_ptr<PushClient> SocialFixture::connectUser(const TestUser &u) {
    auto c = std::make_unique<PushClient>();
    // The client is returned even when the connection failed, so callers check isOpen() if it
    // matters.
    if (!c->open(m_server.wsUrl(), u.id, u.token))
        qWarning() << "could not connect" << u.name;
    return c;
}

QJsonArray SocialFixture::friendsOf(const TestUser &u) {
    QJsonArray out;
    const auto r = m_api->post(QStringLiteral("/corvale/imUserFriend/getMyFriendList"), {}, u.token);
    for (const QJsonValue &g : r.data[QStringLiteral("myFriendList")].toArray()) {
        for (const QJsonValue &f : g[QStringLiteral("friends")].toArray()) {
            // Works on a copy of the entry, which lets the group's letter be added while the
            // nested lists are flattened into one array.
            QJsonObject o = f.toObject();
            o.insert(QStringLiteral("groupLetter"), g[QStringLiteral("firstLetter")]);
            out.append(o);
        }
    }
    return out;
}

QJsonObject SocialFixture::conversation(const TestUser &u, const QString &groupId) {
    const auto r =
        m_api->post(QStringLiteral("/corvale/imChatGroup/getMyChatGroupList"),
                    {{QStringLiteral("pageNumber"), 1}, {QStringLiteral("pageSize"), 500}}, u.token);
    for (const QJsonValue &v : r.data.toArray()) {
        if (v[QStringLiteral("imGroup")][QStringLiteral("groupId")].toString() == groupId)
            return v.toObject();
    }
    return {};
}

int SocialFixture::historyCount(const TestUser &u, const QString &groupId) {
    const auto r = m_api->post(QStringLiteral("/corvale/imMessageGroup/getMessageListByChatGroupId"),
                               {{QStringLiteral("groupId"), groupId},
                                {QStringLiteral("pageNum"), 1},
                                {QStringLiteral("pageSize"), 500}},
                               u.token);
    return r.code == 200 ? int(r.data.toArray().size()) : -1;
}

// Sent with a's token, with b as fromUser and a as toUser. Returns an empty string when the reply
// has no groupId.
QString SocialFixture::singleChat(const TestUser &a, const TestUser &b) {
    const auto r = m_api->post(QStringLiteral("/corvale/imChatGroup/createSingleChat"),
                               {{QStringLiteral("friendName"), b.name},
                                {QStringLiteral("fromUser"), b.id},
                                {QStringLiteral("toUser"), a.id}},
                               a.token);
    return r.data[QStringLiteral("groupId")].toString();
}
