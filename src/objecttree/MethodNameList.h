#pragma once

#include "objecttree/StringList.h"

// Names of the methods of a node, in the node's order.
class MethodNameList : public StringList
{
public:
    MethodNameList() = default;
    ~MethodNameList() override = default;
};
