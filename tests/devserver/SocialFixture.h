#pragma once

#include "ApiClient.h"
#include "DevServerProcess.h"
#include "PushClient.h"
#include "TestUser.h"

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

// One running devserver plus the few reads the social tests keep repeating.
class SocialFixture {
public:
    bool start();
    void stop() { m_server.stop(); }

    TestUser user(const QString &name);
    std::unique_ptr<PushClient> connectUser(const TestUser &u);
    // The user's friends, each with the letter of the group it was listed under as "groupLetter".
    QJsonArray friendsOf(const TestUser &u);
    // The user's conversation-list entry of that group, empty when not listed.
    QJsonObject conversation(const TestUser &u, const QString &groupId);
    // Messages of the group the user may read; -1 when refused.
    int historyCount(const TestUser &u, const QString &groupId);
    QString singleChat(const TestUser &a, const TestUser &b);

protected:
    DevServerProcess m_server;
    std::unique_ptr<ApiClient> m_api;
};
