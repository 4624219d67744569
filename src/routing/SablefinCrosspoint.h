#pragma once

#include "routing/CrosspointHardwareInterface.h"
#include "routing/ZarnCrosspoint.h"

#include <array>

// The video crosspoint of the four-slot frame, which has no crosspoint
// chips: the routing engine keeps the whole state, so connect, disconnect
// and commit are accepted and change nothing, and no input ever shows a
// signal. As a ZarnCrosspoint it has no chips, no temperatures, no standby
// and no tick; the crosspoint start-up neither initialises it nor registers
// it with the timer service.
class SablefinCrosspoint : public ZarnCrosspoint, public CrosspointHardwareInterface
{
public:
    // Eight lanes; the frame's VIDEO layer uses the first four.
    static constexpr unsigned kPortCount = 8;

    // The timer service is only what ZarnCrosspoint unregisters from.
    explicit SablefinCrosspoint(TimerService* timerService = nullptr);
    ~SablefinCrosspoint() override;

    void tick() override {}
    bool init() override { return true; }
    CrosspointHardwareInterface* getCrosspointHardwareInterface() override { return this; }
    float getAvarageCurrentXpTemperature(unsigned char) override { return 0.0f; }
    void enterStandby() override {}
    void exitStandby() override {}

    const char* DebugProtocol__ChipName(unsigned char, unsigned char) override { return ""; }
    using DebugProtocolCard::DebugProtocol__ChipName;
    unsigned int DebugProtocol__Read(unsigned char, unsigned char, unsigned char, unsigned char,
                                     unsigned char, unsigned char*) override
    {
        return 0;
    }
    using DebugProtocolCard::DebugProtocol__Read;
    unsigned int DebugProtocol__Write(unsigned char, unsigned char, unsigned char, unsigned char,
                                      unsigned char, unsigned char*) override
    {
        return 0;
    }
    using DebugProtocolCard::DebugProtocol__Write;

    const unsigned char* getInputSignalStatus() override { return inputSignalStatus_.data(); }
    unsigned getInputPortCount() override { return kPortCount; }
    unsigned getOutputPortCount() override { return kPortCount; }
    // The layer does not look at what these do.
    void connect(unsigned int, unsigned int) override {}
    void disconnect(unsigned int, unsigned int) override {}
    RefusedOutputs commit() override { return {}; }
    void handleSignalPresentChanged(unsigned int, bool) override {}

private:
    // 0: no signal, on every input, for good.
    std::array<unsigned char, kPortCount> inputSignalStatus_{};
};
