#pragma once

#include "ApiClient.h"

#include <QString>

class PushClient;

// A registered, signed-in account of the devserver under test.
struct TestUser {
    qint64 id = 0;
    QString token;
    QString mobile;
    QString name;
    QString password;

    static QString nextMobile();
    // Registers through the text-message code path and signs in; id 0 on failure.
    static TestUser create(ApiClient &api, const QString &name,
                           const QString &password = QStringLiteral("secret123"));
    // a asks, b accepts.
    static bool befriend(ApiClient &api, const TestUser &a, const TestUser &b);
};

namespace TestSupport {
// Everything the server pushed to `client` before this call has arrived once it
// returns true: the server handles requests in order and a push to the same
// connection keeps that order. Lets a test assert that a push did NOT come.
bool barrier(ApiClient &api, PushClient &client, qint64 userId);
// One chat message as the client sends it.
QJsonObject chatMessage(const TestUser &sender, const QString &groupId, const QString &text,
                        const QString &id = {}, int messageType = 1);
} // namespace TestSupport
