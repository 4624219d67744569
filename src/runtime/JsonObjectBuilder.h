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
    JsonObjectBuilder() { m_document.SetObject(); }
    JsonObjectBuilder(JsonObjectBuilder&& other) noexcept { m_document.Swap(other.m_document); }
    JsonObjectBuilder(const JsonObjectBuilder&) = delete;
    JsonObjectBuilder& operator=(const JsonObjectBuilder&) = delete;

    // Key and value are referenced, not copied: pass string literals only.
    // A key already present gets the new value.
    template <std::size_t KeySize, std::size_t ValueSize>
    JsonObjectBuilder&& with(const char (&key)[KeySize], const char (&value)[ValueSize]) &&
    {
        const auto keyRef = rapidjson::StringRef(key, KeySize - 1);
        const auto valueRef = rapidjson::StringRef(value, ValueSize - 1);
        auto found = m_document.FindMember(rapidjson::Value(keyRef));
        if (found != m_document.MemberEnd()) {
            found->value.SetString(valueRef);
        } else {
            m_document.AddMember(keyRef, valueRef, m_document.GetAllocator());
        }
        return std::move(*this);
    }

    // Compact JSON text of the object.
    std::string build() &&;
    rapidjson::Document getDocument() && { return std::move(m_document); }

private:
    rapidjson::Document m_document;
};

}  // namespace jsonutils
}  // namespace bxr
