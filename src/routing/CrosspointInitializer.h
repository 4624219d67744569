#pragma once

#include <functional>
#include <memory>

class CpuRedundancyHandlerInterface;
class CrosspointHardwareInterface;
class CrosspointManagement;
class Gpio;
class HDCPManagerInterface;
class I2cBus;
class PhysicalCrosspoint;
class PortConfigInterface;
class PortStatusNodeBuilderInterface;
class RoomPortsBuilderInterface;
class SablefinCrosspoint;
class SpiBus;
class ZarnCrosspoint;
class ZarnCrosspointM21148;

// Wires the routing engine once at start-up, after the node skeleton, the
// board manager and the switch fabric exist: the video crosspoint hardware,
// the crosspoint management with its do-nothing CPU redundancy and HDCP
// hooks, the layers' port counts from the frame's slots, the builders of the
// PORTS and port status nodes, the layers, the port configurators, the
// layers' start-up states and last the router room /MEDIA under the root.
//
// Routing sits below the boards, so what comes from them (the slot counts,
// the board-facing builders and configurators) is handed in as FrameHooks
// by the composition root; an empty hook is skipped.
class CrosspointInitializer
{
public:
    struct FrameHooks
    {
        unsigned int inputSlots = 0;
        unsigned int outputSlots = 0;
        unsigned int lowspeedSlots = 0;
        // Not owned; both outlive the room.
        RoomPortsBuilderInterface* portsBuilder = nullptr;
        PortStatusNodeBuilderInterface* portStatusBuilder = nullptr;
        // The layers' port configurators over their physical crosspoints.
        std::function<std::unique_ptr<PortConfigInterface>(PhysicalCrosspoint*, bool elevationOff)>
            videoPortConfigurator;
        std::function<std::unique_ptr<PortConfigInterface>(PhysicalCrosspoint*)>
            audioPortConfigurator;
    };

    // Video and audio ports of one input or output slot, audio ports of a
    // low-speed slot.
    static constexpr unsigned int kVideoPortsPerSlot = 4;
    static constexpr unsigned int kAudioPortsPerSlot = 4;
    static constexpr unsigned int kAudioPortsPerLowspeedSlot = 16;

    // A layer's inputs or outputs from the slots that carry them: 4 video
    // ports per slot; 4 audio ports per slot and 16 per low-speed slot.
    static unsigned short videoPortCount(unsigned int slots);
    static unsigned short audioPortCount(unsigned int slots, unsigned int lowspeedSlots);

    static CrosspointInitializer* getInstance();
    // Takes the room out of the tree and everything made here down, in
    // reverse; the next getInstance starts afresh. For the application's
    // end and for tests.
    static void destroyInstance();

    virtual ~CrosspointInitializer();
    CrosspointInitializer(const CrosspointInitializer&) = delete;
    CrosspointInitializer& operator=(const CrosspointInitializer&) = delete;

    // Before init.
    void setFrameHooks(FrameHooks hooks);

    // None of the buses is owned. chipSwitch: the video crosspoint is the
    // pair of M21148 chips (the 16-slot frame); otherwise it is a
    // SablefinCrosspoint (the four-slot frame), neither initialised nor
    // ticked. False when init ran already; chip failures are logged and are
    // no failure here.
    bool init(SpiBus* chip0Bus, SpiBus* chip1Bus, SpiBus* glitchBus, std::shared_ptr<Gpio> update,
              std::shared_ptr<Gpio> reset, std::shared_ptr<CrosspointHardwareInterface> audio,
              I2cBus* i2c, bool elevationOff, bool chipSwitch);

    // The crosspoint board driver; null unless the chip switch was set.
    ZarnCrosspoint* getCrosspoint();
    ZarnCrosspointM21148* getM21148Crosspoint() { return m21148_.get(); }
    // The crosspoint object of the build, for the motherboard's health: the
    // chips' driver, or the four-slot crosspoint; null before init.
    ZarnCrosspoint* getValidCrosspoint();

private:
    CrosspointInitializer();

    int initPhysicalCrosspoints(bool elevationOff);
    void initVideoCrosspoint(bool elevationOff);
    void initAudioCrosspoint();
    int finishIoportCrosspointLinking();

    static std::unique_ptr<CrosspointInitializer>& instanceSlot();

    FrameHooks hooks_;
    I2cBus* i2c_ = nullptr;
    std::shared_ptr<Gpio> update_;
    std::shared_ptr<Gpio> reset_;
    std::shared_ptr<CrosspointHardwareInterface> audio_;
    bool chipSwitch_ = false;
    SpiBus* buses_[3] = {};
    bool initialised_ = false;
    // Made here and kept for the life of the process (or until
    // destroyInstance); the layers refer to the routers and configurators.
    std::unique_ptr<ZarnCrosspointM21148> m21148_;
    std::unique_ptr<SablefinCrosspoint> sablefin_;
    CrosspointHardwareInterface* video_ = nullptr;
    std::unique_ptr<CpuRedundancyHandlerInterface> redundancy_;
    std::unique_ptr<HDCPManagerInterface> hdcp_;
    std::unique_ptr<CrosspointManagement> management_;
    std::unique_ptr<PortConfigInterface> videoConfigurator_;
    std::unique_ptr<PortConfigInterface> audioConfigurator_;
};
