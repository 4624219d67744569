#include "app/BuzzerNode.h"

#include "app/Buzzer.h"
#include "protocol/RequestWait.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {
constexpr const char* kBeepStep = "buzzer:beep";

// Beeps of several clients overlap: the tone stays on until the last ends.
std::mutex beepMutex;
unsigned int activeBeeps = 0;

void beepStarts()
{
    std::lock_guard<std::mutex> guard(beepMutex);
    if (activeBeeps++ == 0) {
        (void)Buzzer::getInstance().beep(true);
    }
}

void beepEnds()
{
    std::lock_guard<std::mutex> guard(beepMutex);
    if (activeBeeps != 0 && --activeBeeps == 0) {
        (void)Buzzer::getInstance().beep(false);
    }
}
}  // namespace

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
    RequestWait* waits = RequestWait::current();
    if (waits == nullptr) {
        beepStarts();
        std::this_thread::sleep_for(std::chrono::milliseconds(kBeepMs));
        beepEnds();
        return BX3_OK;
    }
    // The pass after the beep: its answer.
    if (waits->replay(kBeepStep) != nullptr || waits->isWaiting()) {
        return BX3_OK;
    }
    beepStarts();
    // Ended by the deadline: nothing answers the step before it.
    (void)waits->wait(kBeepStep, RequestWait::Clock::now() + std::chrono::milliseconds(kBeepMs),
                      []() -> std::shared_ptr<const RequestWait::Outcome> {
                          beepEnds();
                          return std::make_shared<RequestWait::Outcome>();
                      });
    return BX3_OK;
}
