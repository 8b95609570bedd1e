// SettingsBackend: where the settings store keeps its plain entries (the untyped box
// "myBox"). Implementations throw std::runtime_error with a clear message on failure.
#pragma once

#include <QString>

#include <optional>

namespace quorix {

class SettingsBackend
{
public:
    virtual ~SettingsBackend() = default;
    virtual std::optional<QString> get(const QString &key) = 0;
    virtual void put(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
    // Removes a value that must not stay readable on disk (a secret left by an earlier
    // installation): an append-only store also drops the old record from its file.
    virtual void purge(const QString &key) { remove(key); }
};

} // namespace quorix
