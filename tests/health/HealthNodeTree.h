#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A child of /HEALTH as a test builds it: a node whose texts it sets by
// name, adding each property the first time.
class HealthChild
{
public:
    HealthChild(Bx3Node& parent, const char* name) : node(std::make_shared<Bx3Node>(name))
    {
        parent.addChildNode(node);
    }
    HealthChild& set(const char* property, const std::string& text)
    {
        std::shared_ptr<Property> found = node->getPropertyPointer(property);
        if (!found) {
            found = std::make_shared<PropertyText>(property, "", 100);
            node->addProperty(found);
        }
        EXPECT_EQ(static_cast<PropertyText&>(*found).setValue(text.c_str()), BX3_OK);
        return *this;
    }

    std::shared_ptr<Bx3Node> node;
};

inline std::string valueOf(Bx3Node& node, const char* property)
{
    std::string text;
    std::shared_ptr<Property> found = node.getPropertyPointer(property);
    if (found) {
        EXPECT_EQ(found->getValueText(text), BX3_OK);
    }
    return text;
}
