/*
 * Emulates a network switch whose inner registers are reached through a command and data register
 * pair. A command word given to write is decoded by runClause22 and passes through the logged
 * internal accesses to the virtual hooks, where a chip model can start operations on the tables;
 * results come back through the data and command registers. The peek, poke and list methods reach
 * the same registers, PHY pages and tables directly, past the log and the faults. Public methods
 * that touch this state take the recursive mutex, and the protected helpers rely on it being held.
 */
#include "sim/MarvellSwitchChip.h"

namespace sim {

namespace {
constexpr uint8_t kCommandRegister = 0;
constexpr uint8_t kDataRegister = 1;
constexpr uint8_t kFiveBits = 0x1F;
// Global 1's address-table registers.
constexpr uint8_t kAtuFid = 1;
constexpr uint8_t kAtuData = 12;
constexpr uint8_t kAtuMac0 = 13;
}  // namespace

// The faults and the log are kept by reference, so both must outlive the chip. counters_ is sized
// from the parameter, as it is declared, and so initialized, before portCount_.
MarvellSwitchChip::MarvellSwitchChip(uint8_t smiAddress, uint8_t portCount, Faults& faults,
                                     TransactionLog& log)
    : counters_(portCount),
      smiAddress_(smiAddress),
      portCount_(portCount),
      faults_(faults),
      log_(log),
      name_("switch " + TransactionLog::hex(smiAddress, 2))
{}

std::string MarvellSwitchChip::faultTarget(const char* unit) const
{
    return "switch:" + TransactionLog::hex(smiAddress_, 2) + ":" + unit;
}

// Peeks first, so that take runs only for a busy fault: polling a unit that has a stuck fault
// waiting does not use that fault up.
bool MarvellSwitchChip::readsBusy(const char* unit)
{
    const std::string target = faultTarget(unit);
    return faults_.peek(target) == FaultKind::busy && faults_.take(target) == FaultKind::busy;
}

// The counterpart of readsBusy for stuck faults. Asking consumes the fault, so write and
// startOperation ask only once they have seen the busy bit in the word.
bool MarvellSwitchChip::operationHangs(const char* unit)
{
    const std::string target = faultTarget(unit);
    return faults_.peek(target) == FaultKind::stuck && faults_.take(target) == FaultKind::stuck;
}

void MarvellSwitchChip::logLine(const std::string& text)
{
    log_.append(name_ + " " + text);
}

uint16_t MarvellSwitchChip::read(uint8_t registerAddress)
{
    // The mutex is recursive, so a chip model's hook, which runs with it held, can call a public
    // method such as peekInternal on the same thread.
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    registerAddress &= kFiveBits;
    if (registerAddress == kCommandRegister) {
        // The busy bit is added to the returned value only; command_ keeps the word as stored.
        return readsBusy("smi") ? static_cast<uint16_t>(command_ | kBusy) : command_;
    }
    if (registerAddress == kDataRegister) {
        return data_;
    }
    return directRead(registerAddress);
}

void MarvellSwitchChip::write(uint8_t registerAddress, uint16_t value)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    registerAddress &= kFiveBits;
    if (registerAddress == kDataRegister) {
        // Only latched here. A write command takes data_ as it stands when the command word
        // arrives, so the data has to be written first.
        data_ = value;
        return;
    }
    if (registerAddress != kCommandRegister) {
        directWrite(registerAddress, value);
        return;
    }
    command_ = value;
    // A word without the busy bit is stored and starts nothing, and the short circuit leaves a
    // stuck fault for a later command. When the command hangs, command_ keeps its busy bit and
    // data_ stays unchanged.
    if ((value & kBusy) == 0 || operationHangs("smi")) {
        return;
    }
    // Example: 0x9B6C is busy, clause 22, operation 2 (read), block 0x1B, register 12. The value
    // read lands in data_, and command_ ends as 0x1B6C.
    runClause22(
        value, &data_,
        [this](uint8_t device, uint8_t reg) { return loggedInternalRead(device, reg); },
        [this](uint8_t device, uint8_t reg, uint16_t data) {
            loggedInternalWrite(device, reg, data);
        });
    command_ = static_cast<uint16_t>(value & ~kBusy);
}

