#pragma once

#include "daemon/FrameApplication.h"

class SpiBus;

// The matrix daemon of the 16-slot frame ("core"): the common start-up,
// then the frame's own hardware and subsystems. Its debug cards' chips are
// the crosspoint chips of the motherboard.
class Application : public FrameApplication
{
public:
    static constexpr unsigned int kSpiBusCount = 3;
    static const char* const kSpiBuses[kSpiBusCount];
    // How long the reset lines are held low, and how long the chips get
    // after the release.
    static constexpr unsigned int kResetPulseMs = 20;

    explicit Application(ArgumentParser* parser);
    ~Application() override;

    int setup() override;
    void cleanup() override {}
    void start() override;
    void stop() override;

protected:
    // Pulses the reset lines when asked, opens the chassis buses, starts the
    // GPIO expander and switches the board power on; 0, or -1 after a boot
    // failure (logged).
    int hardwareSetup(bool resetHardware);
    int initSpi();
    // /SYS/DEBUG with the boot and power lines of the boards.
    void createSystemDebugView();

private:
    // The platform's buses, shared with every other user of the node.
    SpiBus* spiBuses_[kSpiBusCount] = {};
};
