// BoxSettingsBackend: the settings entries in the untyped box "myBox" of the box store.
// The box is opened on demand at every operation (opening an open box returns it), so a
// failure to open — another instance holding the lock, an unwritable folder — surfaces as a
// quorix::store::BoxError from the operation that needed it.
#pragma once

#include "net/SettingsBackend.h"

namespace quorix::store {
class Box;
class BoxStore;
} // namespace quorix::store

namespace quorix {

class BoxSettingsBackend : public SettingsBackend
{
public:
    static inline const QString BoxName = QStringLiteral("myBox");

    // store is not owned and must outlive this backend.
    explicit BoxSettingsBackend(store::BoxStore *store);

    std::optional<QString> get(const QString &key) override;
    void put(const QString &key, const QString &value) override;
    void remove(const QString &key) override;
    void purge(const QString &key) override;

private:
    store::Box *box();
    store::BoxStore *m_store;
};

} // namespace quorix