uint16_t MarvellSwitchChip::directRead(uint8_t registerAddress)
{
    return direct_[registerAddress & kFiveBits];
}

void MarvellSwitchChip::directWrite(uint8_t registerAddress, uint16_t value)
{
    direct_[registerAddress & kFiveBits] = value;
}

uint16_t MarvellSwitchChip::loggedInternalRead(uint8_t device, uint8_t registerAddress)
{
    // Logged after the access because the line carries the value, so lines logged by internalRead
    // come before it. A missing block never reaches the hook.
    const uint16_t value = hasDevice(device) ? internalRead(device, registerAddress) : kAbsent;
    logLine(hex2(device) + " " + hex2(registerAddress) + " R " + TransactionLog::hex(value, 4));
    return value;
}

void MarvellSwitchChip::loggedInternalWrite(uint8_t device, uint8_t registerAddress, uint16_t value)
{
    // Logged before it runs, so an operation's own lines follow it.
    logLine(hex2(device) + " " + hex2(registerAddress) + " W " + TransactionLog::hex(value, 4));
    // A write to a missing block appears in the log but changes nothing.
    if (hasDevice(device)) {
        internalWrite(device, registerAddress, value);
    }
}

uint16_t& MarvellSwitchChip::registerAt(uint8_t device, uint8_t registerAddress)
{
    // Both indexes are cut to 0 to 31, so register 32 would land on register 0; callers that must
    // refuse such numbers check them first.
    return registers_[device & kFiveBits][registerAddress & kFiveBits];
}

uint64_t MarvellSwitchChip::atuMac()
{
    uint64_t mac = 0;
    for (uint8_t word = 0; word < 3; ++word) {
        // Example: registers holding 0x0100, 0x5E00 and 0x00FB give 0x01005E0000FB.
        mac = mac << 16 | global1(static_cast<uint8_t>(kAtuMac0 + word));
    }
    return mac;
}

void MarvellSwitchChip::loadOrPurgeAddress(uint16_t portVectorMask)
{
    const AtuKey key{global1(kAtuFid) & 0x0FFF, atuMac()};
    const uint16_t data = global1(kAtuData);
    const std::string what = TransactionLog::hex(key.first, 3) + " " + macText(key.second);
    const uint8_t state = data & 0xF;
    if (state == 0) {
        // Purging an address that has no entry leaves the table as it was but is still logged.
        atu_.erase(key);
        logLine("atu purge " + what);
        return;
    }
    // Example: data 0x03F7 with mask 0x07F gives state 7 and port vector 0x03F, ports 0 to 5. A
    // load for a key already in the table replaces its entry.
    const uint16_t portVector = (data >> 4) & portVectorMask;
    atu_[key] = AtuEntry{state, portVector};
    logLine("atu load " + what + " " + TransactionLog::hex(state, 1) + " " +
            TransactionLog::hex(portVector, 3));
}

uint16_t MarvellSwitchChip::internalRead(uint8_t device, uint8_t registerAddress)
{
    return registerAt(device, registerAddress);
}

void MarvellSwitchChip::internalWrite(uint8_t device, uint8_t registerAddress, uint16_t value)
{
    // Self-clearing bits are dropped before storing, so a later read shows them as already
    // cleared.
    registerAt(device, registerAddress) =
        static_cast<uint16_t>(value & ~selfClearing(device, registerAddress));
}

uint16_t MarvellSwitchChip::selfClearing(uint8_t, uint8_t) const
{
    return 0;
}

uint16_t MarvellSwitchChip::readOperationRegister(const char* unit, uint8_t device,
                                                  uint8_t registerAddress)
{
    const uint16_t value = registerAt(device, registerAddress);
    return readsBusy(unit) ? static_cast<uint16_t>(value | kBusy) : value;
}

