/*
 * Models an eleven-port Ethernet switch at register level on top of MarvellSwitchChip, with two
 * ways in. internalRead and internalWrite serve the port and global blocks, where a write to an
 * operation register runs a VLAN, address, statistics or extended operation on operands left in
 * other registers. directRead and directWrite serve the chip's own address, where a command and a
 * data register lead to the copper PHYs or the SerDes lanes. A SerDes access takes two commands,
 * one that latches the register address and one that moves the data. SerDes, extended and queue
 * values live in sparse maps, so an entry not yet written reads as 0.
 */
#include "sim/Marvell88E6193XChip.h"

namespace sim {

namespace {

// Global 1.
constexpr uint8_t kVtuFid = 2;
constexpr uint8_t kVtuOperation = 5;
constexpr uint8_t kVtuVid = 6;
constexpr uint8_t kVtuData0 = 7;
constexpr uint8_t kVtuData1 = 8;
constexpr uint8_t kAtuOperation = 11;
constexpr uint8_t kStatsOperation = 29;
constexpr uint8_t kStatsHigh = 30;
constexpr uint8_t kStatsLow = 31;
// Port blocks.
constexpr uint8_t kPortStatus = 0;
constexpr uint8_t kPortControl = 4;
constexpr uint8_t kExtendedOperation = 16;
constexpr uint8_t kExtendedData = 17;
constexpr uint8_t kQueueControl = 28;

// Bit 12 of the VID register: set, the VTU operation loads the entry; clear, it purges it.
constexpr uint16_t kValid = 0x1000;
constexpr uint16_t kTwelveBits = 0x0FFF;
// Codes for bits 14 to 12 of the operation words. They are specific to a unit: 3 loads or purges
// in the VTU and ATU but writes in the extended operation.
constexpr unsigned kLoadPurge = 3;
constexpr unsigned kStatsRead = 4;
constexpr unsigned kExtendedRead = 4;
constexpr unsigned kExtendedWrite = 3;
constexpr uint8_t kSerdesDeviceType = 4;
// Set in a PHY command, this bit selects clause 22; clear, the command is taken as clause 45.
constexpr uint16_t kClause22Command = 0x1000;

}  // namespace

Marvell88E6193XChip::Marvell88E6193XChip(uint8_t smiAddress, Faults& faults, TransactionLog& log)
    : MarvellSwitchChip(smiAddress, kPortCount, faults, log)
{
    for (uint8_t port = 0; port < kPortCount; ++port) {
        // Link down, 1 Gbit/s; ports forwarding, all unknown frames flooded.
        registerAt(port, kPortStatus) = 0x0200;
        registerAt(port, kPortControl) = 0x007F;
    }
    // These are the ports isSerdesPort accepts; the two lists have to stay in step.
    for (uint8_t port : {uint8_t{0}, uint8_t{9}, uint8_t{10}}) {
        // Lanes come out of reset powered down.
        serdes_[{port, 0x1000}] = 0x0940;
        serdes_[{port, 0xF002}] = 0x0020;
    }
}

bool Marvell88E6193XChip::hasDevice(uint8_t device) const
{
    return device < kPortCount || device == kGlobal1 || device == kGlobal2;
}

// The copper PHYs have the numbers 1 to 8. Ports 0, 9 and 10 have none here and are reached
// through clause 45 instead.
bool Marvell88E6193XChip::hasPhy(uint8_t phy) const
{
    return phy >= 1 && phy <= 8;
}

uint16_t Marvell88E6193XChip::phyDefault(uint8_t, uint8_t page, uint8_t registerAddress) const
{
    // Copper page 0: powered down, autonegotiating, link down.
    constexpr uint16_t kDefaults[] = {0x1940, 0x7949, 0x0141, 0x0DD1};
    // The bound on the register address also keeps the index inside the four-element table.
    return page == 0 && registerAddress < 4 ? kDefaults[registerAddress] : 0;
}

// Takes the lock itself, since it is called from outside the bus path. For a port without a lane
// it returns false and leaves *value untouched.
bool Marvell88E6193XChip::peekSerdes(uint8_t port, uint16_t registerAddress, uint16_t* value)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (!isSerdesPort(port)) {
        return false;
    }
    *value = serdes_[{port, registerAddress}];
    return true;
}

