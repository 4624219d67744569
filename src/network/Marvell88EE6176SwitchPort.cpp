/*
 * Sets and reads the settings of one switch port as bit fields of its registers. A constant Field
 * says where a setting sits; setters turn their arguments into a mask and placed bits for
 * modifyField, and getters pass into() targets to readFields, which reads once and hands out the
 * fields. Tag remapping, the port EtherType, the LEDs and the discard count use whole registers
 * without a Field. No setting is cached, so a getter goes to the chip each time.
 */
#include "network/Marvell88EE6176SwitchPort.h"

#include "runtime/OsLockGuard.h"

namespace {

constexpr uint8_t kPortStatus = 0;
constexpr uint8_t kPhysicalControl = 1;
constexpr uint8_t kPortControl = 4;
constexpr uint8_t kDefaultVlan = 7;
constexpr uint8_t kPortControl2 = 8;
constexpr uint8_t kEgressRate = 10;
constexpr uint8_t kPriorityOverride = 13;
constexpr uint8_t kPolicyControl = 14;
constexpr uint8_t kPortEtherType = 15;
constexpr uint8_t kInDiscardsLow = 16;
constexpr uint8_t kInDiscardsHigh = 17;
constexpr uint8_t kLedControl = 22;
constexpr uint8_t kTagRemapLow = 24;
constexpr uint8_t kTagRemapHigh = 25;
constexpr uint8_t kMonitorControl = 26;  // of global 1

constexpr uint16_t kLedUpdate = 0x8000;
constexpr uint16_t kEtherTypeTrap = 2;

// A field of a port register: its lowest bit and its width.
struct Field
{
    uint8_t registerAddress;
    unsigned shift;
    unsigned width;

    uint16_t mask() const { return static_cast<uint16_t>(((1u << width) - 1) << shift); }
    // The shift binds tighter than the mask, so bits beyond the field are cut off and can't reach
    // its neighbours: 9 in the 3-bit field at bit 13 becomes 0x2000, that is 1.
    uint16_t place(unsigned value) const { return static_cast<uint16_t>(value << shift & mask()); }
    unsigned extract(uint16_t value) const { return (value & mask()) >> shift; }
};

constexpr Field kPhyDetect{kPortStatus, 12, 1};
constexpr Field kCMode{kPortStatus, 0, 4};
constexpr Field kRgmiiReceiveDelay{kPhysicalControl, 15, 1};
constexpr Field kRgmiiTransmitDelay{kPhysicalControl, 14, 1};
constexpr Field kForcedLinkUp{kPhysicalControl, 5, 1};
constexpr Field kForceLink{kPhysicalControl, 4, 1};
constexpr Field kEgressMode{kPortControl, 12, 2};
constexpr Field kFrameMode{kPortControl, 8, 2};
constexpr Field kInitialPriority{kPortControl, 4, 2};
constexpr Field kEgressFloods{kPortControl, 2, 2};
constexpr Field kDefaultFramePriority{kDefaultVlan, 13, 3};
constexpr Field kForceDefaultVid{kDefaultVlan, 12, 1};
constexpr Field kDefaultVid{kDefaultVlan, 0, 12};
constexpr Field kJumboMode{kPortControl2, 12, 2};
constexpr Field kIeee8021QMode{kPortControl2, 10, 2};
constexpr Field kDiscardTagged{kPortControl2, 9, 1};
constexpr Field kDiscardUntagged{kPortControl2, 8, 1};
constexpr Field kSchedulingMode{kEgressRate, 12, 2};
constexpr Field kVtuPriOverrideFirst{kPriorityOverride, 10, 1};
constexpr Field kVtuPriOverrideSecond{kPriorityOverride, 11, 1};
constexpr Field kEtherTypePolicy{kPolicyControl, 8, 2};
// Sits in a global register, so it needs the modifyField overload that takes a device; the other
// one would address the port's own register 26.
constexpr Field kCpuDestination{kMonitorControl, 4, 4};

// Where a getter puts one field; a null output is skipped.
template <typename Output>
struct Target
{
    Field field;
    Output* output;

