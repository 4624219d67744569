#pragma once

#include "identity/uid2/NodeTreeCreator.h"

namespace Uid2 {

// Option 10 becomes a "PACKAGE" node (a VersionInfoNode) under the parent.
class PackageNodeOptionHandler : public NodeTreeCreator::OptionHandler
{
public:
    static constexpr const char* kNodeName = "PACKAGE";

    PackageNodeOptionHandler() = default;
    ~PackageNodeOptionHandler() override;

    [[nodiscard]] ErrorCode createNodesForOption(Uid::OptionIterator* cursor,
                                                 std::shared_ptr<Bx3Node> parent) override;
};

}  // namespace Uid2
