#pragma once

#include "objecttree/Bx3Node.h"

namespace Uid2 {

class EolTestInterface;

// Node "EOLTEST": the end-of-line test id as 32 lowercase hex digits
// (property "EolTestId", read-only).
class EolTestNode : public Bx3Node
{
public:
    static constexpr const char* kName = "EOLTEST";

    explicit EolTestNode(const EolTestInterface& test);
    ~EolTestNode() override;
};

}  // namespace Uid2
