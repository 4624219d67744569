/*
 * Turns typed port settings into masked fields of one port's switch registers and back. Simple
 * getters go through readField and simple setters through modifyRegister, while values that span
 * two registers or need a command hold the interface lock across the whole sequence. The extended
 * settings share one indirect path: check for idle, issue a command, poll until the busy bit
 * clears, with the data register carrying the value. Counters are not read here but requested from
 * the owning switch with this port's number.
 */
#include "network/Marvell88E6193XSwitchPort.h"

#include "runtime/OsLockGuard.h"
#include "runtime/OsTime.h"

namespace {

constexpr uint8_t k6193PortStatus = 0;
constexpr uint8_t k6193PortControl = 4;
constexpr uint8_t kPortControl1 = 5;
constexpr uint8_t kVlanMap = 6;
constexpr uint8_t k6193DefaultVlan = 7;
constexpr uint8_t k6193PortControl2 = 8;
constexpr uint8_t kExtendedOperation = 16;
constexpr uint8_t kExtendedData = 17;
constexpr uint8_t kQueueControl = 28;

// This mask and the next two are fields of the port status register. The same bit values recur
// below for other registers, so a mask is only meaningful together with its register.
constexpr uint16_t kLinkUp = 0x0800;
constexpr uint16_t k6193FullDuplex = 0x0400;
constexpr uint16_t k6193SpeedMask = 0x0300;
constexpr uint16_t kFrameModeMask = 0x0300;
constexpr uint16_t kEgressFloodsMask = 0x000C;
constexpr uint16_t k6193PortStateMask = 0x0003;
constexpr uint16_t kMessagePort = 0x8000;
// The FID is split: its upper eight bits sit at the bottom of port control 1 and its lower four at
// the top of the VLAN map register. Both registers also hold unrelated fields, the message-port
// flag and the port map, so neither may be written whole.
constexpr uint16_t kFidHighMask = 0x00FF;
constexpr uint16_t kFidLowMask = 0xF000;
// Eleven bits, one for each port from 0 to 10.
constexpr uint16_t kVlanTableMask = 0x07FF;
constexpr uint16_t k6193VidMask = 0x0FFF;
constexpr uint16_t kQModeMask = 0x0C00;
constexpr uint16_t k6193DiscardTagged = 0x0200;
constexpr uint16_t k6193DiscardUntagged = 0x0100;
constexpr uint16_t k6193Busy = 0x8000;
// Both commands contain the busy bit 0x8000, so the write that starts an operation also sets the
// bit that waitExtendedIdle polls.
constexpr uint16_t kExtendedRead = 0xC000;
constexpr uint16_t kExtendedWrite = 0xB000;
constexpr uint16_t kQueueUpdate = 0x8000;
constexpr uint16_t kScheduleMask = 0x00FF;
constexpr uint8_t kAdTypeIndex = 1;
constexpr uint8_t kEtherTypeIndex = 2;
// Real extended operations finish in a few polls.
constexpr unsigned kExtendedTimeoutMs = 100;

}  // namespace

// Stores the pointers without using the owner, so the switch can create its ports while it is
// itself still being constructed. The interface is kept here as well as in the base because the
// methods below lock it directly.
Marvell88E6193XSwitchPort::Marvell88E6193XSwitchPort(Marvell88E6193X* owner,
                                                     SmiInterface* switchInterface, uint8_t port)
    : MarvellSwitchRegisters(switchInterface),
      owner_(owner),
      switchInterface_(switchInterface),
      port_(port)
{}

// Field may be an enum, an integer or bool; for bool any non-zero result becomes true. With mask
// 0x0300 and shift 8, a register value of 0x037F gives 3. On failure the output keeps its old
// value. The definition can stay in this source file because the private template is used only
// here.
template <typename Field>
ErrorCode Marvell88E6193XSwitchPort::readField(uint8_t registerAddress, uint16_t mask,
                                               unsigned shift, Field* field)
{
    if (field == nullptr) {
        return ErrorCode(kMissingOutput);
    }
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    uint16_t value = 0;
    ErrorCode result = readRegister(registerAddress, &value);
    if (!result.hasError()) {
        *field = static_cast<Field>((value & mask) >> shift);
    }
    return result;
}

// All three results come from one read, so they describe the same moment. A value of 0x0E00 means
// link up (0x0800), full duplex (0x0400) and speed field 2, which is speed1000. After a failed
// read none of the outputs is changed.
ErrorCode Marvell88E6193XSwitchPort::getLinkState(bool* linkUp, bool* fullDuplex, LinkSpeed* speed)
{
    if (linkUp == nullptr || fullDuplex == nullptr || speed == nullptr) {
        return ErrorCode(kMissingOutput);
    }
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    uint16_t value = 0;
    ErrorCode result = readRegister(k6193PortStatus, &value);
    if (!result.hasError()) {
        *linkUp = (value & kLinkUp) != 0;
        *fullDuplex = (value & k6193FullDuplex) != 0;
        *speed = static_cast<LinkSpeed>((value & k6193SpeedMask) >> 8);
    }
    return result;
}

