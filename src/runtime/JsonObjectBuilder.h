#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

namespace bxr {
namespace jsonutils {

// Builds a small JSON object of text members in one expression:
//   JsonObjectBuilder().with("error", "Connection lost").build()
class JsonObjectBuilder
{
public:
    JsonObjectBuilder() { document_.SetObject(); }
    JsonObjectBuilder(JsonObjectBuilder&& other) noexcept { document_.Swap(other.document_); }
    JsonObjectBuilder(const JsonObjectBuilder&) = delete;
    JsonObjectBuilder& operator=(const JsonObjectBuilder&) = delete;

    // Key and value are referenced, not copied: pass string literals only.
    // A key already present gets the new value.
    template <std::size_t KeySize, std::size_t ValueSize>
    JsonObjectBuilder&& with(const char (&key)[KeySize], const char (&value)[ValueSize]) &&
    {
        const auto keyRef = rapidjson::StringRef(key, KeySize - 1);
        const auto valueRef = rapidjson::StringRef(value, ValueSize - 1);
        auto found = document_.FindMember(rapidjson::Value(keyRef));
        if (found != document_.MemberEnd()) {
            found->value.SetString(valueRef);
        } else {
            document_.AddMember(keyRef, valueRef, document_.GetAllocator());
        }
        return std::move(*this);
    }

    // Compact JSON text of the object.
    std::string build() &&;
    rapidjson::Document getDocument() && { return std::move(document_); }

private:
    rapidjson::Document document_;
};

}  // namespace jsonutils
}  // namespace bxr
