#pragma once

#include "Router.h"

class Accounts;
class ChatRelay;
class Moments;
class Notices;
class Users;

// Loopback-only tools for demos and tests: post a notice, publish a moment or
// send a chat message as any user, and read the last text-message code.
class Admin {
public:
    Admin(Accounts &accounts, Users &users, ChatRelay &relay, Moments &moments, Notices &notices);
    void registerRoutes(Router &router);

private:
    ApiReply notice(ApiRequest &r);
    ApiReply moment(ApiRequest &r);
    ApiReply message(ApiRequest &r);
    ApiReply smsCode(ApiRequest &r);
    // Moves the server's clock ahead ({"advanceMs": N}), so that tests see what time does.
    static ApiReply clock(ApiRequest &r);

    Accounts &m_accounts;
    Users &m_users;
    ChatRelay &m_relay;
    Moments &m_moments;
    Notices &m_notices;
};
