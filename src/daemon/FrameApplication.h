#pragma once

#include "app/SerialControllerNode.h"
#include "app/ZarnGpio.h"
#include "boards/PhysicalCrosspointReload.h"
#include "daemon/ApplicationCommon.h"
#include "daemon/DaemonModuleNodes.h"
#include "protocol/DebugProtocolBoard.h"

#include <cstdio>
#include <memory>

struct BoardDescriptor;
class BoardManagerView;
class CrosspointHardwareInterface;
class EdidHandler;
class EdidManagement;
class Gpio;
class GpioBus;
class I2cBus;
class PortStatusNodeBuilderInterface;
class PowerDrawerView;
class RoomPortsBuilderInterface;
class SpiBus;
class SystemNode;

namespace bxr {
class ExtenderBoardFactoryInterface;
namespace blueriver {
class AvxPortManager;
}
}  // namespace bxr

// What the daemons of the matrix and the four-slot frame share on top of the
// common start-up: the frame GPIOs, the chassis I2C bus, the serial and USB
// control ports, the start-up beep, the main loop over the console keys and
// the restart requests of /SYS, and the product and card names the debug
// protocol asks for; card 0's chips are those of the frame's crosspoint
// driver, once the frame hands it over.
class FrameApplication : public ApplicationCommon, public DebugProtocolBoard
{
public:
    static constexpr unsigned int kLoopPeriodMs = 100;
    static constexpr const char* kProductName = "ZARN";
    static constexpr const char* kChassisI2cBus = "/dev/i2c-2";
    // How long the chips get after the I2C bus opened.
    static constexpr unsigned int kI2cSettleMs = 200;
    static constexpr unsigned int kStartupBeepMs = 200;
    // The EDID memory of both frames.
    static constexpr unsigned int kUserEdids = 100;
    static constexpr unsigned int kDynamicEdids = 24;
    static constexpr unsigned int kEdidPorts = 24;
    // The main thread's name from the switch fabric on, until start.
    static constexpr const char* kSetUpThreadName = "zarn-core-main";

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
    // Card 0 goes to the crosspoint driver; every other card, and card 0
    // without a driver, has no chips: no names, every access refused.
    const char* DebugProtocol__ChipName(unsigned char card, unsigned char chip) override;
    using DebugProtocolCard::DebugProtocol__ChipName;
    unsigned int DebugProtocol__Read(unsigned char card, unsigned char chip, unsigned char page,
                                     unsigned char address, unsigned char length,
                                     unsigned char* data) override;
    using DebugProtocolCard::DebugProtocol__Read;
    unsigned int DebugProtocol__Write(unsigned char card, unsigned char chip, unsigned char page,
                                      unsigned char address, unsigned char length,
                                      unsigned char* data) override;
    using DebugProtocolCard::DebugProtocol__Write;

    ZarnGpio& getGpio() { return gpio_; }

protected:
    // The chips of card 0 (not owned; null: none). Cleared before the
    // driver goes.
    void setCrosspointCard(DebugProtocolCard* card) { crosspointCard_ = card; }

    // Holds the motherboard and Zrcp reset lines low for pulseMs, then gives
    // the chips as long again after the release.
    void pulseResetLines(unsigned int pulseMs);
    // Opens the chassis bus: 0, or -1 after a boot failure (logged).
    [[nodiscard]] int initI2c();
    // Starts the frame's GPIO expander on the chassis bus: 0, or -1 after a
    // boot failure (logged).
    [[nodiscard]] int initMax7314();
    // Null until initI2c succeeded.
    I2cBus* getI2cBus() const { return i2cBus_; }

    // The serial and USB control ports with /MANAGEMENT/SERIAL; not a boot
    // failure when a port cannot be served.
    void initControlPorts();
    void startControlPorts();
    void stopControlPorts();

