// ModelRegistry: every long-lived model and service, registered once by type and found by
// type. Permanent entries live for the whole process; lazy entries are built at their first
// lookup and released (running their onClose()) when the page that was on top at that
// lookup leaves the navigation stack. The application's composition root fills it; QML
// never looks models up by name: permanent models are QML singletons whose create() hands
// out the registered instance (singleton<T>()), page models reach their pages as typed
// required properties.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <functional>
#include <stdexcept>

namespace quorix {

class Navigator;

class ModelRegistry : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<QObject *()>;

    explicit ModelRegistry(QObject *parent = nullptr);
    ~ModelRegistry() override;

    // Lazy models are owned by the page on top of navigator at their first lookup.
    void setNavigator(Navigator *navigator);

    // Takes ownership of object and keeps it until the registry goes away.
    template<typename T>
    T *registerPermanent(T *object)
    {
        addPermanent(keyOf(T::staticMetaObject.className()), object);
        return object;
    }

    template<typename T>
    void registerLazy(std::function<T *()> factory)
    {
        addLazy(keyOf(T::staticMetaObject.className()), [factory] { return static_cast<QObject *>(factory()); });
    }

    // The registered object of type T, built now if it is lazy and not built yet.
    // Throws std::logic_error for a type that was never registered.
    template<typename T>
    T *get()
    {
        return static_cast<T *>(lookup(keyOf(T::staticMetaObject.className())));
    }

    // The object if it exists already; never builds.
    template<typename T>
    T *peek() const
    {
        return static_cast<T *>(existing(keyOf(T::staticMetaObject.className())));
    }

    // The registry the QML singletons' create() functions read.
    static ModelRegistry *instance();
    static void setInstance(ModelRegistry *registry);

    // For a QML singleton's create(): the registered instance of T. A type the program did
    // not register is a programming error; it is logged and QML reports the failed singleton
    // when the component that uses it loads.
    template<typename T>
    static T *singleton()
    {
        ModelRegistry *registry = instance();
        const QByteArray key = keyOf(T::staticMetaObject.className());
        if (!registry || !registry->m_entries.contains(key)) {
            reportMissing(key);
            return nullptr;
        }
        return registry->get<T>();
    }

signals:
    // A lazy model was released; typeName is its class name.
    void released(const QString &typeName);

private:
    // The class name without its namespace: the name QML asks for ("LoginPageModel").
    static QByteArray keyOf(const char *className)
    {
        const QByteArray name(className);
        const auto colon = name.lastIndexOf("::");
        return colon < 0 ? name : name.mid(colon + 2);
    }

    struct Entry
    {
        bool lazy = false;
        Factory factory;
        QPointer<QObject> object;
        int ownerPage = 0;
        // When the object was made; the registry destroys the newest first.
        quint64 made = 0;
    };

    void addPermanent(const QByteArray &typeName, QObject *object);
    void addLazy(const QByteArray &typeName, Factory factory);
    QObject *lookup(const QByteArray &typeName);
    QObject *existing(const QByteArray &typeName) const;
    void releasePage(int pageId);
    static void reportMissing(const QByteArray &typeName);

    QHash<QByteArray, Entry> m_entries;
    quint64 m_made = 0;
    QPointer<Navigator> m_navigator;
};

} // namespace quorix
