/*
 * Models a seven-port Ethernet switch at register level on top of MarvellSwitchChip. internalWrite
 * catches four operation registers (VTU/STU, ATU, statistics and PHY command), passes the write to
 * startOperation under a unit name and, if that agrees, runs the operation at once on the
 * in-memory tables. Operands come from neighbouring data registers and results go back there, so
 * software fills those registers first, then writes the operation register, then reads the
 * results. The get-next operations keep no cursor of their own: the key left in the registers is
 * where the following search resumes.
 */
#include "sim/Marvell88E6176Chip.h"

namespace sim {

namespace {

// Global 1.
constexpr uint8_t k6176AtuFid = 1;
constexpr uint8_t k6176VtuFid = 2;
constexpr uint8_t kVtuSid = 3;
constexpr uint8_t kControl = 4;
constexpr uint8_t k6176VtuOperation = 5;
constexpr uint8_t k6176VtuVid = 6;
constexpr uint8_t k6176VtuData0 = 7;
constexpr uint8_t k6176VtuData1 = 8;
constexpr uint8_t kVtuPriority = 9;
constexpr uint8_t kAtuControl = 10;
constexpr uint8_t k6176AtuOperation = 11;
constexpr uint8_t k6176AtuData = 12;
constexpr uint8_t k6176AtuMac0 = 13;
constexpr uint8_t k6176StatsOperation = 29;
constexpr uint8_t k6176StatsHigh = 30;
constexpr uint8_t k6176StatsLow = 31;
// Global 2.
constexpr uint8_t kPhyCommand = 24;
constexpr uint8_t kPhyData = 25;

constexpr uint16_t kSoftwareReset = 0x8000;
// Bit 12 of the VID register. Set, a load stores an entry; clear, the same operation purges it.
// After a get-next it tells a found entry from the end of the table, for the STU as well as the
// VTU.
constexpr uint16_t k6176Valid = 0x1000;
constexpr uint16_t k6176TwelveBits = 0x0FFF;
// Serves both as the mask of the SID field and as the key that marks the end of an STU walk and
// restarts it.
constexpr uint8_t kLastSid = 0x3F;
// The all-ones address plays the same double part in an ATU walk: start from the beginning, and
// nothing more found.
constexpr uint64_t kLastMac = 0xFFFFFFFFFFFFull;
constexpr unsigned kMemberTagOffset = 0;
constexpr unsigned kPortStateOffset = 2;
constexpr unsigned kTemperatureC = 40;

// Values of bits 14 to 12 of the VTU operation register. VTU and STU share that register, so one
// field selects both the table and the action.
enum VtuOperation : unsigned {
    vtuFlush = 1,
    vtuLoadPurge = 3,
    vtuGetNext = 4,
    stuLoadPurge = 5,
    stuGetNext = 6
};
// The numbering matters: runAtuOperation derives the flush scope from the value being at least 5
// and the non-static filter from it being even.
enum AtuOperation : unsigned {
    atuFlushAll = 1,
    atuFlushNonStatic = 2,
    atuLoadPurge = 3,
    atuGetNext = 4,
    atuFlushAllInFid = 5,
    atuFlushNonStaticInFid = 6
};
enum StatsOperation : unsigned {
    statsFlushAll = 1,
    statsFlushPort = 2,
    statsRead = 4,
    statsCapture = 5
};

struct Default
{
    uint8_t registerAddress;
    uint16_t value;
};

// Registers of every port block that do not start at 0.
constexpr Default kPortDefaults[] = {{1, 0x0003}, {3, 0x1761},  {4, 0x007F}, {7, 0x0001},
                                     {8, 0x2080}, {24, 0x3210}, {25, 0x7654}};
// Copper page 0 and SerDes page 1: powered down, autonegotiating, link down.
constexpr Default kPhyDefaults[] = {{0, 0x1940}, {1, 0x7949}, {2, 0x0141}, {3, 0x0EA1},
                                    {4, 0x01E1}, {9, 0x0300}, {16, 0x3060}};

}  // namespace

// Puts the start values of the port and ATU control registers into the register store. PHY start
// values are not written here; they come from phyDefault.
Marvell88E6176Chip::Marvell88E6176Chip(uint8_t smiAddress, Faults& faults, TransactionLog& log)
    : MarvellSwitchChip(smiAddress, kPortCount, faults, log)
{
    for (uint8_t port = 0; port < kPortCount; ++port) {
        const uint8_t device = static_cast<uint8_t>(kPortBase + port);
        for (const Default& d : kPortDefaults) {
            registerAt(device, d.registerAddress) = d.value;
        }
        // PHY detect and the internal-PHY interface mode on the copper ports.
        registerAt(device, 0) = port < 5 ? 0x100F : 0x0009;
    }
    global1(kAtuControl) = 0x0140;  // ageing 300 s
}

// The port range is half open: 0x10 to 0x16 are ports, 0x17 is already no device.
bool Marvell88E6176Chip::hasDevice(uint8_t device) const
{
    return (device >= kPortBase && device < kPortBase + kPortCount) || device == kGlobal1 ||
           device == kGlobal2;
}

bool Marvell88E6176Chip::hasPhy(uint8_t phy) const
{
    return phy <= 4 || phy == kSerDesPhy;
}

// Start value of a PHY register on a given page; whatever has no entry here starts at 0.
uint16_t Marvell88E6176Chip::phyDefault(uint8_t phy, uint8_t page, uint8_t registerAddress) const
{
    const bool serDes = phy == kSerDesPhy;
    // The same table serves both kinds of PHY, on page 0 for copper and page 1 for the SerDes.
    if (page == (serDes ? 1 : 0)) {
        for (const Default& d : kPhyDefaults) {
            // The SerDes takes just registers 0 to 3 from the table. PHY 15, page 1, register 4
            // therefore falls through to 0, while register 4 of a copper PHY gives 0x01E1.
            if (d.registerAddress == registerAddress && !(serDes && registerAddress >= 4)) {
                return d.value;
            }
        }
    }
    // Coarse reading in steps of 5 degrees with an offset of 25: 40 degrees gives (40 + 25) / 5 =
    // 13.
    if (!serDes && page == 6 && registerAddress == 26) {
        return (kTemperatureC + 25) / 5;
    }
    // Fine reading in single degrees with the same offset: 40 degrees gives 65. Both registers
    // derive from one constant, so they agree at start.
    if (!serDes && page == 6 && registerAddress == 27) {
        return kTemperatureC + 25;
    }
    return 0;
}

// The answer is a mask of bits, not a flag: 0x8000 for global 1 register 4 and 0 for the other
// registers.
uint16_t Marvell88E6176Chip::selfClearing(uint8_t device, uint8_t registerAddress) const
{
    return device == kGlobal1 && registerAddress == kControl ? kSoftwareReset : 0;
}

// The unit names must match those given to startOperation in internalWrite, so that starting and
// polling an operation concern the same unit.
uint16_t Marvell88E6176Chip::internalRead(uint8_t device, uint8_t registerAddress)
{
    if (device == kGlobal1 && registerAddress == k6176VtuOperation) {
        return readOperationRegister("vtu", device, registerAddress);
    }
    if (device == kGlobal1 && registerAddress == k6176AtuOperation) {
        return readOperationRegister("atu", device, registerAddress);
    }
    if (device == kGlobal1 && registerAddress == k6176StatsOperation) {
        return readOperationRegister("stats", device, registerAddress);
    }
    if (device == kGlobal2 && registerAddress == kPhyCommand) {
        return readOperationRegister("phy", device, registerAddress);
    }
    return MarvellSwitchChip::internalRead(device, registerAddress);
}

void Marvell88E6176Chip::internalWrite(uint8_t device, uint8_t registerAddress, uint16_t value)
{
    // Bits 14 to 12, with bit 15 masked off: 0xB000 gives 3, load or purge. The PHY and statistics
    // branches decode the full word themselves.
    const unsigned operation = (value >> 12) & 7;
    if (device == kGlobal1 && registerAddress == k6176VtuOperation) {
        if (startOperation("vtu", device, registerAddress, value)) {
            runVtuOperation(operation);
        }
    } else if (device == kGlobal1 && registerAddress == k6176AtuOperation) {
        if (startOperation("atu", device, registerAddress, value)) {
            runAtuOperation(operation);
        }
    } else if (device == kGlobal1 && registerAddress == k6176StatsOperation) {
        if (startOperation("stats", device, registerAddress, value)) {
            runStatsOperation(value);
        }
    } else if (device == kGlobal2 && registerAddress == kPhyCommand) {
        // The data register is handed over by address, so the clause 22 transfer works directly on
        // global 2 register 25, the one software accesses. The two callbacks route the access to
        // this chip's own PHY registers.
        if (startOperation("phy", device, registerAddress, value)) {
            runClause22(
                value, &registerAt(kGlobal2, kPhyData),
                [this](uint8_t phy, uint8_t reg) { return phyRead(phy, reg); },
                [this](uint8_t phy, uint8_t reg, uint16_t data) { phyWrite(phy, reg, data); });
        }
    } else {
        MarvellSwitchChip::internalWrite(device, registerAddress, value);
    }
}

// Extracts one two-bit field per port from the shared data registers. Port 5 at offset 2 lies in
// register 8, shifted by 4 * 1 + 2 = 6, so 0x00C0 there yields 3.
std::vector<uint8_t> Marvell88E6176Chip::unpackPorts(unsigned offset)
{
    std::vector<uint8_t> fields(kPortCount);
    for (unsigned port = 0; port < kPortCount; ++port) {
        const uint16_t source = global1(port < 4 ? k6176VtuData0 : k6176VtuData1);
        fields[port] = static_cast<uint8_t>((source >> (4 * (port % 4) + offset)) & 3);
    }
    return fields;
}

// Inverse of unpackPorts. Port 5 with value 2 at offset 2 becomes 0x0080 in register 8.
void Marvell88E6176Chip::packPorts(const std::vector<uint8_t>& fields, unsigned offset)
{
    // Both registers are cleared first because the loop only ORs bits in. The other field of each
    // nibble thus reads 0 afterwards, and so do ports for which the vector has no element.
    global1(k6176VtuData0) = 0;
    global1(k6176VtuData1) = 0;
    for (unsigned port = 0; port < kPortCount && port < fields.size(); ++port) {
        uint16_t& target = global1(port < 4 ? k6176VtuData0 : k6176VtuData1);
        target = static_cast<uint16_t>(target | (fields[port] & 3u) << (4 * (port % 4) + offset));
    }
}

// Runs the operation on the VTU or STU, with the operands already in the global 1 registers. An
// unlisted code changes nothing.
void Marvell88E6176Chip::runVtuOperation(unsigned operation)
{
    switch (operation) {
        case vtuFlush:
            vtu_.clear();
            logLine("vtu flush");
            break;
        case vtuLoadPurge:
            loadOrPurgeVlan();
            break;
        case vtuGetNext:
            getNextVlan();
            break;
        case stuLoadPurge:
            loadOrPurgeSpanningTree();
            break;
        case stuGetNext:
            getNextSpanningTree();
            break;
        default:
            break;
    }
}

// One operation code does both jobs, chosen by the valid bit: VID register 0x1064 loads VLAN 0x064
// (100), 0x0064 purges it.
void Marvell88E6176Chip::loadOrPurgeVlan()
{
    const uint16_t vid = global1(k6176VtuVid) & k6176TwelveBits;
    if ((global1(k6176VtuVid) & k6176Valid) == 0) {
        vtu_.erase(vid);
        logLine("vtu purge " + TransactionLog::hex(vid, 3));
        return;
    }
    VtuEntry entry;
    entry.fid = global1(k6176VtuFid) & k6176TwelveBits;
    entry.sid = static_cast<uint8_t>(global1(kVtuSid) & kLastSid);
    entry.memberTags = unpackPorts(kMemberTagOffset);
    // The override flag is bit 15 and the priority bits 14 to 12, so 0xB000 means override with
    // priority 3.
    entry.priorityOverride = (global1(kVtuPriority) & 0x8000) != 0;
    entry.priority = static_cast<uint8_t>((global1(kVtuPriority) >> 12) & 7);
    // An entry already stored under this VID is replaced as a whole.
    vtu_[vid] = entry;
    logLine("vtu load " + TransactionLog::hex(vid, 3));
}

// Finds the entry with the next higher VID and spreads it over the registers that loadOrPurgeVlan
// reads. With VLANs 1 and 100 stored, starting from 0x0FFF, successive calls give 1, then 100,
// then the end mark.
void Marvell88E6176Chip::getNextVlan()
{
    // From the highest VID the search starts over at the lowest.
    const uint16_t start = global1(k6176VtuVid) & k6176TwelveBits;
    // upper_bound skips the start VID itself, so a walk moves on even though the last result is
    // still in the register. Starting at begin() lets VID 0 be found too.
    auto it = start == k6176TwelveBits ? vtu_.begin() : vtu_.upper_bound(start);
    if (it == vtu_.end()) {
        // The end mark has the valid bit clear. The other registers keep what the previous
        // operation left in them.
        global1(k6176VtuVid) = k6176TwelveBits;
        return;
    }
    const VtuEntry& entry = it->second;
    global1(k6176VtuVid) = static_cast<uint16_t>(k6176Valid | it->first);
    packPorts(entry.memberTags, kMemberTagOffset);
    global1(kVtuPriority) =
        static_cast<uint16_t>((entry.priorityOverride ? 0x8000 : 0) | (entry.priority & 7) << 12);
    global1(k6176VtuFid) = entry.fid;
    global1(kVtuSid) = entry.sid;
}

// The key comes from the SID register, but the valid bit that chooses load or purge is still the
// one in the VID register.
void Marvell88E6176Chip::loadOrPurgeSpanningTree()
{
    const uint8_t sid = static_cast<uint8_t>(global1(kVtuSid) & kLastSid);
    if ((global1(k6176VtuVid) & k6176Valid) == 0) {
        stu_.erase(sid);
        logLine("stu purge " + hex2(sid));
        return;
    }
    // Port states take the upper two bits of each port's nibble; the member tags in the lower two
    // are ignored here.
    stu_[sid] = StuEntry{unpackPorts(kPortStateOffset)};
    logLine("stu load " + hex2(sid));
}

void Marvell88E6176Chip::getNextSpanningTree()
{
    const uint8_t start = static_cast<uint8_t>(global1(kVtuSid) & kLastSid);
    // Same scheme as the VLAN walk, with 0x3F as the key that starts over at the lowest SID.
    auto it = start == kLastSid ? stu_.begin() : stu_.upper_bound(start);
    if (it == stu_.end()) {
        global1(kVtuSid) = kLastSid;
        // Only the valid bit changes, so the VID that software left in the register survives an
        // STU walk.
        global1(k6176VtuVid) = static_cast<uint16_t>(global1(k6176VtuVid) & ~k6176Valid);
        return;
    }
    global1(kVtuSid) = it->first;
    global1(k6176VtuVid) = static_cast<uint16_t>(global1(k6176VtuVid) | k6176Valid);
    packPorts(it->second.portStates, kPortStateOffset);
}

// Splits the address over registers 13 to 15, most significant word first: 0x0123456789AB becomes
// 0x0123, 0x4567, 0x89AB.
void Marvell88E6176Chip::setAtuMac(uint64_t mac)
{
    for (uint8_t word = 0; word < 3; ++word) {
        global1(static_cast<uint8_t>(k6176AtuMac0 + word)) =
            static_cast<uint16_t>(mac >> (16 * (2 - word)));
    }
}

void Marvell88E6176Chip::runAtuOperation(unsigned operation)
{
    switch (operation) {
        case atuFlushAll:
        case atuFlushNonStatic:
        case atuFlushAllInFid:
        case atuFlushNonStaticInFid:
            // Decodes the four flushes from their codes: 1 is everything, 2 non-static, 5
            // everything in one FID, 6 non-static in one FID.
            flushAddresses(operation >= atuFlushAllInFid, operation % 2 == 0);
            break;
        case atuLoadPurge:
            loadOrPurgeAddress(0xFF);
            break;
        case atuGetNext:
            getNextAddress();
            break;
        default:
            break;
    }
}

// Walks the addresses of the FID in the FID register, in ascending order from the address in the
// MAC registers.
void Marvell88E6176Chip::getNextAddress()
{
    const uint16_t fid = global1(k6176AtuFid) & k6176TwelveBits;
    const uint64_t start = atuMac();
    // Keys sort by FID first and address second, so one FID's entries lie together. From the
    // all-ones address lower_bound starts at address 0 inclusive; otherwise upper_bound skips the
    // address last returned.
    auto it =
        start == kLastMac ? atu_.lower_bound(AtuKey{fid, 0}) : atu_.upper_bound(AtuKey{fid, start});
    // Without the FID comparison the walk would run on into the entries of the next higher FID.
    if (it == atu_.end() || it->first.first != fid) {
        setAtuMac(kLastMac);
        global1(k6176AtuData) = 0;
        return;
    }
    setAtuMac(it->first.second);
    // The state fills the low four bits with the port vector above it: vector 0x05 and state 0xE
    // give 0x5E.
    global1(k6176AtuData) = static_cast<uint16_t>(it->second.portVector << 4 | it->second.state);
}

// Erases the entries that pass both filters. The FID register matters only when oneFid is set.
void Marvell88E6176Chip::flushAddresses(bool oneFid, bool nonStaticOnly)
{
    const uint16_t fid = global1(k6176AtuFid) & k6176TwelveBits;
    // The loop header does not advance the iterator, because erase invalidates the current one and
    // returns its successor.
    for (auto it = atu_.begin(); it != atu_.end();) {
        // Multicast entries are static; unicast ones age in states 1 to 7.
        const bool multicast = ((it->first.second >> 40) & 1) != 0;
        // Bit 40 of the address is the group bit, the lowest bit of the first octet, as in
        // 01:00:5E:00:00:01. Such an entry counts as static whatever its state.
        const bool isStatic = multicast || it->second.state > 7;
        if ((oneFid && it->first.first != fid) || (nonStaticOnly && isStatic)) {
            ++it;
        } else {
            it = atu_.erase(it);
        }
    }
    logLine("atu flush");
}

// Unlike the other units this one finds its operands in the operation word itself: 0xC025 is a
// read (4) with port field 1, so port 0, and counter 5.
void Marvell88E6176Chip::runStatsOperation(uint16_t word)
{
    const unsigned operation = (word >> 12) & 7;
    // The port field counts from 1; 0 names the capture buffer.
    const unsigned portField = (word >> 5) & 0xF;
    const unsigned counter = word & 0x1F;
    // Guards the index portField - 1, which would wrap for field 0 and run past the last port for
    // 8 to 15.
    const bool hasPort = portField >= 1 && portField <= kPortCount;
    switch (operation) {
        case statsFlushAll:
            for (auto& port : counters_) {
                port.fill(0);
            }
            break;
        case statsFlushPort:
            if (hasPort) {
                counters_[portField - 1].fill(0);
            }
            break;
        case statsCapture:
            if (hasPort) {
                // The whole counter set is copied, so later changes to the port's counters do not
                // show in reads of the capture buffer.
                captured_ = counters_[portField - 1];
            } else {
                captured_.fill(0);
            }
            break;
        case statsRead: {
            // Port field 1 to 7 reads the live counter, 0 the captured one, and a larger field
            // gives 0.
            const uint32_t value = hasPort ? counters_[portField - 1][counter]
                                           : (portField == 0 ? captured_[counter] : 0);
            // A 32-bit counter is returned in two halves: 0x00012345 leaves 0x0001 in register 30
            // and 0x2345 in register 31.
            global1(k6176StatsHigh) = static_cast<uint16_t>(value >> 16);
            global1(k6176StatsLow) = static_cast<uint16_t>(value);
            break;
        }
        default:
            break;
    }
}

}  // namespace sim
