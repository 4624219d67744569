#pragma once

#include "daemon/FrameApplication.h"

#include <memory>

class EthernetLinkHandlerThread;
class EthernetNetwork;
class EthernetNode;
class SpiBus;

class ExtenderBoardFactory;

namespace bxr {
namespace blueriver {
class AvxPortManager;
class Client;
class DeviceManager;
}  // namespace blueriver
}  // namespace bxr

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
    // The local AV-over-IP control server of the extender boards.
    static constexpr const char* kAvOverIpServerUrl = "ws://127.0.0.1:8080/api";

    explicit Application(ArgumentParser* parser);
    ~Application() override;

    [[nodiscard]] int setup() override;
    void cleanup() override {}
    void start() override;
    void stop() override;

protected:
    // Pulses the reset lines when asked, opens the chassis buses, starts the
    // GPIO expander and switches the board power on; 0, or -1 after a boot
    // failure (logged).
    [[nodiscard]] int hardwareSetup(bool resetHardware);
    [[nodiscard]] int initSpi();
    // /SYS/DEBUG with the boot and power lines of the boards.
    void createSystemDebugView();
    // The switch fabric, programmed once (with "enctrl" the uplink ports
    // stay in its VLAN), its link polling (started by start()) and
    // /MANAGEMENT/ETHERNET.
    void initEthernetNetwork();
    // The routing engine and the router room /MEDIA: VIDEO over the M21148
    // chips, AUDIO over the switch fabric.
    void initCrosspoints();

private:
    // The platform's buses, shared with every other user of the node.
    SpiBus* spiBuses_[kSpiBusCount] = {};
    // Built by the constructor, in this order, for the application's life.
    // The client connects at once, from the thread that builds the
    // application: its websocket thread stays in the namespace the program
    // started in, whatever the main thread enters later.
    std::unique_ptr<bxr::blueriver::Client> blueriverClient_;
    std::unique_ptr<bxr::blueriver::DeviceManager> deviceManager_;
    // Every port goes before it: the extender objects are dropped first.
    std::unique_ptr<bxr::blueriver::AvxPortManager> avxPortManager_;
    std::unique_ptr<ExtenderBoardFactory> extenderFactory_;
    bool extendersHandedToBoards_ = false;
    // The AUDIO layer refers to it as its crosspoint hardware.
    std::shared_ptr<EthernetNetwork> ethernetNetwork_;
    // Polls the PHYs of the ETHERNET node's ports: stopped before they go.
    std::unique_ptr<EthernetLinkHandlerThread> linkThread_;
    std::shared_ptr<EthernetNode> ethernetNode_;
    // The board manager refers to the chips until they go.
    bool chipsHandedToBoards_ = false;
};
