#pragma once

#include "objecttree/StringList.h"

class Bx3Node;

// Names of child nodes, as a listing or a subscription gives them.
class ChildNodeNameList : public StringList
{
public:
    ChildNodeNameList() = default;
    ChildNodeNameList(const ChildNodeNameList& other) = default;
    ~ChildNodeNameList() override = default;

    void addChildNodeName(const char* name) { pushBackElement(name); }
    void addChildNode(Bx3Node* node);
};
