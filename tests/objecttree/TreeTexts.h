#pragma once

// What a property or one of the tree's name lists holds, as plain strings a
// test compares.
#include "objecttree/Property.h"
#include "objecttree/StringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tree_test {

inline std::string textOf(Property& property)
{
    std::string text;
    EXPECT_EQ(property.getValueText(text), BX3_OK);
    return text;
}

inline std::vector<std::string> namesOf(const StringList& list)
{
    std::vector<std::string> out;
    for (unsigned int i = 0; i < list.getElementCount(); ++i) {
        out.push_back(list.getElement(i));
    }
    return out;
}

}  // namespace tree_test
