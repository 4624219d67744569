#pragma once

#include "app/ZarnGpio.h"
#include "daemon/ApplicationCommon.h"
#include "health/PowerDrawer.h"
#include "runtime/ExternalProcess.h"

#include <memory>
#include <vector>

class Bx3Node;
class EthernetLinkHandlerThread;
class EthernetNetwork;
class EthernetNode;
class Gpio;
class I2cBus;
class PowerDrawerView;
class PropertyText;
class Property;

// The production-mode daemon ("core-production") for the factory: the
// common services, every slot as a plain node with its address and reset
// line, direct access to the boards' boot and power lines, and a bridge
// between the controller's two serial ports so a board's bootloader can be
// reached from outside, and the two power drawers under /SYS/POWERCOMBINER.
// No board management, routing, EDID or health.
class ProductionModeApplication : public ApplicationCommon
{
public:
    static constexpr unsigned int kLoopPeriodMs = 100;
    static constexpr const char* kChassisI2cBus = "/dev/i2c-2";
    static constexpr unsigned int kResetPulseMs = 20;
    static constexpr unsigned int kI2cSettleMs = 200;
    static constexpr unsigned int kModeTextLength = 256;
    static constexpr const char* kSocat = "/usr/bin/socat";
    // Both ports: 115200 baud, raw, even parity, no echo.
    static constexpr const char* kBridgedPorts[2] = {
        "/dev/ttymxc0,b115200,raw,parenb=1,parodd=0,echo=0",
        "/dev/ttymxc1,b115200,raw,parenb=1,parodd=0,echo=0"};
    static constexpr const char* kBridgeActiveText =
        "The Frame is in productionMode (For internal use only). Serial bridge is active. DFU is "
        "available.";
    static constexpr const char* kBridgeInactiveText =
        "The Frame is in productionMode (For internal use only). Serial bridge is inactive. Linux "
        "console "
        "is active on the serial port.";

    explicit ProductionModeApplication(ArgumentParser* parser);
    ~ProductionModeApplication() override;

    // 0, or -1 when the common set-up failed: missing hardware is logged and
    // leaves its properties answering 10, the daemon still serves.
    [[nodiscard]] int setup() override;
    void start() override;
    // Sleeps in 100 ms steps until the application stops running.
    void loop() override;
    void cleanup() override {}
    // Harmless when called again; ends the bridge.
    void stop() override;

    bool isBridgeActive() const { return bridgeActive_; }

protected:
    // The motherboard reset pulse, the chassis bus, the frame's boot and
    // power lines and the expander; -1 at the first step that fails.
    [[nodiscard]] int hardwareSetup();
    [[nodiscard]] int initI2c();
    [[nodiscard]] int initMax7314();
    // The SYS properties, the sixteen slot nodes and POWERCOMBINER.
    void createNodes();
    // A view of each drawer under /SYS/POWERCOMBINER, then the drawers on
    // the chassis bus, polled every 3000 ms.
    void initPowerDrawer();
    // Bridges the two serial ports unless the kernel console uses the first.
    void startSerialBridge();

private:
    // Its constructor drives the six frame lines to their start levels; it
    // also owns the expander behind the slots' reset lines.
    ZarnGpio gpio_;
    I2cBus* i2cBus_ = nullptr;
    std::shared_ptr<EthernetNetwork> ethernetNetwork_;
    // Polls the ETHERNET node's PHYs: stopped before the node goes.
    std::unique_ptr<EthernetLinkHandlerThread> linkThread_;
    std::shared_ptr<EthernetNode> ethernetNode_;
    // Frame lines 3, 1 and 2; null when the hardware set-up stopped before them.
    std::shared_ptr<Gpio> powerEnablePin_;
    std::shared_ptr<Gpio> bootDfuPin_;
    std::shared_ptr<Gpio> bootEthPin_;

    // What this build hangs under SYS, taken off again before the pins go.
    std::shared_ptr<PropertyText> productionMode_;
    std::vector<std::shared_ptr<Property>> systemProperties_;
    std::vector<std::shared_ptr<Bx3Node>> systemChildren_;

    ExternalProcess bridgeProcess_;
    bool bridgeActive_ = false;

    // The views go before their drawers, and both only once no tick can run.
    PowerDrawer drawer1_{PowerDrawer::drawer1};
    PowerDrawer drawer2_{PowerDrawer::drawer2};
    std::shared_ptr<PowerDrawerView> drawerViews_[2];
};
