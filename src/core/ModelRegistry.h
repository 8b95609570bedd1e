// ModelRegistry: every long-lived model and service, registered once by type and found by
// type. Permanent entries live for the whole process; lazy entries are built at their first
// lookup and released (running their onClose()) when the page that was on top at that
// lookup leaves the navigation stack. QML reaches it as the singleton `Registry`.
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
    QML_NAMED_ELEMENT(Registry)
    QML_SINGLETON

public:
    using Factory = std::function<QObject *()>;

    // No default argument: QML must use create() and never build a second instance.
    explicit ModelRegistry(QObject *parent);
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

    bool isRegistered(const QString &typeName) const;

    // QML lookup by C++ class name ("LoginPageModel"); null for an unknown type.
    Q_INVOKABLE QObject *get(const QString &typeName);

    // The registry QML and the singletons' create() functions hand out.
    static ModelRegistry *instance();
    static void setInstance(ModelRegistry *registry);
    static ModelRegistry *create(QQmlEngine *, QJSEngine *);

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
    };

    void addPermanent(const QByteArray &typeName, QObject *object);
    void addLazy(const QByteArray &typeName, Factory factory);
    QObject *lookup(const QByteArray &typeName);
    QObject *existing(const QByteArray &typeName) const;
    void releasePage(int pageId);

    QHash<QByteArray, Entry> m_entries;
    QPointer<Navigator> m_navigator;
};

} // namespace quorix
