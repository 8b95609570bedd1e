// The start-up pieces shared by the program and its UI and end-to-end tests:
// initGlobalModels (the registry table), setupLocator (ApiService and StorageService in the
// service locator) and initializeApp (the decision between "/" and "/login").
#pragma once

#include <QCoroTask>
#include <QUrl>

#include <memory>

namespace quorix {

class ModelRegistry;
class StorageService;
class WindowHost;

// Registers every model and service this build has, permanent ones first, in table order.
void initGlobalModels(ModelRegistry &registry, std::unique_ptr<StorageService> storage, const QUrl &apiBase);
void setupLocator(ModelRegistry &registry);
// With a stored token: load the current user and stay on "/"; without: "/login".
QCoro::Task<void> initializeApp(ModelRegistry &registry);

} // namespace quorix
