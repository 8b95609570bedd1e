// The start-up pieces shared by the program and its UI and end-to-end tests:
// initGlobalModels (the registry table), initChatModels (the chat models and their wiring), setupLocator (ApiService and StorageService in the
// service locator) and initializeApp (the decision between "/" and "/login").
#pragma once

#include <QCoroTask>
#include <QUrl>

#include <memory>

namespace quorix {

class ModelRegistry;
class StorageService;
class WindowHost;
namespace store {
class LocalStoreManager;
}

// Registers every model and service this build has, permanent ones first, in table order.
void initGlobalModels(ModelRegistry &registry, std::unique_ptr<StorageService> storage, const QUrl &apiBase);
// The real-time channel, the conversation list and the open chat over the opened cache, wired
// to each other and to the main window's models, and the steps that follow a sign-in.
void initChatModels(ModelRegistry &registry, store::LocalStoreManager *cache, const QUrl &wsUrl);
void setupLocator(ModelRegistry &registry);
// With a stored token: load the current user and stay on "/"; without: "/login".
QCoro::Task<void> initializeApp(ModelRegistry &registry);

} // namespace quorix