bool Marvell88E6193XChip::pokeSerdes(uint8_t port, uint16_t registerAddress, uint16_t value)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (!isSerdesPort(port)) {
        return false;
    }
    // Writes to the same map that clause 45 commands use, so the next bus read of the register
    // returns this value.
    serdes_[{port, registerAddress}] = value;
    return true;
}

uint16_t Marvell88E6193XChip::directRead(uint8_t registerAddress)
{
    // The stored command has its busy bit already removed, so software polling this register sees
    // the command as finished.
    if (registerAddress == kPhyCommand) {
        return phyCommand_;
    }
    if (registerAddress == kPhyData) {
        return phyData_;
    }
    return MarvellSwitchChip::directRead(registerAddress);
}

void Marvell88E6193XChip::directWrite(uint8_t registerAddress, uint16_t value)
{
    if (registerAddress == kPhyCommand) {
        runPhyCommand(value);
    } else if (registerAddress == kPhyData) {
        // The value is just held until a command uses it, so data for a write, or a clause 45
        // address, must be written before the command.
        phyData_ = value;
    } else {
        MarvellSwitchChip::directWrite(registerAddress, value);
    }
}

void Marvell88E6193XChip::runPhyCommand(uint16_t command)
{
    // Every command finishes at once.
    phyCommand_ = static_cast<uint16_t>(command & ~kBusy);
    // Without the busy bit the word is stored and can be read back, but nothing is run.
    if ((command & kBusy) == 0) {
        return;
    }
    if ((command & kClause22Command) != 0) {
        runClause22(
            command, &phyData_, [this](uint8_t phy, uint8_t reg) { return phyRead(phy, reg); },
            [this](uint8_t phy, uint8_t reg, uint16_t data) { phyWrite(phy, reg, data); });
        return;
    }
    // The port is in bits 9 to 5, the operation in bits 11 and 10, the device type in bits 4 to 0.
    // For port 9, type 4, the low twelve bits are 0x124 to set the address, 0x524 to write and
    // 0xD24 to read.
    const uint8_t port = (command >> 5) & 0x1F;
    const unsigned operation = (command >> 10) & 3;
    if ((command & 0x1F) != kSerdesDeviceType || !isSerdesPort(port)) {
        // A wrong device type or a port without a lane shows up as the absent value in the data
        // register, overwriting what was there.
        phyData_ = kAbsent;
        return;
    }
    const std::string where = "c45 " + hex2(port) + " " + TransactionLog::hex(serdesAddress_, 4);
    // The address stays latched in serdesAddress_, a single latch for the three lanes, so repeated
    // reads or writes of one register need no new address command.
    if (operation == 0) {
        serdesAddress_ = phyData_;
    } else if (operation == 1) {
        serdes_[{port, serdesAddress_}] = phyData_;
        logLine(where + " W " + TransactionLog::hex(phyData_, 4));
    } else if (operation == 3) {
        // The result replaces the data register's content, which software then fetches through
        // directRead.
        phyData_ = serdes_[{port, serdesAddress_}];
        logLine(where + " R " + TransactionLog::hex(phyData_, 4));
    }
}

uint16_t Marvell88E6193XChip::internalRead(uint8_t device, uint8_t registerAddress)
{
    if (device == kGlobal1 && registerAddress == kVtuOperation) {
        return readOperationRegister("vtu", device, registerAddress);
    }
    if (device == kGlobal1 && registerAddress == kAtuOperation) {
        return readOperationRegister("atu", device, registerAddress);
    }
    if (device == kGlobal1 && registerAddress == kStatsOperation) {
        return readOperationRegister("stats", device, registerAddress);
    }
    // Each port has its own extended operation register, but they share the one unit name "ext".
    if (device < kPortCount && registerAddress == kExtendedOperation) {
        return readOperationRegister("ext", device, registerAddress);
    }
    // Queue control needs no branch above, because runQueueControl leaves its answer in the
    // register store at the time of the write.
    return MarvellSwitchChip::internalRead(device, registerAddress);
}

