// ServiceLocator: the second, minimal registry for the two process-wide services
// (ApiService, StorageService). Entries are lazily built singletons whose factories hand out
// the instances that already exist, so both routes to a service yield the same object.
#pragma once

#include <QHash>
#include <QObject>

#include <functional>
#include <stdexcept>

namespace quorix {

class ServiceLocator
{
public:
    template<typename T>
    void registerLazySingleton(std::function<T *()> factory)
    {
        m_entries.insert(T::staticMetaObject.className(),
                         Entry{[factory] { return static_cast<QObject *>(factory()); }, nullptr});
    }

    template<typename T>
    T *get()
    {
        auto it = m_entries.find(T::staticMetaObject.className());
        if (it == m_entries.end())
            throw std::logic_error(std::string("ServiceLocator: not registered: ") + T::staticMetaObject.className());
        if (!it->object)
            it->object = it->factory();
        return static_cast<T *>(it->object);
    }

    void clear() { m_entries.clear(); }

    static ServiceLocator &instance()
    {
        static ServiceLocator locator;
        return locator;
    }

private:
    struct Entry
    {
        std::function<QObject *()> factory;
        QObject *object;
    };
    QHash<QByteArray, Entry> m_entries;
};

} // namespace quorix
