#pragma once

#include "app/SerialControllerNode.h"
#include "app/ZarnGpio.h"
#include "daemon/ApplicationCommon.h"
#include "protocol/DebugProtocolBoard.h"
#include "runtime/ExternalProcess.h"

#include <cstdio>

class I2cBus;
class SystemNode;

// What the daemons of the matrix and the four-slot frame share on top of the
// common start-up: the frame GPIOs, the chassis I2C bus, the serial and USB
// control ports, the start-up beep, the main loop over the console keys and
// the restart requests of /SYS, and the product and card names the debug
// protocol asks for. The chips behind the cards are each frame's own.
class FrameApplication : public ApplicationCommon, public DebugProtocolBoard
{
public:
    static constexpr unsigned int kLoopPeriodMs = 100;
    static constexpr const char* kProductName = "ZARN";
    static constexpr const char* kChassisI2cBus = "/dev/i2c-2";
    // How long the chips get after the I2C bus opened.
    static constexpr unsigned int kI2cSettleMs = 200;
    static constexpr unsigned int kStartupBeepMs = 200;

    // ownUnit: the systemd unit a soft reset restarts, the build's own.
    FrameApplication(ArgumentParser* parser, const char* ownUnit);
    ~FrameApplication() override;

    // Every 100 ms: a console key (q ends the loop, o prints the
    // subscriptions, t the thread table), then the /SYS requests. Returns
    // once the application stops running or on q.
    void loop() override;

    // Where the loop reads its keys; standard input unless a test says.
    void setConsoleInput(FILE* in) { console_ = in; }

    const char* DebugProtocol__ProductName() override;
    const char* DebugProtocol__CardName(unsigned char card) override;
    using DebugProtocolBoard::DebugProtocol__CardName;

    ZarnGpio& getGpio() { return gpio_; }

protected:
    // Opens the chassis bus: 0, or -1 after a boot failure (logged).
    int initI2c();
    // Null until initI2c succeeded.
    I2cBus* getI2cBus() const { return i2cBus_; }

    // The serial and USB control ports with /MANAGEMENT/SERIAL; not a boot
    // failure when a port cannot be served.
    void initControlPorts();
    void startControlPorts();
    void stopControlPorts();

    // The tone for kStartupBeepMs, when the beeper is usable.
    static void beepOnce();

    // One pass of the main loop's request check: issues the systemctl
    // command of every /SYS request that is set, once per request.
    void serviceSystemRequests();
    // False when the key ends the loop.
    bool handleKey(int key);

    // Its constructor drives the six frame lines to their start levels.
    ZarnGpio gpio_;

private:
    struct Request;
    static const Request kRequests[];
    static constexpr unsigned int kRequestCount = 3;

    const char* ownUnit_;
    // The command of each request, kept to be reaped; a request is issued
    // once, as systemd stops this daemon while carrying it out.
    ExternalProcess commands_[kRequestCount];
    bool issued_[kRequestCount] = {};
    FILE* console_ = stdin;

    // The platform's bus, shared with every other user of the node.
    I2cBus* i2cBus_ = nullptr;
    SerialControllerNode::Factory serialNodes_;
    bool controlPortsSetUp_ = false;
};
