#pragma once

#include "network/Marvell88E6193X.h"
#include "network/Marvell88EE6176.h"
#include "network/SmiIndirectAccessor.h"
#include "network/SmiIndirectAccessorC45.h"
#include "routing/CrosspointHardwareInterface.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The chassis's internal Ethernet: an 88E6176 (switch 0, SMI 0x02) and two
// 88E6193X (switches 1 and 2, SMI 0x04 and 0x08) on one SMI bus. It owns
// the register accessors and the three drivers, knows which switch port
// leads to which board, programs the switches once (setup) and then is the
// AUDIO layer's hardware crosspoint: every audio stream is a static
// multicast entry in the switches' address tables, listing the ports of the
// output boards that receive it.
//
// Audio ports (1 to 88 each way): 1 to 24 the IB (inputs) or OB (outputs),
// 4 per board; 25 to 88 the four LS boards, 16 per board. A stream is (input
// board, stream ID); the stream ID is the board port, except on a DANTE LS
// board, where four inputs share one.
//
// Concurrency: setup runs on the main thread before any other user of the
// bus; the router serialises connect, disconnect and commit under its
// switching lock, so the routing state has no lock of its own. Every driver
// call holds the bus lock for its register sequence.
class Log;
class SetUpReport;

class EthernetNetwork : public CrosspointHardwareInterface
{
public:
    static constexpr unsigned kSwitchCount = 3;
    static constexpr unsigned kPortsPerSwitch = 11;
    static constexpr unsigned kAudioPortCount = 88;
    static constexpr const char* kSmiDevice = "/dev/smi";

    // Values of switchPortBoardMapping beside the board indexes 0 to 15.
    static constexpr unsigned char kTrunkPort = 253;
    static constexpr unsigned char kNoBoard = 254;
    static constexpr unsigned char kUnusedPort = 255;
    // findEthernetPort's switch and port for a board the fabric lacks.
    static constexpr unsigned char kNotFound = 255;

    static constexpr uint16_t kFabricVlan = 100;
    // The remote-IP group 230.66.88.82 and the mDNS group 224.0.0.251.
    static constexpr uint64_t kRemoteIpMulticast = 0x01005E425852;
    static constexpr uint64_t kMdnsMulticast = 0x01005E0000FB;

    // Low-speed boards by part number; any other one uses the AUX values.
    static constexpr const char* kAuxLsPartNumber = "73405512";
    static constexpr const char* kDanteLsPartNumber = "73405519";
    static constexpr unsigned kPartNumberLength = 32;

    static const SmiIndirectAccessor::Settings smiSwitchAccessorSettings[kSwitchCount];
    static const SmiIndirectAccessor::Settings smiPhyAccessorSettings[kSwitchCount - 1];
    static const SmiIndirectAccessorC45::Settings smiSerdesAccessorSettings[kSwitchCount - 1];
    // Per switch (0 first) and port: the frame index of the board behind it,
    // or kTrunkPort, kNoBoard, kUnusedPort.
    static const unsigned char switchPortBoardMapping[kSwitchCount * kPortsPerSwitch];

    struct EthernetPort
    {
        unsigned char board;
        unsigned char switchIndex;
        unsigned char port;
    };

    // Per switch index, bit n = switch port n.
    struct MACEntry
    {
        uint16_t macId = 0;
        uint16_t portMask[kSwitchCount] = {};
    };

    // The working record of one connect or disconnect.
    struct XPCommitDataStruct
    {
        uint16_t currentInput = 0;
        uint16_t newInput = 0;
        uint16_t output = 0;
        uint16_t currentMacId = 0;
        uint16_t newMacId = 0;
        uint8_t newInputBoard = 0;
        uint8_t newInputBoardPort = 0;
        uint8_t currentInputBoard = 0;
        uint8_t currentInputBoardPort = 0;
        uint8_t outputBoard = 0;
        uint8_t outputBoardPort = 0;
        uint8_t streamId = 0;
        bool switchUpdateNeeded = false;
    };

