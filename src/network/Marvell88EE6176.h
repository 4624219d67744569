#pragma once

#include "network/BasicEthernetPhy.h"
#include "network/Marvell88EE6176Phy.h"
#include "network/MarvellSwitchRegisters.h"
#include "network/SmiIndirectAccessor.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>

class Marvell88EE6176SwitchPort;

// The driver of one Marvell 88E6176 seven-port switch, strapped for
// multi-chip addressing: everything goes through the switch's SmiInterface
// (a clause-22 accessor at its SMI address), whose device addresses select
// the register blocks inside the chip: 0x10 + n port n, 0x1B global 1, 0x1C
// global 2. The internal PHYs (0 to 4) and the SerDes (15) lie one level
// further, behind the PHY command and data registers of global 2.
//
// It owns a PHY object and a switch-port object per port and performs the
// chip-wide operations itself. Nothing is cached: every operation reads or
// writes the chip, and construction touches nothing.
//
// Locking: no lock of its own. Every sequence that must not be split holds
// the switch interface's lock, which ends in the one recursive mutex of the
// SMI bus; nested holds (a VTU load creating spanning tree 0, a PHY access
// through the page accessors) lock it again on the same thread.
//
// Codes (pushed on the bus's word where an access failed): 1 access failed;
// 2 argument out of range, nothing accessed; 3 VTU/STU busy at the start;
// 4 ATU busy at the start; 5 no further VLAN (alone); 6 creating spanning
// tree 0 failed; 7 the statistics unit stayed busy for 100 ms (alone);
// 8 a VTU/STU operation, 9 an ATU operation did not finish (alone).
class Marvell88EE6176 : protected MarvellSwitchRegisters
{
public:
    static constexpr uint8_t kPortCount = 7;
    static constexpr uint8_t kPortDeviceBase = 0x10;
    static constexpr uint8_t kGlobal1 = 0x1B;
    static constexpr uint8_t kGlobal2 = 0x1C;
    static constexpr uint8_t kSerDesPhyAddress = 15;

    using MarvellSwitchRegisters::kAccessFailed;
    static constexpr unsigned kOutOfRange = 2;
    static constexpr unsigned kVtuBusy = 3;
    static constexpr unsigned kAtuBusy = 4;
    static constexpr unsigned kNoFurtherVlan = 5;
    static constexpr unsigned kSpanningTreeFailed = 6;
    static constexpr unsigned kStatisticsBusy = 7;
    static constexpr unsigned kVtuStuck = 8;
    static constexpr unsigned kAtuStuck = 9;

    // A table operation that has not finished after this many reads of its
    // operation register ends with code 8 or 9, so a stuck chip cannot hold
    // the bus mutex (and with it every switch of the fabric) for good. Real
    // operations finish within a few polls.
    static constexpr unsigned kTableBusyPolls = 1000;
    // How long the statistics unit may stay busy (monotonic clock).
    static constexpr unsigned kStatisticsTimeoutMs = 100;

    // The 2-bit port state of port control register 4.
    enum PortState : unsigned { disabled = 0, blockingListening = 1, learning = 2, forwarding = 3 };

    // The 2-bit egress rule of a VLAN member port.
    enum MemberTag : unsigned { unmodified = 0, untagged = 1, tagged = 2, notMember = 3 };

    enum AtuState : unsigned { loadStaticMulticast = 0, purge = 1 };

    enum StatsOp : unsigned {
        flushAllCounters = 1,
        flushPortCounters = 2,
        readOneCounter = 4,
        captureAllCounters = 5
    };

    // Index of a counter in the chip's per-port statistics block; the ones
    // the port nodes read.
    enum StatsPtr : unsigned {
        inGoodOctetsLow = 0,
        inBadOctets = 2,
        inUnicast = 4,
        inBroadcasts = 6,
        inMulticasts = 7,
        outOctetsLow = 14,
        outUnicast = 16,
        outMulticasts = 18,
        outBroadcasts = 19,
        inUndersize = 24,
        inFragments = 25,
        inOversize = 26,
        inJabber = 27,
        inReceiveErrors = 28,
        inFcsErrors = 29,
    };

    using IeeePriMapping = uint16_t;

