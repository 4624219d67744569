#pragma once

#include "network/BasicEthernetPhy.h"
#include "network/MarvellSwitchRegisters.h"
#include "runtime/hw/SmiInterface.h"

#include <array>
#include <cstdint>
#include <memory>

class Marvell88E6193XSerdesPhy;
class Marvell88E6193XSwitchPort;
class SmiIndirectAccessorC45;

// The driver of one Marvell 88E6193X eleven-port switch. Everything goes
// through the switch interface (a clause-22 accessor at the chip's SMI
// address), whose device addresses select the register blocks: 0 to 10 the
// ports, 27 global 1, 28 global 2. It owns a PHY object and a switch-port
// object per port; ports 0, 9 and 10 are SerDes lanes, 1 to 8 copper PHYs.
// Nothing is cached and construction touches nothing.
//
// Locking: no lock of its own. Every register sequence holds the switch
// interface's lock (the bus's recursive mutex); runFw takes it per IMP
// access, so a long image load does not starve the rest of the fabric.
//
// Codes (pushed on the bus's word where an access failed): 1 access failed;
// 2 argument out of range, nothing accessed; 3 ATU busy at the start; 4 VTU
// busy at the start; 5 image unreadable; 6 image above 65,535 bytes, nothing
// written; 7 the statistics unit stayed busy; 8 image verification failed;
// 9 a table operation did not finish (all alone).
class Marvell88E6193X : protected MarvellSwitchRegisters
{
public:
    static constexpr uint8_t kPortCount = 11;
    static constexpr uint8_t kGlobal1 = 27;
    static constexpr uint8_t kGlobal2 = 28;

    using MarvellSwitchRegisters::kAccessFailed;
    static constexpr unsigned kOutOfRange = 2;
    static constexpr unsigned kAtuBusy = 3;
    static constexpr unsigned kVtuBusy = 4;
    static constexpr unsigned kImageUnreadable = 5;
    static constexpr unsigned kImageTooLarge = 6;
    static constexpr unsigned kStatisticsBusy = 7;
    static constexpr unsigned kImageMismatch = 8;
    static constexpr unsigned kTableStuck = 9;

    // How long a table or statistics operation may stay busy (monotonic
    // clock): a stuck chip must not hold the bus mutex, and with it every
    // switch of the fabric, for good. Real operations finish in a few polls.
    static constexpr unsigned kBusyTimeoutMs = 100;
    // The IMP address counter is 16 bits wide.
    static constexpr unsigned kMaxImageSize = 0xFFFF;

    enum AtuState : unsigned { loadStatic = 0, purge = 1 };

    // The chip's 2-bit egress rule of a VLAN member port.
    enum MemberTag : unsigned { unmodified = 0, untagged = 1, tagged = 2, notMember = 3 };

    // Index of a per-port statistics counter (0 to 31); the ones the port
    // nodes read.
    enum StatsPtr : unsigned {
        inGoodOctets = 0,
        inBadOctets = 2,
        inUnicast = 4,
        inBroadcasts = 6,
        inMulticasts = 7,
        outOctets = 14,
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

    struct AtuEntry
    {
        uint16_t fid = 0;
        uint64_t mac = 0;  // first octet in bits 47:40
        AtuState state = loadStatic;
        uint16_t portVector = 0;  // bit n = port n
    };

    struct VtuEntry
    {
        uint16_t fid = 0;
        uint16_t vid = 0;
        MemberTag memberTag[kPortCount] = {};
    };

    // Stores only the switch interface; the others go to the PHY objects.
    // All three belong to the caller and must outlive the switch.
    Marvell88E6193X(SmiInterface* switchInterface, SmiInterface* phyInterface,
                    SmiIndirectAccessorC45* serdesAccessor);
    virtual ~Marvell88E6193X();
    Marvell88E6193X(const Marvell88E6193X&) = delete;
    Marvell88E6193X& operator=(const Marvell88E6193X&) = delete;

    // Null above port 10.
    Marvell88E6193XSwitchPort* getSwitchPort(uint8_t port);
    BasicEthernetPhy* getPhy(uint8_t port);
    // The SerDes lane of port 0, 9 or 10; null for every other port.
    Marvell88E6193XSerdesPhy* getSerdesPhy(uint8_t port);

    [[nodiscard]] ErrorCode getSwitchDeviceNumber(uint8_t* number);
    // The number is ORed in unmasked.
    [[nodiscard]] ErrorCode setSwitchDeviceNumber(uint8_t number);
    [[nodiscard]] ErrorCode getLearn2All(bool* on);
    [[nodiscard]] ErrorCode setLearn2All(bool on);
    [[nodiscard]] ErrorCode getFloodBC(bool* on);
    [[nodiscard]] ErrorCode setFloodBC(bool on);
    [[nodiscard]] ErrorCode getDeviceMapping(uint8_t device, uint8_t* port);
    [[nodiscard]] ErrorCode setDeviceMapping(uint8_t device, uint8_t port);

    // One IMP window access each, with the chip's 1 ms pause under the
    // lock; failures show only as a wrong byte read back.
    void writeImp(uint8_t pointer, uint8_t data);
    uint16_t readImp(uint8_t pointer);
    // Loads a raw memory image into the IMP, verifies it and starts it.
    [[nodiscard]] ErrorCode runFw(const char* path);

    [[nodiscard]] ErrorCode readCounter(StatsPtr counter, uint8_t port, uint32_t* value);
    [[nodiscard]] ErrorCode atuLoadEntry(const AtuEntry* entry);
    [[nodiscard]] ErrorCode vtuLoadEntry(const VtuEntry* entry);

private:
    static bool isSerdesPort(uint8_t port) { return port == 0 || port == 9 || port == 10; }
    [[nodiscard]] ErrorCode readBit(uint8_t device, uint8_t registerAddress, uint16_t bit,
                                    bool* on);
    // Reads global 1's register until its busy bit clears; code 9 (or the
    // given code) once the deadline has passed.
    [[nodiscard]] ErrorCode waitWhileBusy(uint8_t registerAddress, unsigned timeoutCode);
    // The first read of a table load: busyCode when an operation runs.
    [[nodiscard]] ErrorCode checkIdle(uint8_t registerAddress, unsigned busyCode);
    [[nodiscard]] ErrorCode loadImage(const uint8_t* image, size_t size);

    SmiInterface* switchInterface_;
    std::array<std::unique_ptr<BasicEthernetPhy>, kPortCount> phys_;
    std::array<std::unique_ptr<Marvell88E6193XSwitchPort>, kPortCount> ports_;
};
