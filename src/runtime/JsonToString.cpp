/*
 * Serialises a RapidJSON value by letting it replay itself as events into a writer, which appends
 * the text to an in-memory buffer.
 */
#include "runtime/JsonToString.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace bxr {
namespace jsonutils {

std::string jsonToString(const rapidjson::Value& value, bool pretty)
{
    rapidjson::StringBuffer buffer;
    if (pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
    }
    // The length comes from the buffer, so the copy needs no search for a terminator.
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace jsonutils
}  // namespace bxr
