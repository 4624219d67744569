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

    // Answers success after the beep, also when the beeper is not usable,
    // 10 when a write failed. In a client's request the beep ends by its
    // deadline, and the processor serves others meanwhile (RequestWait);
    // elsewhere the caller waits.
    [[nodiscard]] Bx3ErrorCodes_t beepMethodCallback(ArgumentList* arguments, char* out,
                                                     unsigned int outLength);

private:
    ObjectMethod<BuzzerNode> beep_;
};