ErrorCode Marvell88E6193XSwitchPort::getPortState(PortState* state)
{
    return readField(k6193PortControl, k6193PortStateMask, 0, state);
}

ErrorCode Marvell88E6193XSwitchPort::setPortState(PortState state)
{
    return modifyRegister(k6193PortControl, k6193PortStateMask, static_cast<uint16_t>(state));
}

ErrorCode Marvell88E6193XSwitchPort::getFrameMode(FrameMode* mode)
{
    return readField(k6193PortControl, kFrameModeMask, 8, mode);
}

ErrorCode Marvell88E6193XSwitchPort::setFrameMode(FrameMode mode)
{
    return modifyRegister(k6193PortControl, kFrameModeMask, static_cast<uint16_t>(mode << 8));
}

ErrorCode Marvell88E6193XSwitchPort::getEgressFloods(EgressFloods* floods)
{
    return readField(k6193PortControl, kEgressFloodsMask, 2, floods);
}

// The field starts at bit 2, so floodNoUnknownUnicast (2) is written as 0x0008; port state and
// frame mode in the same register are preserved.
ErrorCode Marvell88E6193XSwitchPort::setEgressFloods(EgressFloods floods)
{
    return modifyRegister(k6193PortControl, kEgressFloodsMask, static_cast<uint16_t>(floods << 2));
}

ErrorCode Marvell88E6193XSwitchPort::getMessagePort(bool* on)
{
    return readField(kPortControl1, kMessagePort, 15, on);
}

ErrorCode Marvell88E6193XSwitchPort::setMessagePort(bool on)
{
    return modifyRegister(kPortControl1, kMessagePort, on ? kMessagePort : 0);
}

ErrorCode Marvell88E6193XSwitchPort::getPortBasedVLANTable(uint16_t* ports)
{
    return readField(kVlanMap, kVlanTableMask, 0, ports);
}

// Bit n stands for port n, so ports 1 and 9 give 0x0202. Bits above 10 are masked off, which
// protects the low FID bits in 15:12 of this register.
ErrorCode Marvell88E6193XSwitchPort::setPortBasedVLANTable(uint16_t ports)
{
    return modifyRegister(kVlanMap, kVlanTableMask, ports);
}

ErrorCode Marvell88E6193XSwitchPort::getDefaultVID(uint16_t* vid)
{
    return readField(k6193DefaultVlan, k6193VidMask, 0, vid);
}

ErrorCode Marvell88E6193XSwitchPort::setDefaultVID(uint16_t vid)
{
    return modifyRegister(k6193DefaultVlan, k6193VidMask, vid);
}

ErrorCode Marvell88E6193XSwitchPort::get8021QMode(Ieee8021QMode* mode, bool* discardTagged,
                                                  bool* discardUntagged)
{
    if (mode == nullptr || discardTagged == nullptr || discardUntagged == nullptr) {
        return ErrorCode(kMissingOutput);
    }
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    uint16_t value = 0;
    ErrorCode result = readRegister(k6193PortControl2, &value);
    if (!result.hasError()) {
        *mode = static_cast<Ieee8021QMode>((value & kQModeMask) >> 10);
        *discardTagged = (value & k6193DiscardTagged) != 0;
        *discardUntagged = (value & k6193DiscardUntagged) != 0;
    }
    return result;
}

// Replaces the mode and both discard flags in one register update, so the port never runs with a
// new mode and old flags. For ieee8021QCheck with only untagged frames discarded, the bits are 2
// << 10 | 0x0100 = 0x0900.
ErrorCode Marvell88E6193XSwitchPort::set8021QMode(Ieee8021QMode mode, bool discardTagged,
                                                  bool discardUntagged)
{
    const uint16_t bits =
        static_cast<uint16_t>(mode << 10 | (discardTagged ? k6193DiscardTagged : 0) |
                              (discardUntagged ? k6193DiscardUntagged : 0));
    return modifyRegister(k6193PortControl2, kQModeMask | k6193DiscardTagged | k6193DiscardUntagged,
                          bits);
}

ErrorCode Marvell88E6193XSwitchPort::getDefaultFID(uint16_t* fid)
{
    if (fid == nullptr) {
        return ErrorCode(kMissingOutput);
    }
    // Held over both reads, so a setDefaultFID from another thread cannot slip in between and
    // yield halves of two different FIDs.
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    uint16_t high = 0;
    uint16_t low = 0;
    ErrorCode result = readRegister(kPortControl1, &high);
    if (!result.hasError()) {
        result = readRegister(kVlanMap, &low);
    }
    if (!result.hasError()) {
        *fid = static_cast<uint16_t>((high & kFidHighMask) << 4 | (low & kFidLowMask) >> 12);
    }
    return result;
}

// FID 0x123 is stored as 0x12 in port control 1 and as 0x3000 in the VLAN map; the cast drops what
// the shift moves above bit 15. Only twelve bits fit, so 0x1123 would be stored as 0x123. The
// outer lock joins the two updates for other users of the bus.
ErrorCode Marvell88E6193XSwitchPort::setDefaultFID(uint16_t fid)
{
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    ErrorCode result = modifyRegister(kPortControl1, kFidHighMask, static_cast<uint16_t>(fid >> 4));
    if (!result.hasError()) {
        result = modifyRegister(kVlanMap, kFidLowMask, static_cast<uint16_t>(fid << 12));
    }
    return result;
}