    // The board manager over the frame's slots (the expander's pins, the
    // boards' two boot lines, the "ctrlns" namespace) and firmwareUpgradeBoards
    // under /SYS: 0, or -1 after a boot failure (logged). The matrix frame
    // hands the AVX port manager and the extender board factory on.
    [[nodiscard]] int initBoardManager(
        std::shared_ptr<GpioBus> expander, std::shared_ptr<Gpio> serialBoot,
        std::shared_ptr<Gpio> ethernetBoot, const BoardDescriptor* rows, unsigned int count,
        bool emulation, bxr::blueriver::AvxPortManager* portManager = nullptr,
        bxr::ExtenderBoardFactoryInterface* extenderFactory = nullptr);
    // The EDID memory /EDID under the root, its input ports written by the
    // board manager's EDID handler: 0, or -1 after a boot failure (logged).
    // The matrix frame calls it after the board manager, the 4-slot frame
    // before (its first push of every port then finds no board).
    [[nodiscard]] int initEdidManagement();

    // Runs the boards' thread; the power comes with powerBoards.
    void startBoardManager();
    // The boards learn that their power is on.
    void powerBoards();
    void stopBoardManager();

    // The hardware-monitor poller with its two drawers on the chassis bus;
    // the second drawer is not supervised. The module nodes made later are
    // the health subsystem's.
    void initHealthStatus();
    // A view of each of the poller's drawers over
    // /SYS/POWERCOMBINER/POWERDRAWER<n>; over no node (showing nothing) when
    // the frame has no such node.
    void createPowerDrawerView();
    // Drawer 2's view, then drawer 1's; again is harmless.
    void deletePowerDrawerViews();

    // The routing engine and the router room /MEDIA over the frame's slots,
    // with the boards' builders and port configurators: VIDEO over the
    // M21148 chips on the three buses (chipSwitch) or over the four-slot
    // crosspoint, AUDIO over the switches. A crosspoint that does not come
    // up is no boot failure. The derived frame destroys the crosspoint
    // start-up before this object's builders go.
    // The board manager reloads the audio routes of a changed board through
    // the new crosspoints.
    void initCrosspoints(SpiBus* chip0Bus, SpiBus* chip1Bus, SpiBus* glitchBus,
                         std::shared_ptr<Gpio> update, std::shared_ptr<Gpio> reset,
                         std::shared_ptr<CrosspointHardwareInterface> audio, bool chipSwitch);
    // The board manager's reload first, then the routing engine and the
    // room; again is harmless.
    void deleteCrosspoints();

    // The tone for kStartupBeepMs, when the beeper is usable.
    static void beepOnce();

    // One pass of the main loop's request check: issues the systemctl
    // command of every /SYS request that is set, once per request.
    void serviceSystemRequests();
    // False when the key ends the loop.
    [[nodiscard]] bool handleKey(int key);

    // Its constructor drives the six frame lines to their start levels.
    ZarnGpio gpio_;

private:
    struct Request;
    static const Request kRequests[];
    static constexpr unsigned int kRequestCount = 3;

    const char* ownUnit_;
    DebugProtocolCard* crosspointCard_ = nullptr;
    // The command of each request, kept to be reaped; a request is issued
    // once, as systemd stops this daemon while carrying it out.
    SystemdCommand commands_[kRequestCount];
    bool issued_[kRequestCount] = {};
    FILE* console_ = stdin;

    // The platform's bus, shared with every other user of the node.
    I2cBus* i2cBus_ = nullptr;
    SerialControllerNode::Factory serialNodes_;
    bool controlPortsSetUp_ = false;
    std::shared_ptr<BoardManagerView> boardManagerView_;
    // The board manager refers to the handler, the management's E store
    // writes through it: both go before the board manager.
    std::unique_ptr<EdidHandler> edidHandler_;
    std::shared_ptr<EdidManagement> edidManagement_;
    bool boardManagerSetUp_ = false;
    // The skeleton makes the module nodes through it.
    DaemonModuleNodes moduleNodes_;
    bool moduleNodesInstalled_ = false;
    // The room refers to them; they live until the room is gone.
    std::unique_ptr<RoomPortsBuilderInterface> portsBuilder_;
    std::unique_ptr<PortStatusNodeBuilderInterface> portStatusBuilder_;
    PhysicalCrosspointReload crosspointReload_;
    bool crosspointReloadInstalled_ = false;
    // Over the poller's drawers: they go before the poller does.
    std::shared_ptr<PowerDrawerView> powerDrawerViews_[2];
};
