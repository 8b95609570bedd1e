// ChatWiring: connects the real-time channel and the cache to the conversation list and the
// open chat — received frames to the push handling, the cache's hooks and the push
// handling's targets to the two models, and an expired session to closing the connection.
// The application calls it once at start-up; tests and the headless client cores use the
// same wiring.
#pragma once

#include <QString>

#include <functional>

namespace quorix {
class ApiService;
class PushHandler;
class WebSocketManager;
namespace store {
class LocalStoreManager;
}
} // namespace quorix

namespace quorix::chat {

class ChatPageModel;
class MsgPageModel;

class ChatWiring
{
public:
    // menuKey yields MainLayoutPageModel.menuKey ("msg" while the conversation list is shown).
    static void wire(ApiService &api, WebSocketManager &socket, PushHandler &push, store::LocalStoreManager &store,
                     MsgPageModel &msgs, ChatPageModel &chat, std::function<QString()> menuKey);
};

} // namespace quorix::chat
