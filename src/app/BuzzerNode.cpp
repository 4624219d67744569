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

// False when the beeper refused the event; one that is not there at all is
// skipped (logged at start).
bool beepStarts()
{
    std::lock_guard<std::mutex> guard(beepMutex);
    return activeBeeps++ != 0 || Buzzer::getInstance().beep(true) == 0;
}

bool beepEnds()
{
    std::lock_guard<std::mutex> guard(beepMutex);
    return activeBeeps == 0 || --activeBeeps != 0 || Buzzer::getInstance().beep(false) == 0;
}

// A beeper that refused an event did not sound as asked.
class BeepOutcome : public RequestWait::Outcome
{
public:
    explicit BeepOutcome(bool soundedAsAsked) : sounded(soundedAsAsked) {}
    const bool sounded;
};

Bx3ErrorCodes_t answerFor(bool sounded)
{
    return sounded ? BX3_OK : BX3_INTERNAL_ERROR;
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
        const bool on = beepStarts();
        std::this_thread::sleep_for(std::chrono::milliseconds(kBeepMs));
        const bool off = beepEnds();
        return answerFor(on && off);
    }
    // The pass after the beep: its answer.
    if (const RequestWait::Outcome* outcome = waits->replay(kBeepStep)) {
        return answerFor(static_cast<const BeepOutcome*>(outcome)->sounded);
    }
    if (waits->isWaiting()) {
        return BX3_OK;
    }
    const bool on = beepStarts();
    // Ended by the deadline: nothing answers the step before it.
    (void)waits->wait(kBeepStep, RequestWait::Clock::now() + std::chrono::milliseconds(kBeepMs),
                      [on]() -> std::shared_ptr<const RequestWait::Outcome> {
                          const bool off = beepEnds();
                          return std::make_shared<BeepOutcome>(on && off);
                      });
    return BX3_OK;
}
