#pragma once
// The box store: one directory of boxes and the record codecs they use.

#include "Box.h"
#include "CodecRegistry.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quorix::store {

class BoxStore {
public:
    BoxStore() = default;
    explicit BoxStore(const QString &directory) { init(directory); }
    ~BoxStore();
    BoxStore(const BoxStore &) = delete;
    BoxStore &operator=(const BoxStore &) = delete;

    // Sets the directory of every box (created with its parents when a box opens).
    void init(const QString &directory);
    const QString &directory() const { return m_directory; }

    CodecRegistry &codecs() { return m_codecs; }
    void registerCodec(RecordCodec codec) { m_codecs.add(std::move(codec)); }

    // Opens the box (its name lower-cased) or returns it when already open. Throws BoxError;
    // a failed open leaves no lock behind.
    Box *openBox(const QString &name);
    // Opens a box without registering it, so that another thread can do the work of opening it
    // while this one goes on; hand it back with adopt() on the store's thread. The store must
    // not change meanwhile (no codecs registered, no box of that name opened). Throws BoxError.
    std::unique_ptr<Box> openDetached(const QString &name) const;
    // Registers a box opened with openDetached; throws BoxError when one of its name is open.
    Box *adopt(std::unique_ptr<Box> box);
    // An open box by name; throws BoxError when it is not open.
    Box *box(const QString &name) const;
    bool isOpen(const QString &name) const;
    // The open boxes whose open found damage and cut it off (see Box::damage()), by name.
    QStringList damagedBoxes() const;
    void closeAll();

private:
    friend class Box;
    void forget(Box *box);

    QString m_directory;
    CodecRegistry m_codecs;
    std::unordered_map<QString, std::unique_ptr<Box>> m_open;
    // Closed boxes stay allocated so that a stale pointer reports "closed" instead of crashing.
    std::vector<std::unique_ptr<Box>> m_closed;
};

} // namespace quorix::store
