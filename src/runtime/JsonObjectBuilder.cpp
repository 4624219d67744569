/*
 * Serialises the builder's document as compact text through jsonToString, which only reads it.
 */
#include "runtime/JsonObjectBuilder.h"

#include "runtime/JsonToString.h"

namespace bxr {
namespace jsonutils {

std::string JsonObjectBuilder::build() &&
{
    return jsonToString(document_, false);
}

}  // namespace jsonutils
}  // namespace bxr