// Only a true return asks the caller to do the work. By then the stored word already has its busy
// bit clear, so the caller need not touch it again. A word without the busy bit is plainly stored
// and uses up no stuck fault.
bool MarvellSwitchChip::startOperation(const char* unit, uint8_t device, uint8_t registerAddress,
                                       uint16_t value)
{
    if ((value & kBusy) == 0) {
        registerAt(device, registerAddress) = value;
        return false;
    }
    if (operationHangs(unit)) {
        registerAt(device, registerAddress) = value;
        logLine(std::string(unit) + " " + TransactionLog::hex(value, 4) + " hangs");
        return false;
    }
    registerAt(device, registerAddress) = static_cast<uint16_t>(value & ~kBusy);
    return true;
}

uint16_t MarvellSwitchChip::phyDefault(uint8_t, uint8_t, uint8_t) const
{
    return 0;
}

// Pages are created on first access, by a read or a peek as well as a write. Callers handle
// register 22 themselves beforehand, since it belongs to the PHY and not to a page.
uint16_t& MarvellSwitchChip::phyRegister(uint8_t phy, uint8_t page, uint8_t registerAddress)
{
    Phy& state = phys_[phy];
    auto it = state.pages.find(page);
    // phyDefault fills a page only when it is missing; filling it on each access would overwrite
    // what has been written since.
    if (it == state.pages.end()) {
        std::array<uint16_t, 32> registers{};
        for (std::size_t r = 0; r < registers.size(); ++r) {
            registers[r] = phyDefault(phy, page, static_cast<uint8_t>(r));
        }
        it = state.pages.emplace(page, registers).first;
    }
    return it->second[registerAddress & kFiveBits];
}

uint16_t MarvellSwitchChip::phyRead(uint8_t phy, uint8_t registerAddress)
{
    registerAddress &= kFiveBits;
    const std::string prefix = "phy " + hex2(phy) + " ";
    if (!hasPhy(phy)) {
        logLine(prefix + hex2(registerAddress) + " R " + TransactionLog::hex(kAbsent, 4));
        return kAbsent;
    }
    const uint8_t page = phys_[phy].page;
    // The page register reads the same whichever page is selected, so its log line names no page.
    if (registerAddress == kPageRegister) {
        logLine(prefix + hex2(registerAddress) + " R " + TransactionLog::hex(page, 4));
        return page;
    }
    const uint16_t value = phyRegister(phy, page, registerAddress);
    logLine(prefix + "p" + std::to_string(page) + " " + hex2(registerAddress) + " R " +
            TransactionLog::hex(value, 4));
    return value;
}

void MarvellSwitchChip::phyWrite(uint8_t phy, uint8_t registerAddress, uint16_t value)
{
    registerAddress &= kFiveBits;
    const std::string prefix = "phy " + hex2(phy) + " ";
    // A missing PHY and the page register share the log format without a page; for a missing PHY
    // the write ends there.
    if (!hasPhy(phy) || registerAddress == kPageRegister) {
        logLine(prefix + hex2(registerAddress) + " W " + TransactionLog::hex(value, 4));
        if (hasPhy(phy)) {
            // Example: writing 0x0025 selects page 5, while the log line shows the full value.
            phys_[phy].page = static_cast<uint8_t>(value & kFiveBits);
        }
        return;
    }
    const uint8_t page = phys_[phy].page;
    logLine(prefix + "p" + std::to_string(page) + " " + hex2(registerAddress) + " W " +
            TransactionLog::hex(value, 4));
    // The software reset bit of the control register clears itself.
    const uint16_t reset = registerAddress == 0 ? kBusy : 0;
    // Example: 0x9140 written to register 0 is logged in full and stored as 0x1140.
    phyRegister(phy, page, registerAddress) = static_cast<uint16_t>(value & ~reset);
}

bool MarvellSwitchChip::peekInternal(uint8_t device, uint8_t registerAddress, uint16_t* value)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    // Numbers above 31 are refused here, because registerAt would wrap them onto another register.
    if (!hasDevice(device) || registerAddress > kFiveBits) {
        return false;
    }
    *value = registerAt(device, registerAddress);
    return true;
}

