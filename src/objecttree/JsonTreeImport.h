#pragma once

#include <rapidjson/document.h>

#include <memory>
#include <string>

class Bx3Node;

namespace bxr {
namespace jsonutils {

// Mirrors a JSON object into the tree below node: objects become child
// nodes, strings, booleans and 32-bit integers read-only properties
// (PropertyText of at most kImportedTextLength characters, PropertyBool,
// PropertyInteger). An array "items" is numbered from 1: its objects become
// the sibling nodes items1, items2, ..., its other values the properties
// items1, items2, ... of a child node "items". Other values are ignored.
//
// Importing again updates the properties in place (only those whose value
// changed notify) and adds what is new; nothing is removed. A member whose
// JSON type no longer matches its existing property is left as it is.
int buildOrUpdateTree(Bx3Node* node, const rapidjson::Value& object);

void buildOrUpdateTreeElement(Bx3Node* node, const std::string& key, const rapidjson::Value& value);

// The child named name, made and added when there is none.
std::shared_ptr<Bx3Node> createBx3ChildNodeIfNotExists(Bx3Node* node, const char* name);

// The property named name, made read-only and added when there is none,
// then given the value; none when a property of another type has the name or
// the value is refused. Instances: (PropertyText, const char*),
// (PropertyBool, bool), (PropertyInteger, int).
template <class P, class V>
std::shared_ptr<P> createOrUpdateProperty(Bx3Node* node, const char* name, const V& value);

constexpr unsigned int kImportedTextLength = 64;

}  // namespace jsonutils
}  // namespace bxr