// The caller must already hold the interface lock, since none is taken here. An access error ends
// the wait at once and is returned as it is.
ErrorCode Marvell88E6193XSwitchPort::waitExtendedIdle()
{
    // Monotonic, as every busy poll of the switch.
    const Os::Time deadline = Os::Time::now() + Os::Duration::inMs(kExtendedTimeoutMs);
    for (;;) {
        uint16_t value = 0;
        ErrorCode result = readRegister(kExtendedOperation, &value);
        if (result.hasError() || (value & k6193Busy) == 0) {
            return result;
        }
        // Tested after the read, so the register is polled at least once, and an operation found
        // finished counts as success even if the deadline has passed meanwhile.
        if (Os::Time::now() > deadline) {
            return ErrorCode(kExtendedStuck);
        }
    }
}

ErrorCode Marvell88E6193XSwitchPort::readExtended(uint8_t index, uint16_t* value)
{
    if (value == nullptr) {
        return ErrorCode(kMissingOutput);
    }
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    uint16_t operation = 0;
    ErrorCode result = readRegister(kExtendedOperation, &operation);
    if (result.hasError()) {
        return result;
    }
    // A command written now would collide with the operation still running, so the call gives up
    // without writing anything; the caller may try again.
    if ((operation & k6193Busy) != 0) {
        return ErrorCode(kExtendedBusy);
    }
    // Index 2, the Ether type, gives the command 0xC002. The index is ORed in unmasked, so it must
    // not reach into the command bits.
    result = writeRegister(kExtendedOperation, static_cast<uint16_t>(kExtendedRead | index));
    if (!result.hasError()) {
        result = waitExtendedIdle();
    }
    // The data register is read only once the operation has finished; before that it need not hold
    // the requested value.
    if (!result.hasError()) {
        result = readRegister(kExtendedData, value);
    }
    return result;
}

// Performs the same idle check as readExtended, then stores the data and starts the operation.
// Success means that the busy bit was seen clear again, not merely that the command was sent.
ErrorCode Marvell88E6193XSwitchPort::writeExtended(uint8_t index, uint16_t value)
{
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    uint16_t operation = 0;
    ErrorCode result = readRegister(kExtendedOperation, &operation);
    if (result.hasError()) {
        return result;
    }
    if ((operation & k6193Busy) != 0) {
        return ErrorCode(kExtendedBusy);
    }
    // The data must be in place before the command, because the command write starts the operation
    // that consumes it. For index 1 that command is 0xB001.
    result = writeRegister(kExtendedData, value);
    if (!result.hasError()) {
        result = writeRegister(kExtendedOperation, static_cast<uint16_t>(kExtendedWrite | index));
    }
    if (!result.hasError()) {
        result = waitExtendedIdle();
    }
    return result;
}

ErrorCode Marvell88E6193XSwitchPort::getPortEtype(uint16_t* etherType)
{
    return readExtended(kEtherTypeIndex, etherType);
}

ErrorCode Marvell88E6193XSwitchPort::setPortEtype(uint16_t etherType)
{
    return writeExtended(kEtherTypeIndex, etherType);
}

ErrorCode Marvell88E6193XSwitchPort::getPortADtype(uint16_t* adType)
{
    return readExtended(kAdTypeIndex, adType);
}

ErrorCode Marvell88E6193XSwitchPort::setPortADtype(uint16_t adType)
{
    return writeExtended(kAdTypeIndex, adType);
}

ErrorCode Marvell88E6193XSwitchPort::getPortSchedule(PortScheduleMode* mode)
{
    if (mode == nullptr) {
        return ErrorCode(kMissingOutput);
    }
    // The pointer write and the read use the same register, so the lock must cover both; otherwise
    // another thread could select something else in between.
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    // Pointer 0 with the update bit clear selects the byte for reading.
    ErrorCode result = writeRegister(kQueueControl, 0);
    uint16_t value = 0;
    if (!result.hasError()) {
        result = readRegister(kQueueControl, &value);
    }
    if (!result.hasError()) {
        *mode = static_cast<PortScheduleMode>(value & kScheduleMask);
    }
    return result;
}

// Writes the whole register without reading it first: update bit, pointer 0 and the mode byte.
// Mode 3 becomes 0x8003, and mode bits above the low byte are dropped so that they cannot alter
// the pointer.
ErrorCode Marvell88E6193XSwitchPort::setPortSchedule(PortScheduleMode mode)
{
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    return writeRegister(kQueueControl,
                         static_cast<uint16_t>(kQueueUpdate | (mode & kScheduleMask)));
}

// The result carries the switch's codes, not this class's: 3, for example, means a busy ATU there
// but a busy extended operation here. Callers must interpret it by Marvell88E6193X's constants.
ErrorCode Marvell88E6193XSwitchPort::readCounter(Marvell88E6193X::StatsPtr counter, uint32_t* value)
{
    return owner_->readCounter(counter, port_, value);
}