    struct VtuEntry
    {
        uint16_t vid = 0;
        bool valid = false;
        MemberTag memberTag[kPortCount] = {};
        bool vidPriorityOverride = false;
        uint8_t vidPriority = 0;
        uint16_t fid = 0;
        uint8_t sid = 0;  // read only: a load always uses spanning tree 0
    };

    struct StuEntry
    {
        bool valid = false;
        PortState portState[kPortCount] = {};
    };

    struct AtuEntry
    {
        uint16_t fid = 0;
        // The 48-bit address, lowest word first: word 2 holds the first two
        // bytes (the first in bits 15:8), word 0 the last two.
        uint16_t mac[3] = {};
        AtuState state = loadStaticMulticast;
        uint16_t portVector = 0;  // bit n = port n

        void setMac(const uint8_t (&address)[6]);
    };

    // PHY command and data registers of global 2: {0x1C, 24, 25, 20}.
    static const SmiIndirectAccessor::Settings smiPhyAccessorSettings;

    // A page of the internal PHYs as an SmiInterface: every access writes
    // the page into register 22 first, under one hold of the bus lock.
    class SmiPageAccessor : public SmiInterface
    {
    public:
        SmiPageAccessor(Marvell88EE6176* owner, uint8_t page) : owner_(owner), page_(page) {}
        void lock() override;
        void unlock() override;
        [[nodiscard]] ErrorCode read(uint8_t device, uint8_t registerAddress,
                                     uint16_t* value) override;
        [[nodiscard]] ErrorCode write(uint8_t device, uint8_t registerAddress,
                                      uint16_t value) override;

    private:
        Marvell88EE6176* owner_;
        uint8_t page_;
    };
    // Page 0: the copper registers.
    class SmiPhyAccessor : public SmiPageAccessor
    {
    public:
        explicit SmiPhyAccessor(Marvell88EE6176* owner) : SmiPageAccessor(owner, 0) {}
    };
    // Page 1: the fibre/SerDes registers.
    class SmiSerDesAccessor : public SmiPageAccessor
    {
    public:
        explicit SmiSerDesAccessor(Marvell88EE6176* owner) : SmiPageAccessor(owner, 1) {}
    };

    // Touches nothing: the chip need not answer yet.
    explicit Marvell88EE6176(SmiInterface* smiInterface);
    virtual ~Marvell88EE6176();
    Marvell88EE6176(const Marvell88EE6176&) = delete;
    Marvell88EE6176& operator=(const Marvell88EE6176&) = delete;

    // Null above port 6. Ports 0 to 4: the copper PHYs; 5: the port-5 link
    // view; 6: the SerDes.
    BasicEthernetPhy* getPhy(uint8_t port);
    Marvell88EE6176SwitchPort* getSwitchPort(uint8_t port);
    SmiInterface* getSmiInterface() { return smiInterface_; }
    SmiIndirectAccessor* getPhyAccessorSmi() { return phyAccessorSmi_.get(); }

    // A state above 3 is written as 0 (disabled).
    [[nodiscard]] ErrorCode setPortState(uint8_t port, PortState state);
    [[nodiscard]] ErrorCode getPortState(uint8_t port, PortState* state);
    // For the copper ports 0 to 4 (code 2 otherwise); the PHY's word is
    // passed on.
    [[nodiscard]] ErrorCode setPhyMdiMode(uint8_t port, Marvell88EE6176Phy::MdiCrossoverMode mode);
    [[nodiscard]] ErrorCode getPhyMdiMode(uint8_t port, uint8_t* mode);
    // Every PHY object in port order; the first failure ends it.
    [[nodiscard]] ErrorCode updateLinkStatus();

    // enable 1: ageing every seconds (in 15 s steps, 15 s to 3825 s); any
    // other value switches ageing off.
    [[nodiscard]] ErrorCode setAgeTime(uint8_t enable, uint16_t seconds);
    // °C from the sensor behind PHY 0, page 6: in 5 °C steps and in 1 °C
    // steps. Each output is written only when its read succeeds.
    [[nodiscard]] ErrorCode getTemperatures(int16_t* coarse, int16_t* fine);
    [[nodiscard]] ErrorCode setSwitchDeviceNumber(uint8_t number);
    [[nodiscard]] ErrorCode getFloodBroadcast(bool* on);
    [[nodiscard]] ErrorCode setFloodBroadcast(bool on);
    // One write, no lock; the bus's word unchanged.
    [[nodiscard]] ErrorCode setQueuePriorityMapping(IeeePriMapping mapping);