    // Inputs that share the current stream, and the output indexes (output
    // - 1) served by the output's switch port.
    struct SwitchUpdateCheckBoundaries
    {
        uint16_t firstInput = 0;
        uint16_t lastInput = 0;
        uint16_t firstOutput = 0;
        uint16_t lastOutput = 0;
    };

    // The part number of the board at a frame index; "" when unknown.
    using PartNumberReader = std::function<std::string(unsigned char frameBoardIndex)>;

    // Builds the accessors and drivers on the platform's "/dev/smi"; writes
    // nothing. isolateUplinkPorts keeps the uplink ports out of the fabric's
    // VLAN (the daemon passes false with "enctrl").
    explicit EthernetNetwork(bool isolateUplinkPorts);
    // The same on a bus of the caller's (not owned).
    EthernetNetwork(bool isolateUplinkPorts, SmiInterface* bus);
    ~EthernetNetwork() override;
    EthernetNetwork(const EthernetNetwork&) = delete;
    EthernetNetwork& operator=(const EthernetNetwork&) = delete;

    // Programs switch 0, 1, 2 in turn; a refused step does not stop the
    // next, so a switch that does not answer leaves the others programmed.
    // Each switch that refused steps is one Error line ("Switch 0x04: 12 of
    // 40 set-up steps refused, the first: VLAN 100").
    void setup();

    // The first port (switch 0 to 2, port 0 to 10) that leads to the board.
    static EthernetPort findEthernetPort(unsigned char board);

    // For the ETHERNET node and the link polling: switch 0, and switch 1 or
    // 2 (null for any other index).
    Marvell88EE6176* getSwitch6176() { return switch6176_.get(); }
    Marvell88E6193X* getSwitch6193X(unsigned switchIndex);

    const unsigned char* getInputSignalStatus() override { return inputSignalStatus_.data(); }
    unsigned getInputPortCount() override { return kAudioPortCount; }
    unsigned getOutputPortCount() override { return kAudioPortCount; }
    void connect(unsigned int input, unsigned int output) override;
    void disconnect(unsigned int input, unsigned int output) override;
    // Refuses an output staged since the last commit whose stream does not
    // reach its board's port after the loads, or, disconnected, whose port
    // still gets a stream whose removal failed.
    RefusedOutputs commit() override;
    void handleSignalPresentChanged(unsigned int, bool) override {}

    // Where the routing reads a low-speed board's part number; by default
    // the board manager's board of that index.
    void setPartNumberReader(PartNumberReader reader) { partNumberReader_ = std::move(reader); }
    // Where the routing logs (not owned); the main log by default.
    void setLog(Log* log) { log_ = log; }

    // Per stream, the ports loaded into each switch (without the fixed
    // ports), as the switches hold them.
    const std::vector<MACEntry>& getStoredEntries() const { return storedEntries_; }

    static uint16_t generateMACIdentifier(uint8_t board, uint8_t streamId);
    // 01:00:5E:00:HH:LL, first octet in bits 47:40.
    static uint64_t generateMulticastAddress(uint16_t macId);
    // The trunk ports that every audio entry of the switch includes.
    static uint16_t fixedPorts(unsigned switchIndex);

private:
    enum class LowSpeedKind { aux, dante, other };

    // One port to take out of a stream's entry, with the outputs whose
    // connections decide it at commit.
    struct RemovalRequest
    {
        uint16_t macId;
        uint8_t switchIndex;
        uint8_t port;
        uint16_t firstOutput;
        uint16_t lastOutput;
    };

    struct OutputConnection
    {
        uint16_t input = 0;
        uint16_t macId = 0;
    };

    void setupSwitch0x02();
    void setupSwitch0x04();
    void setupSwitch0x08();
    // The static entries of the two groups every switch forwards.
    template <typename Switch, typename Entry>
    static void loadStaticMulticasts(Switch* driver, Entry entry, uint16_t portVector,
                                     SetUpReport& report);

