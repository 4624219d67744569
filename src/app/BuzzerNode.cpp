#include "app/BuzzerNode.h"

#include "app/Buzzer.h"

#include <chrono>
#include <thread>

BuzzerNode::BuzzerNode()
    : Bx3Node("BUZZER"), beep_("beep", this, &BuzzerNode::beepMethodCallback, 0)
{
    beep_.setManual("Beeps the buzzer");
    addMethod(&beep_);
}

BuzzerNode::~BuzzerNode()
{
    removeMethod(&beep_);
}

Bx3ErrorCodes_t BuzzerNode::beepMethodCallback(ArgumentList*, char*, unsigned int)
{
    Buzzer& buzzer = Buzzer::getInstance();
    const bool on = buzzer.beep(true) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBeepMs));
    const bool off = buzzer.beep(false) == 0;
    // A beeper that refused an event did not sound as asked; one that is not
    // there at all is skipped (logged at start).
    return on && off ? BX3_OK : BX3_INTERNAL_ERROR;
}
