#pragma once

#include "identity/uid2/NodeTreeCreator.h"

namespace Uid2 {

// Option 20 becomes an "EOLTEST" node under the parent.
class EolTestNodeOptionHandler : public NodeTreeCreator::OptionHandler
{
public:
    EolTestNodeOptionHandler() = default;
    ~EolTestNodeOptionHandler() override;

    [[nodiscard]] ErrorCode createNodesForOption(Uid::OptionIterator* cursor,
                                                 std::shared_ptr<Bx3Node> parent) override;
};

}  // namespace Uid2