    // The output's current input and MAC ID, and where it and the output lie.
    void locateCurrentConnection(XPCommitDataStruct* data) const;
    bool analyzeConnect(XPCommitDataStruct* data);
    bool analyzeDisconnect(XPCommitDataStruct* data);
    void isSwitchUpdateNeeded(XPCommitDataStruct* data);
    void getSwitchUpdateCheckBoundaries(const XPCommitDataStruct* data,
                                        SwitchUpdateCheckBoundaries* boundaries);
    void prepareConnect(const XPCommitDataStruct* data);
    void prepareDisconnect(const XPCommitDataStruct* data);
    void requestRemoval(const XPCommitDataStruct* data, const EthernetPort& location);

    std::vector<MACEntry> createNewMACEntries() const;
    std::vector<MACEntry> createUpdateMACEntries(const std::vector<MACEntry>& requests) const;
    // Loads each non-zero mask (0xFFFF: no port left); a failed load clears
    // the entry's mask, so it is not stored, and is logged.
    void sendNewMACEntriesToSwitch(std::vector<MACEntry>* entries);
    void sendUpdateMACEntriesToSwitch(std::vector<MACEntry>* entries);
    bool loadAudioEntry(uint16_t macId, unsigned switchIndex, uint16_t portVector);
    void storeNewMACEntries(const std::vector<MACEntry>& entries);
    void storeUpdateMACEntries(const std::vector<MACEntry>& entries);
    // The removals whose outputs hold none of the stream after the batch,
    // merged per stream.
    std::vector<MACEntry> decideRemovals() const;
    bool streamStillServed(const RemovalRequest& request) const;
    // What failed to load goes to the next commit: the additions as
    // retries, the removals as requests again.
    void keepFailedLoads(const std::vector<MACEntry>& requested,
                         const std::vector<MACEntry>& loaded, const std::vector<MACEntry>& updates,
                         const std::vector<MACEntry>& updated);
    // The retries that an output of their port still wants, into the new
    // requests.
    void takeRetries();
    bool portServesStream(uint16_t macId, unsigned switchIndex, unsigned port) const;
    RefusedOutputs refusedOutputs() const;
    bool carriesAsStaged(unsigned output) const;
    MACEntry* findStored(uint16_t macId);
    const MACEntry* findStored(uint16_t macId) const;

    LowSpeedKind lowSpeedKind(unsigned char board) const;
    void debug(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void logMasks(const char* format, const std::vector<MACEntry>& entries) const;

    bool isolateUplinkPorts_;
    SmiInterface* smiBus_;
    // Declared before the drivers, which refer to them.
    std::array<std::unique_ptr<SmiIndirectAccessor>, kSwitchCount> switchAccessors_;
    std::array<std::unique_ptr<SmiIndirectAccessor>, kSwitchCount - 1> phyAccessors_;
    std::array<std::unique_ptr<SmiIndirectAccessorC45>, kSwitchCount - 1> serdesAccessors_;
    std::unique_ptr<Marvell88EE6176> switch6176_;
    std::array<std::unique_ptr<Marvell88E6193X>, kSwitchCount - 1> switches6193X_;

    PartNumberReader partNumberReader_;
    Log* log_;
    std::array<unsigned char, kAudioPortCount> inputSignalStatus_{};
    std::array<OutputConnection, kAudioPortCount> outputConnections_{};
    std::vector<MACEntry> newEntryRequests_;
    std::vector<RemovalRequest> updateEntryRequests_;
    // Additions whose load failed, tried again at the next commit.
    std::vector<MACEntry> retryEntryRequests_;
    std::vector<MACEntry> storedEntries_;
    // The outputs staged since the last commit, output o at bit o - 1.
    std::bitset<kAudioPortCount> staged_;
};
