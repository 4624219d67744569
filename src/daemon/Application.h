#pragma once

#include "app/SerialControllerNode.h"
#include "app/ZarnGpio.h"
#include "daemon/ApplicationCommon.h"
#include "protocol/DebugProtocolBoard.h"
#include "runtime/ExternalProcess.h"

#include <cstdio>

class I2cBus;
class SpiBus;
class SystemNode;

// The matrix daemon of the 16-slot frame ("core"): the common start-up,
// then the frame's own hardware and subsystems; its main loop watches the
// console keys and the restart requests of /SYS. It is also the board the
// debug protocol asks for the product's cards and chips.
class Application : public ApplicationCommon, public DebugProtocolBoard
{
public:
    static constexpr unsigned int kLoopPeriodMs = 100;
    static constexpr const char* kProductName = "ZARN";
    static constexpr const char* kChassisI2cBus = "/dev/i2c-2";
    static constexpr unsigned int kSpiBusCount = 3;
    static const char* const kSpiBuses[kSpiBusCount];
    // How long the reset lines are held low, and how long the chips get
    // after the release and after the bus opened.
    static constexpr unsigned int kResetPulseMs = 20;
    static constexpr unsigned int kI2cSettleMs = 200;
    static constexpr unsigned int kStartupBeepMs = 200;

    explicit Application(ArgumentParser* parser);
    ~Application() override;

    int setup() override;
    void loop() override;
    void cleanup() override {}
    void start() override;
    void stop() override;

    // Where the loop reads its keys; standard input unless a test says.
    void setConsoleInput(FILE* in) { console_ = in; }

    const char* DebugProtocol__ProductName() override;
    const char* DebugProtocol__CardName(unsigned char card) override;
    using DebugProtocolBoard::DebugProtocol__CardName;
    const char* DebugProtocol__ChipName(unsigned char card, unsigned char chip) override;
    using DebugProtocolCard::DebugProtocol__ChipName;
    unsigned int DebugProtocol__Read(unsigned char card, unsigned char chip, unsigned char page,
                                     unsigned char address, unsigned char length, unsigned char* data) override;
    using DebugProtocolCard::DebugProtocol__Read;
    unsigned int DebugProtocol__Write(unsigned char card, unsigned char chip, unsigned char page,
                                      unsigned char address, unsigned char length, unsigned char* data) override;
    using DebugProtocolCard::DebugProtocol__Write;

    ZarnGpio& getGpio() { return gpio_; }

protected:
    // Pulses the reset lines when asked, opens the chassis buses, starts the
    // GPIO expander and switches the board power on; 0, or -1 after a boot
    // failure (logged).
    int hardwareSetup(bool pulseResetLines);
    int initI2c();
    int initSpi();
    // /SYS/DEBUG with the boot and power lines of the boards.
    void createSystemDebugView();

    // The unit a soft reset restarts: the build's own.
    virtual const char* ownUnit() const { return "core"; }
    // One pass of the main loop's request check: issues the systemctl
    // command of every /SYS request that is set, once per request.
    void serviceSystemRequests();
    // False when the key ends the loop.
    bool handleKey(int key);

private:
    struct Request;
    static const Request kRequests[];
    static constexpr unsigned int kRequestCount = 3;

    // The command of each request, kept to be reaped; a request is issued
    // once, as systemd stops this daemon while carrying it out.
    ExternalProcess commands_[kRequestCount];
    bool issued_[kRequestCount] = {};
    FILE* console_ = stdin;

    // Its constructor drives the six frame lines to their start levels.
    ZarnGpio gpio_;
    // The platform's buses, shared with every other user of the node.
    I2cBus* i2cBus_ = nullptr;
    SpiBus* spiBuses_[kSpiBusCount] = {};
    SerialControllerNode::Factory serialNodes_;
    bool controlPortsSetUp_ = false;
};