    void take(uint16_t value) const
    {
        if (output != nullptr) {
            *output = static_cast<Output>(field.extract(value));
        }
    }
};

// The specialization has to stand before the first getter with a bool output, or the general
// version would be instantiated for bool first.
template <>
void Target<bool>::take(uint16_t value) const
{
    if (output != nullptr) {
        *output = field.extract(value) != 0;
    }
}

template <typename Output>
Target<Output> into(const Field& field, Output* output)
{
    return Target<Output>{field, output};
}

}  // namespace

// smiAddress is the port's device address, not its number: getPortNumber subtracts kPortDeviceBase
// from it, so it must not lie below that.
Marvell88EE6176SwitchPort::Marvell88EE6176SwitchPort(Marvell88EE6176* owner,
                                                     SmiInterface* smiInterface, uint8_t smiAddress)
    : MarvellSwitchRegisters(smiInterface),
      owner_(owner),
      smiInterface_(smiInterface),
      smiAddress_(smiAddress)
{}

// One read serves all the fields, so they belong to the same moment. The fold runs the targets
// from left to right, and after a failed read none of them runs.
template <typename... Targets>
ErrorCode Marvell88EE6176SwitchPort::readFields(uint8_t registerAddress, Targets... targets)
{
    uint16_t value = 0;
    ErrorCode result = readRegister(smiAddress_, registerAddress, &value);
    if (!result.hasError()) {
        (targets.take(value), ...);
    }
    return result;
}

ErrorCode Marvell88EE6176SwitchPort::setDefaultFramePriority(uint8_t priority)
{
    return modifyField(kDefaultVlan, kDefaultFramePriority.mask(),
                       kDefaultFramePriority.place(priority));
}

// The mask 0x1FFF spares the frame priority in bits 13 to 15 of the same register. VID 100 with
// force places 0x1064; a VID above 4095 loses its upper bits.
ErrorCode Marvell88EE6176SwitchPort::setDefaultVid(uint16_t vid, bool force)
{
    return modifyField(kDefaultVlan, kForceDefaultVid.mask() | kDefaultVid.mask(),
                       kForceDefaultVid.place(force) | kDefaultVid.place(vid));
}

ErrorCode Marvell88EE6176SwitchPort::setPhyDetect(bool on)
{
    return modifyField(kPortStatus, kPhyDetect.mask(), kPhyDetect.place(on));
}

ErrorCode Marvell88EE6176SwitchPort::setJumboMode(JumboMode mode)
{
    return modifyField(kPortControl2, kJumboMode.mask(), kJumboMode.place(mode));
}

// The three settings change in one write under the mask 0x0F00, which keeps the jumbo mode in bits
// 12 and 13. Secure mode with only untagged frames discarded places 0x0D00.
ErrorCode Marvell88EE6176SwitchPort::set8021QMode(Ieee8021QMode mode, bool discardTagged,
                                                  bool discardUntagged)
{
    return modifyField(kPortControl2,
                       kIeee8021QMode.mask() | kDiscardTagged.mask() | kDiscardUntagged.mask(),
                       kIeee8021QMode.place(mode) | kDiscardTagged.place(discardTagged) |
                           kDiscardUntagged.place(discardUntagged));
}

ErrorCode Marvell88EE6176SwitchPort::setInitialPriority(InitialPriority priority)
{
    return modifyField(kPortControl, kInitialPriority.mask(), kInitialPriority.place(priority));
}

ErrorCode Marvell88EE6176SwitchPort::setEgressMode(EgressMode mode)
{
    return modifyField(kPortControl, kEgressMode.mask(), kEgressMode.place(mode));
}

ErrorCode Marvell88EE6176SwitchPort::setEgressFloods(EgressFloods floods)
{
    return modifyField(kPortControl, kEgressFloods.mask(), kEgressFloods.place(floods));
}

ErrorCode Marvell88EE6176SwitchPort::setFrameMode(FrameMode mode)
{
    return modifyField(kPortControl, kFrameMode.mask(), kFrameMode.place(mode));
}

ErrorCode Marvell88EE6176SwitchPort::setSchedulingMode(SchedulingMode mode)
{
    return modifyField(kEgressRate, kSchedulingMode.mask(), kSchedulingMode.place(mode));
}

ErrorCode Marvell88EE6176SwitchPort::setVtuPriOverride(bool first, bool second)
{
    return modifyField(kPriorityOverride,
                       kVtuPriOverrideFirst.mask() | kVtuPriOverrideSecond.mask(),
                       kVtuPriOverrideFirst.place(first) | kVtuPriOverrideSecond.place(second));
}

