#pragma once
// "Typed JSON": a lossless JSON form of every box value, used by quorix-box dump and load.
// Plain JSON for null, booleans, strings, integers, lists and string-keyed maps; tagged
// objects ("$double", "$bytes", "$map", "$record", ...) for everything else.

#include "store/BoxKey.h"
#include "store/BoxValue.h"

#include <nlohmann/json.hpp>

namespace quorix::tools {

using Json = nlohmann::ordered_json;

Json keyToJson(const store::BoxKey &key);
Json valueToJson(const store::BoxValue &value);

// Throw std::runtime_error with a short reason on input that is not typed JSON.
store::BoxKey keyFromJson(const Json &json);
store::BoxValue valueFromJson(const Json &json);

} // namespace quorix::tools
