#include "net/BoxSettingsBackend.h"

#include "store/BoxStore.h"

namespace quorix {

BoxSettingsBackend::BoxSettingsBackend(store::BoxStore *store)
    : m_store(store)
{
}

store::Box *BoxSettingsBackend::box()
{
    return m_store->openBox(BoxName);
}

std::optional<QString> BoxSettingsBackend::get(const QString &key)
{
    const store::BoxValue value = box()->get(key);
    if (value.isString())
        return value.toString();
    // Earlier builds wrote only texts; a number still reads as its decimal text.
    if (value.isInt())
        return QString::number(value.toInt());
    return std::nullopt;
}

void BoxSettingsBackend::put(const QString &key, const QString &value)
{
    box()->put(key, store::BoxValue(value));
}

void BoxSettingsBackend::remove(const QString &key)
{
    store::Box *b = box();
    if (b->contains(key))
        b->remove(key);
}

void BoxSettingsBackend::purge(const QString &key)
{
    store::Box *b = box();
    if (!b->contains(key))
        return;
    b->remove(key);
    // The box file is a log: without compaction the removed frame, and the secret in it,
    // would stay in the file until the next automatic compaction.
    b->compact();
}

} // namespace quorix
