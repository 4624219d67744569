/*
 * Passes the name and port on to ZarnPortStatusNode's own factory and returns the node it makes,
 * leaving the room configuration unread.
 */
#include "boards/ZarnPortStatusNodeBuilder.h"

#include "boards/ZarnPortStatusNode.h"

std::shared_ptr<Bx3Node> ZarnPortStatusNodeBuilder::createPortStatusNode(const char* name,
                                                                         LogicalPort* port,
                                                                         RoomConfig*)
{
    return ZarnPortStatusNode::create(name, port);
}
