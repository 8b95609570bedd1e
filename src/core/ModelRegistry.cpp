#include "core/ModelRegistry.h"

#include "core/Log.h"
#include "core/Navigator.h"

#include <algorithm>
#include <vector>

namespace quorix {

namespace {
QPointer<ModelRegistry> &registryInstance()
{
    static QPointer<ModelRegistry> registry;
    return registry;
}
} // namespace

ModelRegistry::ModelRegistry(QObject *parent)
    : QObject(parent)
{
}

ModelRegistry::~ModelRegistry()
{
    // Models may look each other up while they are being destroyed; make the lookups fail
    // cleanly instead of building new ones.
    auto entries = std::exchange(m_entries, {});
    // Newest first, as members are destroyed: a model goes before the services it was given, so
    // what a service finishes while it is destroyed (its requests, failing) reaches no dead model.
    std::vector<Entry> order(entries.cbegin(), entries.cend());
    std::sort(order.begin(), order.end(), [](const Entry &a, const Entry &b) { return a.made > b.made; });
    for (auto &entry : order) {
        delete entry.object.data();
    }
}

void ModelRegistry::setNavigator(Navigator *navigator)
{
    if (m_navigator)
        disconnect(m_navigator, nullptr, this, nullptr);
    m_navigator = navigator;
    if (navigator)
        connect(navigator, &Navigator::pageRemoved, this, &ModelRegistry::releasePage);
}

void ModelRegistry::addPermanent(const QByteArray &typeName, QObject *object)
{
    Entry entry;
    entry.object = object;
    entry.made = ++m_made;
    object->setParent(nullptr);
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    delete m_entries.value(typeName).object.data();
    m_entries.insert(typeName, entry);
}

void ModelRegistry::addLazy(const QByteArray &typeName, Factory factory)
{
    Entry entry;
    entry.lazy = true;
    entry.factory = std::move(factory);
    delete m_entries.value(typeName).object.data();
    m_entries.insert(typeName, entry);
}

QObject *ModelRegistry::lookup(const QByteArray &typeName)
{
    auto it = m_entries.find(typeName);
    if (it == m_entries.end())
        throw std::logic_error("ModelRegistry: type not registered: " + typeName.toStdString());
    if (it->object)
        return it->object;
    if (!it->lazy)
        throw std::logic_error("ModelRegistry: permanent object is gone: " + typeName.toStdString());
    QObject *object = it->factory();
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    // The factory may have looked up other lazy models, which can rehash the table.
    it = m_entries.find(typeName);
    it->object = object;
    it->made = ++m_made;
    it->ownerPage = m_navigator ? m_navigator->currentPageId() : 0;
    qCDebug(lcCore) << "built" << typeName << "for page" << it->ownerPage;
    return object;
}

QObject *ModelRegistry::existing(const QByteArray &typeName) const
{
    return m_entries.value(typeName).object.data();
}

void ModelRegistry::reportMissing(const QByteArray &typeName)
{
    qCCritical(lcCore).noquote() << "❌ 未注册的模型 " + QString::fromUtf8(typeName);
}

void ModelRegistry::releasePage(int pageId)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!it->lazy || !it->object || it->ownerPage != pageId)
            continue;
        QObject *object = it->object;
        // Emptied before onClose() runs, so lookups no longer hand out the object being closed.
        it->object.clear();
        it->ownerPage = 0;
        // Found by its exact signature in the meta-object, so onClose() must be a slot or
        // invokable; models without it are just deleted.
        if (object->metaObject()->indexOfMethod("onClose()") >= 0)
            QMetaObject::invokeMethod(object, "onClose", Qt::DirectConnection);
        // Later, because the page's items may still hold bindings to it in this event.
        object->deleteLater();
        emit released(QString::fromUtf8(it.key()));
    }
}

ModelRegistry *ModelRegistry::instance()
{
    return registryInstance();
}

void ModelRegistry::setInstance(ModelRegistry *registry)
{
    registryInstance() = registry;
}

} // namespace quorix
