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
    buzzer.beep(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(kBeepMs));
    buzzer.beep(false);
    return BX3_OK;
}
