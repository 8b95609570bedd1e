#pragma once

#include <QList>
#include <QString>

class Accounts;
class Chat;
class Database;
class Files;
class Friends;
class Groups;
class Moments;
class Notices;

// Demo data for a new user's first look: people, friendships, a pending
// request, two groups, conversations, moments and notices.
class Seed {
public:
    struct DemoAccount {
        const char *mobile;
        const char16_t *name;
    };
    static const QList<DemoAccount> &demoAccounts();
    static constexpr const char *kDemoPassword = "quorix123";

    struct Parts {
        Database &db;
        Accounts &accounts;
        Friends &friends;
        Chat &chat;
        Groups &groups;
        Moments &moments;
        Notices &notices;
        Files &files;
    };
    // Loads the demo into an empty database; returns false (and does nothing)
    // when users already exist.
    static bool loadDemo(const Parts &p, const QString &baseUrl);
    static bool hasDemo(Database &db);
};
