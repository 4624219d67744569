/*
 * Appends a node's name to the list, or "" for null.
 */
#include "objecttree/ChildNodeNameList.h"

#include "objecttree/Bx3Node.h"

void ChildNodeNameList::addChildNode(Bx3Node* node)
{
    pushBackElement(node != nullptr ? node->getName() : "");
}
