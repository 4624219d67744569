#pragma once

#include <rapidjson/document.h>

#include <string>

namespace bxr {
namespace jsonutils {

// The value as JSON text: RapidJSON's PrettyWriter layout when pretty,
// else compact.
std::string jsonToString(const rapidjson::Value& value, bool pretty);

}  // namespace jsonutils
}  // namespace bxr
