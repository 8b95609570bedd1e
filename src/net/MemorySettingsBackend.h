// MemorySettingsBackend: settings kept in memory only; for tests and for a profile whose
// box cannot be opened, so the program can still run (and say that nothing is kept).
#pragma once

#include "net/SettingsBackend.h"

#include <QHash>

namespace quorix {

class MemorySettingsBackend : public SettingsBackend
{
public:
    std::optional<QString> get(const QString &key) override
    {
        auto it = m_values.constFind(key);
        if (it == m_values.constEnd())
            return std::nullopt;
        return *it;
    }
    void put(const QString &key, const QString &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }

private:
    QHash<QString, QString> m_values;
};

} // namespace quorix
