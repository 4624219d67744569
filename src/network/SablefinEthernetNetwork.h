#pragma once

#include "network/Marvell88EE6176.h"
#include "network/SmiIndirectAccessor.h"
#include "routing/CrosspointHardwareInterface.h"

#include <array>
#include <memory>

class Log;
class SmiInterface;

// The four-slot frame's internal Ethernet: two 88E6176 switches (switch 0
// at SMI 0x02, switch 1 at 0x04) on one SMI bus. It programs them once
// (setup) into plain VLAN forwarding and is the AUDIO layer's hardware
// crosspoint, one that accepts every change and programs nothing: the
// routing engine keeps the whole audio state, and no address entry follows
// a switch.
//
// Concurrency: setup runs on the main thread before any other user of the
// bus; the hardware-interface operations touch no state.
class SablefinEthernetNetwork : public CrosspointHardwareInterface
{
public:
    static constexpr unsigned kSwitchCount = 2;
    // (1 input slot + 4 x 2 low-speed slots) x 4 each way.
    static constexpr unsigned kAudioPortCount = 36;
    static constexpr const char* kSmiDevice = "/dev/smi";
    static constexpr uint16_t kFabricVlan = 100;
    // Switch 0's uplink that stays outside the fabric's VLAN (UP2).
    static constexpr uint8_t kIsolatedPort = 2;

    // Switch i is driven through accessor i.
    static const SmiIndirectAccessor::Settings smiSwitchAccessorSettings[kSwitchCount];

    // Builds the accessors and drivers on the platform's "/dev/smi"; writes
    // nothing.
    SablefinEthernetNetwork();
    // The same on a bus of the caller's (not owned).
    explicit SablefinEthernetNetwork(SmiInterface* bus);
    ~SablefinEthernetNetwork() override;
    SablefinEthernetNetwork(const SablefinEthernetNetwork&) = delete;
    SablefinEthernetNetwork& operator=(const SablefinEthernetNetwork&) = delete;

    // Switch 0's controller-module PHY fixed at 100 Mbit/s full duplex with
    // forced MDI-X, the used PHYs of both switches powered up, VLAN 100 on
    // switch 0 and the ports 0 to 4 of both switches forwarding in 802.1Q
    // fallback mode. A refused step does not stop the next; each switch
    // that refused steps is one Error line ("Switch 0x04: 10 of 15 set-up
    // steps refused, the first: PHY power-up").
    void setup();
    // Where the set-up's refusals go (not owned; the main log by default).
    void setLog(Log* log) { log_ = log; }

    // Switch 0 or 1; null for any other index.
    Marvell88EE6176* getSwitch(unsigned switchIndex);

    const unsigned char* getInputSignalStatus() override { return inputSignalStatus_.data(); }
    unsigned getInputPortCount() override { return kAudioPortCount; }
    unsigned getOutputPortCount() override { return kAudioPortCount; }
    // The layer does not look at what these do.
    void connect(unsigned int, unsigned int) override {}
    void disconnect(unsigned int, unsigned int) override {}
    RefusedOutputs commit() override { return {}; }
    void handleSignalPresentChanged(unsigned int, bool) override {}

private:
    void setupSwitch(unsigned switchIndex);

    SmiInterface* smiBus_;
    Log* log_;
    // Declared before the drivers, which refer to them.
    std::array<std::unique_ptr<SmiIndirectAccessor>, kSwitchCount> accessors_;
    std::array<std::unique_ptr<Marvell88EE6176>, kSwitchCount> switches_;
    // No layer reads the audio router's signals: none, for good.
    std::array<unsigned char, kAudioPortCount> inputSignalStatus_{};
};