void Marvell88E6193XChip::internalWrite(uint8_t device, uint8_t registerAddress, uint16_t value)
{
    const unsigned operation = (value >> 12) & 7;
    if (device == kGlobal1 && registerAddress == kVtuOperation) {
        // startOperation stands first in the condition so that it sees operations with no effect
        // here as well; swapping the operands would skip it for them.
        if (startOperation("vtu", device, registerAddress, value) && operation == kLoadPurge) {
            loadOrPurgeVlan();
        }
    } else if (device == kGlobal1 && registerAddress == kAtuOperation) {
        if (startOperation("atu", device, registerAddress, value) && operation == kLoadPurge) {
            loadOrPurgeAddress(0x7FF);  // 11 ports
        }
    } else if (device == kGlobal1 && registerAddress == kStatsOperation) {
        if (startOperation("stats", device, registerAddress, value)) {
            runStatsOperation(value);
        }
    } else if (device < kPortCount && registerAddress == kExtendedOperation) {
        if (startOperation("ext", device, registerAddress, value)) {
            runExtendedOperation(device, value);
        }
    } else if (device < kPortCount && registerAddress == kQueueControl) {
        // Queue control does not go through startOperation, so it belongs to no unit and takes
        // effect directly.
        runQueueControl(device, value);
    } else {
        MarvellSwitchChip::internalWrite(device, registerAddress, value);
    }
}

void Marvell88E6193XChip::loadOrPurgeVlan()
{
    const uint16_t vid = global1(kVtuVid) & kTwelveBits;
    if ((global1(kVtuVid) & kValid) == 0) {
        vtu_.erase(vid);
        logLine("vtu purge " + TransactionLog::hex(vid, 3));
        return;
    }
    VtuEntry entry;
    entry.fid = global1(kVtuFid) & kTwelveBits;
    // The vector has to be sized before the loop assigns by index.
    entry.memberTags.resize(kPortCount);
    for (unsigned port = 0; port < kPortCount; ++port) {
        // Two bits per port, eight ports to a register: port 9 is in register 8, shifted by 2 * (9
        // % 8) = 2.
        const uint16_t source = global1(port < 8 ? kVtuData0 : kVtuData1);
        entry.memberTags[port] = static_cast<uint8_t>((source >> (2 * (port % 8))) & 3);
    }
    vtu_[vid] = entry;
    logLine("vtu load " + TransactionLog::hex(vid, 3));
}

// Performs counter reads; another operation code leaves the result registers as they were. The
// port field counts from 1, so 0x4163 reads port 10 (field 11), counter 3.
void Marvell88E6193XChip::runStatsOperation(uint16_t word)
{
    const unsigned portField = (word >> 5) & 0x1F;
    if (((word >> 12) & 7) != kStatsRead) {
        return;
    }
    // A port field of 0 or above 11 gives 0 instead of indexing outside the counters.
    const uint32_t value =
        portField >= 1 && portField <= kPortCount ? counters_[portField - 1][word & 0x1F] : 0;
    global1(kStatsHigh) = static_cast<uint16_t>(value >> 16);
    global1(kStatsLow) = static_cast<uint16_t>(value);
}

// Moves one value between the port's data register 17 and the entry named by the low byte of the
// word: 0x4005 fetches entry 5, 0x3005 stores it.
void Marvell88E6193XChip::runExtendedOperation(uint8_t port, uint16_t word)
{
    const unsigned operation = (word >> 12) & 7;
    const uint8_t index = static_cast<uint8_t>(word & 0xFF);
    if (operation == kExtendedRead) {
        registerAt(port, kExtendedData) = extended_[{port, index}];
    } else if (operation == kExtendedWrite) {
        extended_[{port, index}] = registerAt(port, kExtendedData);
    }
}

// Gives access to a set of bytes per port through one register, with the pointer in bits 14 to 8
// and the byte below.
void Marvell88E6193XChip::runQueueControl(uint8_t port, uint16_t word)
{
    const uint8_t pointer = (word >> 8) & 0x7F;
    if ((word & kBusy) != 0) {
        queueControl_[{port, pointer}] = static_cast<uint8_t>(word & 0xFF);
        // The register keeps pointer and data but drops the busy bit, so a poll finds the update
        // complete.
        registerAt(port, kQueueControl) = static_cast<uint16_t>(word & ~kBusy);
    } else {
        // Without the busy bit the write only selects a pointer, and its low byte is ignored. If
        // pointer 3 holds 0x21, writing 0x0300 makes the register read 0x0321.
        registerAt(port, kQueueControl) =
            static_cast<uint16_t>(pointer << 8 | queueControl_[{port, pointer}]);
    }
}

}  // namespace sim
