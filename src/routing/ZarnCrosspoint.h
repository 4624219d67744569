#pragma once

#include "protocol/DebugProtocolCard.h"
#include "runtime/TimerService.h"

class CrosspointHardwareInterface;

// The video crosspoint hardware of a frame as a whole: its start-up, its
// router for the VIDEO layer, its chip temperatures, standby, a periodic
// tick on the timer service and the chips of card 0 for the debug protocol.
class ZarnCrosspoint : public TimerService::CallbackInterface, public DebugProtocolCard
{
public:
    // The timer service is the process's unless a test brings its own.
    explicit ZarnCrosspoint(TimerService* timerService = nullptr);
    // Unregisters the tick.
    ~ZarnCrosspoint() override;
    ZarnCrosspoint(const ZarnCrosspoint&) = delete;
    ZarnCrosspoint& operator=(const ZarnCrosspoint&) = delete;

    // True once the hardware is ready.
    virtual bool init() = 0;
    virtual CrosspointHardwareInterface* getCrosspointHardwareInterface() = 0;
    virtual int getHighestCurrentTemperature() { return 0; }
    // Degrees Celsius.
    virtual float getAvarageCurrentXpTemperature(unsigned char) { return 0.0f; }
    virtual void enterStandby() {}
    virtual void exitStandby() {}

protected:
    TimerService* timerService_;
};
