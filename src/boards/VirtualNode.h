#pragma once

#include "objecttree/NodePath.h"
#include "runtime/String.h"

#include <vector>

// One virtual child of a board node: a virtual property of its parent whose
// name is the child's name and whose value is the real node's path.
struct VirtualNode
{
    String name;
    // The parent's path and the name.
    NodePath virtualPath;
    // The property's value split at "/".
    NodePath realRemotePath;
};

// A board node that carries virtual children, in the order found.
struct VirtualNodeParent
{
    NodePath path;
    std::vector<VirtualNode> children;
};
