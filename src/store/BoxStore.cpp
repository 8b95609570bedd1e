/*
 * Keeps the open boxes in m_open under their lower-cased names and holds the small bodies of
 * BoxKey, BoxObject and GenericRecord. After init sets the directory, a box enters the map through
 * openBox, or through openDetached and a later adopt. forget moves a box on to m_closed instead of
 * destroying it, so pointers handed out earlier still point at an object.
 */
#include "BoxStore.h"

#include "BoxError.h"
#include "BoxObject.h"
#include "StoreLog.h"

Q_LOGGING_CATEGORY(lcStore, "quorix.store")

namespace quorix::store {

QString BoxKey::describe() const {
    return m_isInt ? QString::number(m_int) : QLatin1Char('"') + m_string + QLatin1Char('"');
}

void BoxObject::save() {
    if (!m_box)
        throw BoxError("This record is not in a box.");
    // shared_from_this works only while a shared_ptr owns this record; otherwise it throws
    // std::bad_weak_ptr.
    m_box->put(m_key, BoxValue(shared_from_this()));
}

void BoxObject::deleteFromBox() {
    if (!m_box)
        throw BoxError("This record is not in a box.");
    m_box->remove(m_key);
}

bool GenericRecord::equals(const BoxObject &other) const {
    auto *o = dynamic_cast<const GenericRecord *>(&other);
    return o && o->m_typeId == m_typeId && o->m_fields == m_fields;
}

BoxStore::~BoxStore() {
    closeAll();
}

void BoxStore::init(const QString &directory) {
    m_directory = directory;
    // A lone "/" stays, while "/data//" becomes "/data".
    while (m_directory.size() > 1 &&
           (m_directory.endsWith(QLatin1Char('/')) || m_directory.endsWith(QLatin1Char('\\'))))
        m_directory.chop(1);
}

Box *BoxStore::openBox(const QString &name) {
    if (m_directory.isEmpty())
        throw BoxError("The box store has no directory; call init() first.");
    const QString lower = name.toLower();
    if (auto it = m_open.find(lower); it != m_open.end())
        return it->second.get();
    std::unique_ptr<Box> box(new Box(this, m_directory, lower, m_codecs));
    // Opened before it is registered: if open() throws, the box is destroyed and m_open is
    // unchanged.
    box->open();
    Box *raw = box.get();
    m_open.emplace(lower, std::move(box));
    return raw;
}

std::unique_ptr<Box> BoxStore::openDetached(const QString &name) const {
    if (m_directory.isEmpty())
        throw BoxError("The box store has no directory; call init() first.");
    std::unique_ptr<Box> box(new Box(const_cast<BoxStore *>(this), m_directory, name.toLower(), m_codecs));
    box->open();
    return box;
}

Box *BoxStore::adopt(std::unique_ptr<Box> box) {
    if (m_open.count(box->name()))
        throw BoxError(QStringLiteral("Box \"%1\" is open already.").arg(box->name()));
    Box *raw = box.get();
    m_open.emplace(raw->name(), std::move(box));
    return raw;
}

Box *BoxStore::box(const QString &name) const {
    auto it = m_open.find(name.toLower());
    if (it == m_open.end())
        throw BoxError(QStringLiteral("Box not found. Did you forget to open box \"%1\"?").arg(name));
    return it->second.get();
}

QStringList BoxStore::damagedBoxes() const {
    QStringList out;
    for (const auto &[name, box] : m_open)
        if (box->damage())
            out.append(name);
    out.sort();
    return out;
}

bool BoxStore::isOpen(const QString &name) const {
    return m_open.count(name.toLower()) > 0;
}

void BoxStore::forget(Box *box) {
    auto it = m_open.find(box->name());
    // Compares the pointer too, since a detached box can share its name with an open one, which
    // must stay.
    if (it != m_open.end() && it->second.get() == box) {
        m_closed.push_back(std::move(it->second));
        m_open.erase(it);
    }
}

void BoxStore::closeAll() {
    // Starts from begin() each time because closing has to take the box out of m_open, as forget
    // does; the loop ends only once the map is empty.
    while (!m_open.empty())
        m_open.begin()->second->close();
}

} // namespace quorix::store