// The force bit and the level go out together, so forcing doesn't start with an old level: forced
// up is 0x0030, forced down 0x0010. With force false, up is still stored.
ErrorCode Marvell88EE6176SwitchPort::enableForcedLink(bool force, bool up)
{
    return modifyField(kPhysicalControl, kForceLink.mask() | kForcedLinkUp.mask(),
                       kForceLink.place(force) | kForcedLinkUp.place(up));
}

ErrorCode Marvell88EE6176SwitchPort::setRgmiiDelay(bool receiveDelay, bool transmitDelay)
{
    return modifyField(
        kPhysicalControl, kRgmiiReceiveDelay.mask() | kRgmiiTransmitDelay.mask(),
        kRgmiiReceiveDelay.place(receiveDelay) | kRgmiiTransmitDelay.place(transmitDelay));
}

ErrorCode Marvell88EE6176SwitchPort::setEtypePolicyOnPort()
{
    return modifyField(kPolicyControl, kEtherTypePolicy.mask(),
                       kEtherTypePolicy.place(kEtherTypeTrap));
}

ErrorCode Marvell88EE6176SwitchPort::getDefaultFramePriority(uint8_t* priority)
{
    return readFields(kDefaultVlan, into(kDefaultFramePriority, priority));
}

// Both outputs come from one word: 0xB064 gives VID 100 and force true, with the priority bits
// masked out.
ErrorCode Marvell88EE6176SwitchPort::getDefaultVid(uint16_t* vid, bool* force)
{
    return readFields(kDefaultVlan, into(kDefaultVid, vid), into(kForceDefaultVid, force));
}

ErrorCode Marvell88EE6176SwitchPort::getPhyDetect(bool* on)
{
    return readFields(kPortStatus, into(kPhyDetect, on));
}

ErrorCode Marvell88EE6176SwitchPort::getCMode(uint8_t* mode)
{
    return readFields(kPortStatus, into(kCMode, mode));
}

// The 2-bit field can also read 3, which JumboMode doesn't name; the caller gets it unchanged.
ErrorCode Marvell88EE6176SwitchPort::getJumboMode(JumboMode* mode)
{
    return readFields(kPortControl2, into(kJumboMode, mode));
}

ErrorCode Marvell88EE6176SwitchPort::get8021QMode(Ieee8021QMode* mode, bool* discardTagged,
                                                  bool* discardUntagged)
{
    return readFields(kPortControl2, into(kIeee8021QMode, mode),
                      into(kDiscardTagged, discardTagged), into(kDiscardUntagged, discardUntagged));
}

ErrorCode Marvell88EE6176SwitchPort::getInitialPriority(InitialPriority* priority)
{
    return readFields(kPortControl, into(kInitialPriority, priority));
}

ErrorCode Marvell88EE6176SwitchPort::getEgressMode(EgressMode* mode)
{
    return readFields(kPortControl, into(kEgressMode, mode));
}

ErrorCode Marvell88EE6176SwitchPort::getEgressFloods(EgressFloods* floods)
{
    return readFields(kPortControl, into(kEgressFloods, floods));
}

ErrorCode Marvell88EE6176SwitchPort::getFrameMode(FrameMode* mode)
{
    return readFields(kPortControl, into(kFrameMode, mode));
}

ErrorCode Marvell88EE6176SwitchPort::getSchedulingMode(SchedulingMode* mode)
{
    return readFields(kEgressRate, into(kSchedulingMode, mode));
}

ErrorCode Marvell88EE6176SwitchPort::getVtuPriOverride(bool* first, bool* second)
{
    return readFields(kPriorityOverride, into(kVtuPriOverrideFirst, first),
                      into(kVtuPriOverrideSecond, second));
}

ErrorCode Marvell88EE6176SwitchPort::getRgmiiDelay(bool* receiveDelay, bool* transmitDelay)
{
    return readFields(kPhysicalControl, into(kRgmiiReceiveDelay, receiveDelay),
                      into(kRgmiiTransmitDelay, transmitDelay));
}

ErrorCode Marvell88EE6176SwitchPort::setPortEtype(uint16_t etherType)
{
    Os::LockGuard<SmiInterface> guard(smiInterface_);
    return writeRegister(smiAddress_, kPortEtherType, etherType);
}

