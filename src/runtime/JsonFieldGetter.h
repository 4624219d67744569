#pragma once

#include <rapidjson/document.h>

#include <string>
#include <system_error>

#include "runtime/JsonFieldGetterError.h"
#include "runtime/Result.h"

namespace bxr {
namespace jsonutils {

// Reads typed members of a JSON object in one chained expression; the first
// failure is carried to the end, so the caller tests once:
//   auto port = JsonFieldGetter(doc).fromObject("data").getInt("port");
//   if (port.hasError()) ... port.error().message() ...
class JsonFieldGetter
{
public:
    // Not owned; must outlive the getter.
    explicit JsonFieldGetter(rapidjson::Value& object);

    old::Result<int> getInt(const std::string& key) &&;
    old::Result<bool> getBool(const std::string& key) &&;
    old::Result<std::string> getString(const std::string& key) &&;
    JsonFieldGetter fromObject(const std::string& key) &&;

    std::error_code error() const { return error_; }

private:
    JsonFieldGetter(std::error_code error, rapidjson::Value* value);

    // The member named key, or null with error_ set.
    rapidjson::Value* member(const std::string& key, std::error_code& error) const;

    std::error_code error_;
    rapidjson::Value* value_;
};

}  // namespace jsonutils
}  // namespace bxr
