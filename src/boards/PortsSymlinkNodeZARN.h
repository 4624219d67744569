#pragma once

#include "routing/PortsSymlinkNode.h"

// The mirror the frame uses for every PARAMETERS node and below: its rows
// are stored under the board type the board manager recorded for the port
// (the part number of the board it sits on), and its sub-mirrors are of
// its own kind.
class PortsSymlinkNodeZARN : public PortsSymlinkNode
{
public:
    using PortsSymlinkNode::PortsSymlinkNode;

    std::shared_ptr<SymlinkNode> createSubSymlinkNode(
        const char* name, const std::shared_ptr<Bx3Node>& target) override;

protected:
    std::string getBoardType() const override;
};
