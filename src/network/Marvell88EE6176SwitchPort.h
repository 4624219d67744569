#pragma once

#include "network/Marvell88EE6176.h"
#include "network/MarvellSwitchRegisters.h"
#include "runtime/hw/SmiInterface.h"

#include <cstdint>

// The register block of one port of an 88E6176 (device 0x10 + port): VLAN
// mode and default VLAN, priorities, egress and flooding rules, frame mode,
// jumbo size, scheduling, forced link, RGMII delays, the EtherType trap, the
// LEDs and the port's counters. Owned by its switch; holds no chip state.
//
// Every read-modify-write holds the switch interface's lock from its read to
// its write, since register 4 carries the port state of the switch driver as
// well. A failed access pushes code 1 and ends the operation: a setter whose
// read fails writes nothing, a getter leaves its outputs untouched.
class Marvell88EE6176SwitchPort : protected MarvellSwitchRegisters
{
public:
    using MarvellSwitchRegisters::kAccessFailed;

    enum Ieee8021QMode : unsigned {
        ieee8021QDisabled = 0,
        ieee8021QFallback = 1,
        ieee8021QCheck = 2,
        ieee8021QSecure = 3,
    };
    enum JumboMode : unsigned { jumbo1522 = 0, jumbo2048 = 1, jumbo10240 = 2 };
    enum InitialPriority : unsigned {
        priorityPortDefault = 0,
        priorityIeeeTag = 1,
        priorityIp = 2,
        priorityTagAndIp = 3,
    };
    enum EgressMode : unsigned {
        egressUnmodified = 0,
        egressUntagged = 1,
        egressTagged = 2,
        egressEtherTypeDsa = 3,
    };
    enum EgressFloods : unsigned {
        floodNoUnknown = 0,
        floodNoUnknownMulticast = 1,
        floodNoUnknownUnicast = 2,
        floodAllUnknown = 3,
    };
    // The chip's 2-bit egress scheduling; 3 is strict priority.
    enum SchedulingMode : unsigned { schedulingStrictPriority = 3 };
    enum FrameMode : unsigned {
        frameNormal = 0,
        frameDsa = 1,
        frameProvider = 2,
        frameEtherTypeDsa = 3,
    };
    // The chip's 4-bit LED selectors.
    enum Led0Select : unsigned {};
    enum Led1Select : unsigned {};

    // Entry i: the priority frames of IEEE priority i get.
    struct TagRemap
    {
        uint8_t priority[8];
    };

    // The EtherType whose frames setIngressingPortForDSAMGMT traps.
    static constexpr uint16_t kDsaManagementEtherType = 0xC1CA;

    Marvell88EE6176SwitchPort(Marvell88EE6176* owner, SmiInterface* smiInterface,
                              uint8_t smiAddress);

    [[nodiscard]] ErrorCode setDefaultFramePriority(uint8_t priority);
    [[nodiscard]] ErrorCode setDefaultVid(uint16_t vid, bool force);
    [[nodiscard]] ErrorCode setPhyDetect(bool on);
    [[nodiscard]] ErrorCode setJumboMode(JumboMode mode);
    [[nodiscard]] ErrorCode set8021QMode(Ieee8021QMode mode, bool discardTagged,
                                         bool discardUntagged);
    [[nodiscard]] ErrorCode setInitialPriority(InitialPriority priority);
    [[nodiscard]] ErrorCode setEgressMode(EgressMode mode);
    [[nodiscard]] ErrorCode setEgressFloods(EgressFloods floods);
    [[nodiscard]] ErrorCode setFrameMode(FrameMode mode);
    [[nodiscard]] ErrorCode setSchedulingMode(SchedulingMode mode);
    // Bit 10 and bit 11 of register 13.
    [[nodiscard]] ErrorCode setVtuPriOverride(bool first, bool second);
    [[nodiscard]] ErrorCode enableForcedLink(bool force, bool up);
    [[nodiscard]] ErrorCode setRgmiiDelay(bool receiveDelay, bool transmitDelay);
    // Frames of the port EtherType are trapped to the CPU port.
    [[nodiscard]] ErrorCode setEtypePolicyOnPort();

    // Outputs are written only on success; a null output is skipped.
    [[nodiscard]] ErrorCode getDefaultFramePriority(uint8_t* priority);
    [[nodiscard]] ErrorCode getDefaultVid(uint16_t* vid, bool* force);
    [[nodiscard]] ErrorCode getPhyDetect(bool* on);
    [[nodiscard]] ErrorCode getCMode(uint8_t* mode);
    [[nodiscard]] ErrorCode getJumboMode(JumboMode* mode);
    [[nodiscard]] ErrorCode get8021QMode(Ieee8021QMode* mode, bool* discardTagged,
                                         bool* discardUntagged);
    [[nodiscard]] ErrorCode getInitialPriority(InitialPriority* priority);
    [[nodiscard]] ErrorCode getEgressMode(EgressMode* mode);
    [[nodiscard]] ErrorCode getEgressFloods(EgressFloods* floods);
    [[nodiscard]] ErrorCode getFrameMode(FrameMode* mode);
    [[nodiscard]] ErrorCode getSchedulingMode(SchedulingMode* mode);
    [[nodiscard]] ErrorCode getVtuPriOverride(bool* first, bool* second);
    [[nodiscard]] ErrorCode getRgmiiDelay(bool* receiveDelay, bool* transmitDelay);

    // One write of register 15, no read.
    [[nodiscard]] ErrorCode setPortEtype(uint16_t etherType);
    // Traps frames of EtherType 0xC1CA that enter this port to the CPU.
    [[nodiscard]] ErrorCode setIngressingPortForDSAMGMT();
    // Makes this port the switch's CPU destination (global 1 register 26).
    [[nodiscard]] ErrorCode setCpuPort();
    static void initializeTagRemap(TagRemap* remap);
    // Two plain writes (registers 24, 25): another thread may come between.
    [[nodiscard]] ErrorCode setTagRemap(const TagRemap* remap);
    [[nodiscard]] ErrorCode getTagRemap(TagRemap* remap);
    // One write of register 22; the bus's word unchanged.
    [[nodiscard]] ErrorCode setLedBehavior(Led0Select led0, Led1Select led1);
    [[nodiscard]] ErrorCode getInDiscardedFrameCount(uint32_t* count);
    // The switch's counter of this port; its word unchanged.
    [[nodiscard]] ErrorCode readCounter(Marvell88EE6176::StatsPtr counter, bool capture,
                                        uint32_t* value);

    uint8_t getPortNumber() const
    {
        return static_cast<uint8_t>(smiAddress_ - Marvell88EE6176::kPortDeviceBase);
    }

private:
    // Under the lock: read, replace the field's bits, write back.
    [[nodiscard]] ErrorCode modifyField(uint8_t device, uint8_t registerAddress, uint16_t mask,
                                        uint16_t bits)
    {
        return modifyRegister(device, registerAddress, mask, bits);
    }
    [[nodiscard]] ErrorCode modifyField(uint8_t registerAddress, uint16_t mask, uint16_t bits)
    {
        return modifyRegister(smiAddress_, registerAddress, mask, bits);
    }
    [[nodiscard]] ErrorCode readPortRegister(uint8_t registerAddress, uint16_t* value)
    {
        return readRegister(smiAddress_, registerAddress, value);
    }
    // One read of a port register, each field to its output on success.
    template <typename... Targets>
    [[nodiscard]] ErrorCode readFields(uint8_t registerAddress, Targets... targets);

    Marvell88EE6176* owner_;
    SmiInterface* smiInterface_;
    uint8_t smiAddress_;
};