    // PHY addresses 0 to 4 and 15 (code 2 otherwise): the page goes into
    // register 22, then the register is accessed, under one hold of the lock.
    [[nodiscard]] virtual ErrorCode readPhy(uint8_t phyAddress, uint8_t page,
                                            uint8_t registerAddress, uint16_t* value);
    [[nodiscard]] virtual ErrorCode writePhy(uint8_t phyAddress, uint8_t page,
                                             uint8_t registerAddress, uint16_t value);

    // Creates spanning tree 0 (every port state 0) when the STU holds no
    // valid entry.
    [[nodiscard]] ErrorCode stuInitializeFirst();
    // The next spanning tree after sid; an empty table is success with
    // valid false.
    [[nodiscard]] ErrorCode stuGetNext(uint8_t sid, StuEntry* entry);
    [[nodiscard]] ErrorCode stuLoadEntry(uint8_t sid, const StuEntry* entry);
    // The next VLAN after vid; code 5 alone past the last one.
    [[nodiscard]] ErrorCode vtuGetNext(uint16_t vid, VtuEntry* entry);
    // Loads a valid entry (in spanning tree 0, created when missing) or
    // purges the VLAN of a not-valid one.
    [[nodiscard]] ErrorCode vtuLoadEntry(const VtuEntry* entry);
    [[nodiscard]] ErrorCode vtuPurgeEntry(uint16_t vid);
    [[nodiscard]] ErrorCode vtuFlushEntries();
    // Loads a static multicast entry or purges the entry.
    [[nodiscard]] ErrorCode atuLoadEntry(const AtuEntry* entry);

    // One counter of a port (0 to 6) into value; with capture, the port's
    // counters are captured first. Each step's word is returned unchanged.
    [[nodiscard]] ErrorCode readCounter(StatsPtr counter, bool capture, uint8_t port,
                                        uint32_t* value);
    [[nodiscard]] ErrorCode writeStatsReg(StatsPtr counter, StatsOp operation, uint8_t portField);
    // Register 30 (bits 31:16) and 31 (bits 15:0).
    [[nodiscard]] ErrorCode readCounterReg(uint32_t* value);
    [[nodiscard]] ErrorCode waitStatsReg();

private:
    // The first read of a table operation: busyCode when an operation runs.
    [[nodiscard]] ErrorCode checkTableIdle(uint8_t operationRegister, unsigned busyCode);
    // Writes the operation word and polls until it is done (stuckCode after
    // kTableBusyPolls reads).
    [[nodiscard]] ErrorCode runTableOperation(uint8_t operationRegister, uint16_t operation,
                                              unsigned stuckCode);
    [[nodiscard]] ErrorCode readVtuData(VtuEntry* entry);
    // A VTU or STU get-next from the start written into startRegister; the
    // VID register (valid bit) read after it.
    [[nodiscard]] ErrorCode searchVtu(uint8_t startRegister, uint16_t start, uint16_t operation,
                                      uint16_t* vidRegister);
    struct RegisterWrite
    {
        uint8_t registerAddress;
        uint16_t value;
    };
    // Global 1 registers in order; the first failure ends it.
    [[nodiscard]] ErrorCode writeGlobal1(std::initializer_list<RegisterWrite> writes);
    static bool isPhyAddress(uint8_t phyAddress);
    // Under the lock: the page into register 22 of the PHY, then access();
    // a failure of either with code 1 pushed.
    template <typename Access>
    [[nodiscard]] ErrorCode onPage(uint8_t phyAddress, uint8_t page, Access access);
    Marvell88EE6176Phy* copperPhy(uint8_t port);

    SmiInterface* smiInterface_;
    std::unique_ptr<SmiIndirectAccessor> phyAccessorSmi_;
    std::unique_ptr<SmiPhyAccessor> smiPhyAccessor_;
    std::unique_ptr<SmiSerDesAccessor> smiSerDesAccessor_;
    std::array<std::unique_ptr<BasicEthernetPhy>, kPortCount> phys_;
    std::array<std::unique_ptr<Marvell88EE6176SwitchPort>, kPortCount> switchPorts_;
};
