#pragma once

#include "daemon/FrameApplication.h"

#include <memory>

class EthernetLinkHandlerThread;
class Gpio;
class SablefinEthernetNetwork;
class SablefinEthernetNode;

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

    [[nodiscard]] int setup() override;
    void start() override;
    void stop() override;

    // The frame has no chips the debug protocol could reach.

protected:
    // Pulses the reset lines when asked, opens the chassis bus, starts the
    // expander and sets the board lines up with the power off; 0, or -1
    // after a boot failure (logged).
    [[nodiscard]] int hardwareSetup(bool resetHardware);
    // /SYS/DEBUG with the boot lines and the power switch of the boards.
    void createSystemDebugView();
    // The two switches, programmed once, their link polling (started by
    // start()) and /MANAGEMENT/ETHERNET.
    void initEthernetNetwork();

private:
    // Pins of the expander, which gpio_ owns; null until the hardware set-up
    // made them.
    std::shared_ptr<Gpio> powerEnablePin_;
    std::shared_ptr<Gpio> bootRsPin_;
    std::shared_ptr<Gpio> bootEthPin_;
    // The crosspoint start-up's update and reset lines (frame lines 4 and
    // 0); the frame has no chips to take them.
    std::shared_ptr<Gpio> xpSetPin_;
    std::shared_ptr<Gpio> hsmbResetPin_;
    // The AUDIO layer refers to it as its crosspoint hardware.
    std::shared_ptr<SablefinEthernetNetwork> ethernetNetwork_;
    std::shared_ptr<SablefinEthernetNode> ethernetNode_;
    // Polls the PHYs of the ETHERNET node's ports: stopped before they go.
    std::unique_ptr<EthernetLinkHandlerThread> linkThread_;
};
