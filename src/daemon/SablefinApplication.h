#pragma once

#include "daemon/FrameApplication.h"

#include <memory>

class Gpio;

// The daemon of the four-slot frame ("coresf"): the matrix daemon's shape
// on a frame without crosspoint chips, SPI buses or power combiner. The boot
// and power lines of its boards are pins of the frame's MAX7314, and the
// boards get their power only once the daemon starts.
class SablefinApplication : public FrameApplication
{
public:
    // The board lines on the MAX7314.
    static constexpr unsigned char kPowerEnablePin = 8;  // active low
    static constexpr unsigned char kBootEthPin = 9;
    static constexpr unsigned char kBootRsPin = 10;
    // How long the reset lines are held low, and how long the motherboard
    // gets after the release.
    static constexpr unsigned int kResetPulseMs = 50;

    explicit SablefinApplication(ArgumentParser* parser);
    ~SablefinApplication() override;

    int setup() override;
    void start() override;
    void stop() override;

    // The frame has no chips the debug protocol could reach.

protected:
    // Pulses the reset lines when asked, opens the chassis bus, starts the
    // expander and sets the board lines up with the power off; 0, or -1
    // after a boot failure (logged).
    int hardwareSetup(bool resetHardware);
    // /SYS/DEBUG with the boot lines and the power switch of the boards.
    void createSystemDebugView();

private:
    // Pins of the expander, which gpio_ owns; null until the hardware set-up
    // made them.
    std::shared_ptr<Gpio> powerEnablePin_;
    std::shared_ptr<Gpio> bootRsPin_;
    std::shared_ptr<Gpio> bootEthPin_;
};
