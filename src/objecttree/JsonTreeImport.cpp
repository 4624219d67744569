/*
 * Turns a parsed JSON object into nodes and properties by mutual recursion. buildOrUpdateTree
 * walks the members of an object and hands each one to buildOrUpdateTreeElement, which chooses by
 * JSON type: a property, a child node to descend into, or importArray, which leads back into the
 * same two functions. Nodes and properties are looked up by name before they are made, so a
 * repeated import lands on the existing ones. The outcome of a single property is dropped here, so
 * one refused value does not stop the rest.
 */
#include "objecttree/JsonTreeImport.h"

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyText.h"

#include <algorithm>

namespace bxr {
namespace jsonutils {

namespace {

// The unnamed pointer only selects the overload for the property type. createOrUpdateProperty
// passes a typed null, so it must not be dereferenced.
std::shared_ptr<PropertyText> makeProperty(const char* name, const PropertyText*)
{
    return std::make_shared<PropertyText>(name, nullptr, kImportedTextLength);
}

std::shared_ptr<PropertyBool> makeProperty(const char* name, const PropertyBool*)
{
    return std::make_shared<PropertyBool>(name);
}

std::shared_ptr<PropertyInteger> makeProperty(const char* name, const PropertyInteger*)
{
    return std::make_shared<PropertyInteger>(name, 0);
}

// The number advances for each element of either kind: "items": [{}, 5, {}] gives the nodes items1
// and items3 and the property items2 inside the node "items". Nested arrays extend the name:
// "items": [[7]] ends as property items11 in items/items1.
void importArray(Bx3Node* node, const std::string& key, const rapidjson::Value& array)
{
    // Wider than the element count can be, so that names never repeat.
    unsigned int number = 1;
    for (const rapidjson::Value& element : array.GetArray()) {
        const std::string name = key + std::to_string(number++);
        if (element.IsObject()) {
            buildOrUpdateTree(createBx3ChildNodeIfNotExists(node, name.c_str()).get(), element);
        } else {
            // The child node is made before the element's type is looked at, so an array holding
            // just a null still leaves a node, while an empty array makes none.
            buildOrUpdateTreeElement(createBx3ChildNodeIfNotExists(node, key.c_str()).get(), name,
                                     element);
        }
    }
}

}  // namespace

template <class P, class V>
std::shared_ptr<P> createOrUpdateProperty(Bx3Node* node, const char* name, const V& value)
{
    std::shared_ptr<Property> existing = node->getPropertyPointer(name);
    std::shared_ptr<P> property;
    if (existing) {
        property = std::dynamic_pointer_cast<P>(existing);
        if (!property) {
            return nullptr;
        }
    } else {
        property = makeProperty(name, static_cast<const P*>(nullptr));
        // Set before the property joins the node, so it is not reachable there in a writable
        // state.
        property->setReadOnly(true);
        node->addProperty(property);
    }
    // A property that refuses the value is no import of it.
    if (property->setValue(value) != BX3_OK) {
        return nullptr;
    }
    return property;
}

// The template's body is in this source file, so callers elsewhere can link only the combinations
// instantiated here.
template std::shared_ptr<PropertyText> createOrUpdateProperty<PropertyText, const char*>(
    Bx3Node*, const char*, const char* const&);
template std::shared_ptr<PropertyBool> createOrUpdateProperty<PropertyBool, bool>(Bx3Node*,
                                                                                  const char*,
                                                                                  const bool&);
template std::shared_ptr<PropertyInteger> createOrUpdateProperty<PropertyInteger, int>(Bx3Node*,
                                                                                       const char*,
                                                                                       const int&);

std::shared_ptr<Bx3Node> createBx3ChildNodeIfNotExists(Bx3Node* node, const char* name)
{
    std::shared_ptr<Bx3Node> child = node->getChildNode(name);
    if (!child) {
        child = std::make_shared<Bx3Node>(name);
        node->addChildNode(child);
    }
    return child;
}

int buildOrUpdateTree(Bx3Node* node, const rapidjson::Value& object)
{
    if (node == nullptr || !object.IsObject()) {
        return 0;
    }
    for (const auto& member : object.GetObject()) {
        buildOrUpdateTreeElement(
            node, std::string(member.name.GetString(), member.name.GetStringLength()),
            member.value);
    }
    return 0;
}

void buildOrUpdateTreeElement(Bx3Node* node, const std::string& key, const rapidjson::Value& value)
{
    if (value.IsObject()) {
        // The temporary shared pointer lives until the whole call expression ends, which keeps the
        // raw pointer valid during the recursion.
        buildOrUpdateTree(createBx3ChildNodeIfNotExists(node, key.c_str()).get(), value);
    } else if (value.IsString()) {
        // Cut here, so that an unchanged long text compares equal next time.
        const std::string text(value.GetString(),
                               std::min<size_t>(value.GetStringLength(), kImportedTextLength));
        createOrUpdateProperty<PropertyText, const char*>(node, key.c_str(), text.c_str());
    } else if (value.IsBool()) {
        createOrUpdateProperty<PropertyBool, bool>(node, key.c_str(), value.GetBool());
    } else if (value.IsInt()) {
        // IsInt holds only for integers that fit 32 bits signed: 3000000000 and 1.5 fall through
        // and are ignored.
        createOrUpdateProperty<PropertyInteger, int>(node, key.c_str(), value.GetInt());
    } else if (value.IsArray()) {
        importArray(node, key, value);
    }
}

}  // namespace jsonutils
}  // namespace bxr