ErrorCode Marvell88EE6176SwitchPort::setIngressingPortForDSAMGMT()
{
    // Held over both steps so that no other holder of the lock comes between the EtherType and its
    // policy. setPortEtype takes the same lock again, so it must be reentrant.
    Os::LockGuard<SmiInterface> guard(smiInterface_);
    // The EtherType goes first, so a trap that was off doesn't start with an older one. It stays
    // written if the policy step fails.
    ErrorCode result = setPortEtype(kDsaManagementEtherType);
    if (result.hasError()) {
        return result.addError(kAccessFailed);
    }
    result = setEtypePolicyOnPort();
    if (result.hasError()) {
        result.addError(kAccessFailed);
    }
    return result;
}

// The switch has one such field, so the last port to call this wins; port 5 places 0x0050 under
// the mask 0x00F0.
ErrorCode Marvell88EE6176SwitchPort::setCpuPort()
{
    return modifyField(Marvell88EE6176::kGlobal1, kMonitorControl, kCpuDestination.mask(),
                       kCpuDestination.place(getPortNumber()));
}

void Marvell88EE6176SwitchPort::initializeTagRemap(TagRemap* remap)
{
    for (uint8_t i = 0; i < 8; ++i) {
        remap->priority[i] = i;
    }
}

// Packs four entries into each register, one per 4-bit group and cut to 3 bits: a table with entry
// i equal to i gives 0x3210, then 0x7654.
ErrorCode Marvell88EE6176SwitchPort::setTagRemap(const TagRemap* remap)
{
    for (unsigned half = 0; half < 2; ++half) {
        uint16_t value = 0;
        for (unsigned i = 0; i < 4; ++i) {
            value = static_cast<uint16_t>(value | (remap->priority[4 * half + i] & 7u) << (4 * i));
        }
        ErrorCode result =
            writeRegister(smiAddress_, half == 0 ? kTagRemapLow : kTagRemapHigh, value);
        // A failure in the first half leaves the second register unwritten. The second half
        // returns here either way, so the return after the loop isn't reached.
        if (result.hasError() || half == 1) {
            return result;
        }
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Marvell88EE6176SwitchPort::getTagRemap(TagRemap* remap)
{
    for (unsigned half = 0; half < 2; ++half) {
        uint16_t value = 0;
        ErrorCode result = readPortRegister(half == 0 ? kTagRemapLow : kTagRemapHigh, &value);
        if (result.hasError()) {
            return result;
        }
        for (unsigned i = 0; i < 4; ++i) {
            // Undoes the packing: in the second half, i = 1 takes 5 from 0x7654 into priority[5].
            // The top bit of each group is dropped.
            remap->priority[4 * half + i] = static_cast<uint8_t>((value >> (4 * i)) & 7u);
        }
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Marvell88EE6176SwitchPort::setLedBehavior(Led0Select led0, Led1Select led1)
{
    // The mask 0x7FFF keeps bit 15 for kLedUpdate alone: led1 3 and led0 2 give 0x8032. led0 has
    // to stay below 16, or it would run into led1's bits.
    const uint16_t value = static_cast<uint16_t>(kLedUpdate | ((led1 << 4 | led0) & 0x7FFFu));
    return smiInterface_->write(smiAddress_, kLedControl, value);
}

// count must not be null and is written only when both halves were read. High 1 and low 2 give
// 0x00010002, or 65538.
ErrorCode Marvell88EE6176SwitchPort::getInDiscardedFrameCount(uint32_t* count)
{
    uint16_t low = 0;
    uint16_t high = 0;
    ErrorCode result = readPortRegister(kInDiscardsLow, &low);
    if (result.hasError()) {
        return result;
    }
    result = readPortRegister(kInDiscardsHigh, &high);
    if (!result.hasError()) {
        *count = static_cast<uint32_t>(high) << 16 | low;
    }
    return result;
}

// The switch does the counter access and the port only adds its number, so owner_ must still be
// valid when this is called.
ErrorCode Marvell88EE6176SwitchPort::readCounter(Marvell88EE6176::StatsPtr counter, bool capture,
                                                 uint32_t* value)
{
    return owner_->readCounter(counter, capture, getPortNumber(), value);
}
