// ClientCore: one signed-in client without screens, wired as the program wires it, against
// the devserver — signed in over REST, the user record loaded, and what a sign-in runs (the
// connection, the calling kit, the directory, the catch-up) done.
#pragma once

#include "ApiClient.h"
#include "Await.h"
#include "DevServerProcess.h"
#include "TestApp.h"

#include "account/UserInfoModel.h"
#include "app/AppModels.h"
#include "contacts/ContactsPageModel.h"
#include "core/CurrentUser.h"
#include "core/SessionSteps.h"
#include "net/ApiService.h"
#include "net/StorageService.h"
#include "realtime/WebSocketManager.h"

#include <QTemporaryDir>
#include <QTest>

namespace quorix::test {

struct ClientCore
{
    QTemporaryDir dir;
    std::unique_ptr<AppModels> app;
    SessionUser me;

    bool signIn(ApiClient &client, const QString &mobile, const DevServerProcess &server)
    {
        const auto login =
            client.post(QStringLiteral("/corvale/sys/login"), {{"mobile", mobile}, {"password", "quorix123"}});
        if (login.code != 200)
            return false;
        app = makeTestApp(QUrl(server.baseUrl()), QUrl(server.wsUrl()), dir.path());
        await(app->storage()->setItem(StorageService::TokenKey, login.data["token"].toString()));
        app->api()->setToken(login.data["token"].toString());
        await(app->userInfo()->updateUserInfo(login.data["userInfo"].toObject().toVariantMap()));
        me = *app->currentUser()->user();
        await(app->steps()->run(true));
        return QTest::qWaitFor([this] { return app->socket()->isOpen(); }, 30000);
    }

    bool listsFriend(qint64 userId) const
    {
        for (const auto &e : app->contacts()->contactsList())
            if (e.record->friendId == userId && e.record->isFriend)
                return true;
        return false;
    }
};

} // namespace quorix::test
