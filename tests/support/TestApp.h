// TestApp: the program's models and wiring (AppModels) over a backend on loopback, settings in
// memory (no credential storage) and the cache in a given folder — what the model, UI and
// end-to-end tests and the benchmarks start instead of copying the wiring.
#pragma once

#include "app/AppModels.h"
#include "net/MemorySettingsBackend.h"
#include "net/StorageService.h"

#include <QUrl>

#include <memory>

namespace quorix::test {

// kit: owned by the models; null: no calling kit is installed.
inline std::unique_ptr<AppModels> makeTestApp(const QUrl &apiBase, const QUrl &wsUrl, const QString &cacheDir,
                                              CallingKit *kit = nullptr)
{
    AppPlatform platform;
    platform.storage = std::make_unique<StorageService>(std::make_unique<MemorySettingsBackend>(), nullptr,
                                                        QStringLiteral("userToken"));
    platform.apiBase = apiBase;
    platform.wsUrl = wsUrl;
    platform.cacheDir = cacheDir;
    platform.callingKit = kit;
    return std::make_unique<AppModels>(std::move(platform));
}

} // namespace quorix::test
