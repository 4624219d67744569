#pragma once

#include "objecttree/ArgumentList.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ObjectMethod.h"

// /SYS/CECU/BUZZER: one method that beeps for 200 ms.
class BuzzerNode : public Bx3Node
{
public:
    static constexpr unsigned kBeepMs = 200;

    BuzzerNode();
    ~BuzzerNode() override;

    // Blocks the command processor for the length of the beep; answers
    // success also when the beeper is not usable, 10 when a write failed.
    [[nodiscard]] Bx3ErrorCodes_t beepMethodCallback(ArgumentList* arguments, char* out,
                                                     unsigned int outLength);

private:
    ObjectMethod<BuzzerNode> beep_;
};