bool MarvellSwitchChip::pokeInternal(uint8_t device, uint8_t registerAddress, uint16_t value)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (!hasDevice(device) || registerAddress > kFiveBits) {
        return false;
    }
    // Stores the value exactly, with any busy or self-clearing bits, since internalWrite is
    // bypassed.
    registerAt(device, registerAddress) = value;
    return true;
}

// Reads the page given by the caller and leaves the PHY's selected page alone; for register 22 the
// page argument has no effect.
bool MarvellSwitchChip::peekPhy(uint8_t phy, uint8_t page, uint8_t registerAddress, uint16_t* value)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (!hasPhy(phy) || registerAddress > kFiveBits) {
        return false;
    }
    *value = registerAddress == kPageRegister ? phys_[phy].page
                                              : phyRegister(phy, page, registerAddress);
    return true;
}

bool MarvellSwitchChip::pokePhy(uint8_t phy, uint8_t page, uint8_t registerAddress, uint16_t value)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (!hasPhy(phy) || registerAddress > kFiveBits) {
        return false;
    }
    // Poking register 22 changes the page that later phyRead and phyWrite calls use.
    if (registerAddress == kPageRegister) {
        phys_[phy].page = static_cast<uint8_t>(value & kFiveBits);
    } else {
        phyRegister(phy, page, registerAddress) = value;
    }
    return true;
}

bool MarvellSwitchChip::peekCounter(uint8_t port, uint8_t counter, uint32_t* value)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    // captured_ has 32 entries, as does each port's row in counters_, so its size bounds the
    // counter number.
    if (port >= portCount_ || counter >= captured_.size()) {
        return false;
    }
    *value = counters_[port][counter];
    return true;
}

bool MarvellSwitchChip::pokeCounter(uint8_t port, uint8_t counter, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (port >= portCount_ || counter >= captured_.size()) {
        return false;
    }
    counters_[port][counter] = value;
    return true;
}

// Returns a copy made under the lock, so the caller can walk it while the chip goes on changing
// the table.
std::map<MarvellSwitchChip::AtuKey, MarvellSwitchChip::AtuEntry> MarvellSwitchChip::atu()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return atu_;
}

std::map<uint16_t, MarvellSwitchChip::VtuEntry> MarvellSwitchChip::vtu()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return vtu_;
}

std::map<uint8_t, MarvellSwitchChip::StuEntry> MarvellSwitchChip::stu()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return stu_;
}

std::string MarvellSwitchChip::macText(uint64_t mac)
{
    std::string text;
    // Starts at bits 47:40, so 0x01005E0000FB becomes "01:00:5E:00:00:FB".
    for (int byte = 5; byte >= 0; --byte) {
        text += TransactionLog::hex(static_cast<unsigned>(mac >> (8 * byte)) & 0xFF, 2);
        if (byte != 0) {
            text += ":";
        }
    }
    return text;
}

std::string MarvellSwitchChip::listAtu()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::string text;
    for (const auto& entry : atu_) {
        text += (text.empty() ? "" : " ") + TransactionLog::hex(entry.first.first, 3) + "/" +
                macText(entry.first.second) + "/" + TransactionLog::hex(entry.second.state, 1) +
                "/" + TransactionLog::hex(entry.second.portVector, 3);
    }
    return text;
}

std::string MarvellSwitchChip::listVtu()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::string text;
    for (const auto& entry : vtu_) {
        const VtuEntry& vlan = entry.second;
        std::string tags;
        for (uint8_t tag : vlan.memberTags) {
            // Masking with 3 keeps each tag to one digit, so the position in the string is the
            // port number: in "0030000" port 2 is not a member.
            tags += static_cast<char>('0' + (tag & 3));
        }
        text += (text.empty() ? "" : " ") + TransactionLog::hex(entry.first, 3) + "/" +
                TransactionLog::hex(vlan.fid, 3) + "/" + hex2(vlan.sid) + "/" + tags;
        if (vlan.priorityOverride) {
            text += "/P" + std::to_string(vlan.priority);
        }
    }
    return text;
}

}  // namespace sim
