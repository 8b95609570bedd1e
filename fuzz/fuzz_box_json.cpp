// libFuzzer target: one line of what `quorix-box load` reads — {"key": K, "value": V} in typed
// JSON. A line that is not typed JSON must end in an exception with a reason (load reports it
// and writes nothing); one that is read must be lossless: written as typed JSON and read again
// it gives the same key and value, and so does the value put into a box and read back from
// the file.

#include "TypedJson.h"
#include "store/BoxError.h"
#include "store/BoxStore.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace quorix;
using namespace quorix::store;
using tools::Json;

namespace {

[[noreturn]] void lost(const char *what, const Json &before, const Json &after) {
    std::fprintf(stderr, "%s is not lossless:\n%s\n%s\n", what, before.dump().c_str(), after.dump().c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.store.warning=false\nquorix.store.info=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    BoxKey key;
    BoxValue value;
    try {
        const Json j =
            Json::parse(reinterpret_cast<const char *>(data), reinterpret_cast<const char *>(data) + size);
        if (!j.is_object() || !j.contains("key") || !j.contains("value") || j.size() != 2)
            return 0;
        key = tools::keyFromJson(j["key"]);
        value = tools::valueFromJson(j["value"]);
    } catch (const std::exception &) {
        return 0;
    }

    const Json keyJson = tools::keyToJson(key);
    const Json valueJson = tools::valueToJson(value);
    try {
        if (tools::keyToJson(tools::keyFromJson(keyJson)) != keyJson)
            lost("a key", keyJson, tools::keyToJson(tools::keyFromJson(keyJson)));
        if (tools::valueToJson(tools::valueFromJson(valueJson)) != valueJson)
            lost("a value", valueJson, tools::valueToJson(tools::valueFromJson(valueJson)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "typed JSON written by the tool does not read again: %s\n%s\n%s\n", e.what(),
                     keyJson.dump().c_str(), valueJson.dump().c_str());
        std::abort();
    }

    // Through a box file, as load writes it and dump reads it.
    static QTemporaryDir dir;
    {
        BoxStore store(dir.path());
        store.codecs().setGenericFallback(true);
        Box *box = store.openBox(QStringLiteral("fuzz"));
        box->clear();
        box->put(key, value);
        store.closeAll();
    }
    BoxStore store(dir.path());
    store.codecs().setGenericFallback(true);
    const Json stored = tools::valueToJson(store.openBox(QStringLiteral("fuzz"))->get(key));
    if (stored != valueJson)
        lost("a value stored in a box", valueJson, stored);
    store.closeAll();
    return 0;
}
