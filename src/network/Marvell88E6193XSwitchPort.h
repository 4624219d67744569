#pragma once

#include "network/Marvell88E6193X.h"
#include "network/MarvellSwitchRegisters.h"
#include "runtime/hw/SmiInterface.h"

#include <cstdint>

// The register block of one port of an 88E6193X (device = port number):
// link status, port state, frame mode, 802.1Q mode, flooding, VLAN map,
// default VID and FID, scheduling, the message-port flag, the indirect Ether
// type and AD type, and the port's counters. Owned by its switch; holds no
// chip state.
//
// Every operation holds the switch interface's lock for its whole sequence.
// Codes: 1 access failed (pushed on the bus's word); 2 missing output,
// nothing accessed; 3 extended operation busy at the start; 4 the extended
// operation did not finish (alone).
class Marvell88E6193XSwitchPort : protected MarvellSwitchRegisters
{
public:
    using MarvellSwitchRegisters::kAccessFailed;
    static constexpr unsigned kMissingOutput = 2;
    static constexpr unsigned kExtendedBusy = 3;
    static constexpr unsigned kExtendedStuck = 4;

    // Register field values, written unmasked: callers pass values that fit.
    enum Ieee8021QMode : unsigned {
        ieee8021QDisabled = 0,
        ieee8021QFallback = 1,
        ieee8021QCheck = 2,
        ieee8021QSecure = 3,
    };
    enum FrameMode : unsigned {
        frameNormal = 0,
        frameDsa = 1,
        frameProvider = 2,
        frameEtherTypeDsa = 3,
    };
    enum PortState : unsigned {
        portDisabled = 0,
        portBlockingListening = 1,
        portLearning = 2,
        portForwarding = 3,
    };
    enum EgressFloods : unsigned {
        floodNoUnknown = 0,
        floodNoUnknownMulticast = 1,
        floodNoUnknownUnicast = 2,
        floodAllUnknown = 3,
    };
    enum LinkSpeed : unsigned { speed10 = 0, speed100 = 1, speed1000 = 2, speed10000 = 3 };
    // The scheduling mode byte of queue control pointer 0.
    enum PortScheduleMode : unsigned {};

    Marvell88E6193XSwitchPort(Marvell88E6193X* owner, SmiInterface* switchInterface, uint8_t port);

    // fullDuplex and speed must be present.
    [[nodiscard]] ErrorCode getLinkState(bool* linkUp, bool* fullDuplex, LinkSpeed* speed);
    [[nodiscard]] ErrorCode getPortState(PortState* state);
    [[nodiscard]] ErrorCode setPortState(PortState state);
    [[nodiscard]] ErrorCode getFrameMode(FrameMode* mode);
    [[nodiscard]] ErrorCode setFrameMode(FrameMode mode);
    [[nodiscard]] ErrorCode getEgressFloods(EgressFloods* floods);
    [[nodiscard]] ErrorCode setEgressFloods(EgressFloods floods);
    [[nodiscard]] ErrorCode getMessagePort(bool* on);
    [[nodiscard]] ErrorCode setMessagePort(bool on);
    [[nodiscard]] ErrorCode getPortBasedVLANTable(uint16_t* ports);
    [[nodiscard]] ErrorCode setPortBasedVLANTable(uint16_t ports);
    [[nodiscard]] ErrorCode getDefaultVID(uint16_t* vid);
    [[nodiscard]] ErrorCode setDefaultVID(uint16_t vid);
    [[nodiscard]] ErrorCode get8021QMode(Ieee8021QMode* mode, bool* discardTagged,
                                         bool* discardUntagged);
    [[nodiscard]] ErrorCode set8021QMode(Ieee8021QMode mode, bool discardTagged,
                                         bool discardUntagged);
    // Bits 11:4 in register 5, bits 3:0 in register 6.
    [[nodiscard]] ErrorCode getDefaultFID(uint16_t* fid);
    // A failure after the first write leaves register 5 changed.
    [[nodiscard]] ErrorCode setDefaultFID(uint16_t fid);
    [[nodiscard]] ErrorCode getPortEtype(uint16_t* etherType);
    [[nodiscard]] ErrorCode setPortEtype(uint16_t etherType);
    [[nodiscard]] ErrorCode getPortADtype(uint16_t* adType);
    [[nodiscard]] ErrorCode setPortADtype(uint16_t adType);
    [[nodiscard]] ErrorCode getPortSchedule(PortScheduleMode* mode);
    [[nodiscard]] ErrorCode setPortSchedule(PortScheduleMode mode);
    // The switch's counter of this port; its word unchanged.
    [[nodiscard]] ErrorCode readCounter(Marvell88E6193X::StatsPtr counter, uint32_t* value);

    uint8_t getPortNumber() const { return port_; }

private:
    // The port's own block.
    [[nodiscard]] ErrorCode readRegister(uint8_t registerAddress, uint16_t* value)
    {
        return MarvellSwitchRegisters::readRegister(port_, registerAddress, value);
    }
    [[nodiscard]] ErrorCode writeRegister(uint8_t registerAddress, uint16_t value)
    {
        return MarvellSwitchRegisters::writeRegister(port_, registerAddress, value);
    }
    // Masked, so that a value too wide for its field cannot change a neighbour.
    [[nodiscard]] ErrorCode modifyRegister(uint8_t registerAddress, uint16_t mask, uint16_t bits)
    {
        return MarvellSwitchRegisters::modifyRegister(port_, registerAddress, mask, bits);
    }
    // One read; the field (value & mask) >> shift to the output on success.
    template <typename Field>
    [[nodiscard]] ErrorCode readField(uint8_t registerAddress, uint16_t mask, unsigned shift,
                                      Field* field);
    [[nodiscard]] ErrorCode waitExtendedIdle();
    [[nodiscard]] ErrorCode readExtended(uint8_t index, uint16_t* value);
    [[nodiscard]] ErrorCode writeExtended(uint8_t index, uint16_t value);

    Marvell88E6193X* owner_;
    SmiInterface* switchInterface_;
    uint8_t port_;
};
