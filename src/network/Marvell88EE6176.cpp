/*
 * Drives the switch chip by register reads and writes over one SMI interface. Work on the VTU, STU
 * and ATU tables follows one path: checkTableIdle, then the data registers, then
 * runTableOperation, which starts the operation and polls its busy bit. VTU and STU share one
 * operation register and the same data registers, so these sequences run under the interface lock
 * from start to end. PHY accesses go through onPage, which selects a page before touching the
 * register. A counter is read by starting a statistics operation, waiting for it and joining two
 * 16-bit halves.
 */
#include "network/Marvell88EE6176.h"

#include "network/Marvell88EE6176SerDesPhy.h"
#include "network/Marvell88EE6176SwitchPort.h"
#include "network/Marvell88EE6176SwitchPortPhy.h"
#include "runtime/OsLockGuard.h"
#include "runtime/OsTime.h"

namespace {

// Global 1.
constexpr uint8_t k6176AtuFid = 1;
constexpr uint8_t k6176VtuFid = 2;
constexpr uint8_t kVtuSid = 3;
constexpr uint8_t k6176VtuOperation = 5;
constexpr uint8_t k6176VtuVid = 6;
constexpr uint8_t kVtuDataPorts0To3 = 7;
constexpr uint8_t kVtuDataPorts4To6 = 8;
constexpr uint8_t kVtuPriority = 9;
constexpr uint8_t k6176AtuControl = 10;
constexpr uint8_t k6176AtuOperation = 11;
constexpr uint8_t k6176AtuData = 12;
constexpr uint8_t kAtuMacBytes01 = 13;
constexpr uint8_t kAtuMacBytes23 = 14;
constexpr uint8_t kAtuMacBytes45 = 15;
constexpr uint8_t kIeeePriority = 24;
constexpr uint8_t k6176GlobalControl2 = 28;
constexpr uint8_t k6176StatsOperation = 29;
constexpr uint8_t k6176StatsCounterHigh = 30;
constexpr uint8_t k6176StatsCounterLow = 31;
// Global 2.
constexpr uint8_t k6176Management = 5;
constexpr uint16_t k6176FloodBroadcast = 0x1000;
// Port registers.
constexpr uint8_t k6176PortControl = 4;
constexpr uint16_t k6176PortStateMask = 0x0003;
// Inside every internal PHY.
constexpr uint8_t kPageRegister = 22;
constexpr uint8_t kTemperaturePage = 6;
constexpr uint8_t kTemperatureCoarse = 26;
constexpr uint8_t kTemperatureFine = 27;

constexpr uint16_t k6176Busy = 0x8000;
// The operation words below already contain the busy bit 0x8000, so writing one starts the
// operation and the same bit can then be polled. The operation itself is in bits 14:12: 0xB000 is
// busy plus operation 3.
constexpr uint16_t kVtuFlushAll = 0x9000;
constexpr uint16_t kVtuLoadPurge = 0xB000;
constexpr uint16_t kVtuGetNext = 0xC000;
constexpr uint16_t kStuLoadPurge = 0xD000;
constexpr uint16_t kStuGetNext = 0xE000;
constexpr uint16_t kAtuLoadPurge = 0xB000;
// Sits just above the 12-bit VID in the VID register, so VID and valid bit travel in one word.
constexpr uint16_t kValid = 0x1000;
constexpr uint16_t k6176VidMask = 0x0FFF;
constexpr uint16_t kFidMask = 0x0FFF;
constexpr uint16_t kSidMask = 0x003F;
constexpr uint8_t kLastSid = 63;
constexpr uint16_t kVidPriorityOverride = 0x8000;
constexpr unsigned kVidPriorityShift = 12;
constexpr uint16_t k6176AtuStaticMulticast = 0x7;
constexpr uint16_t k6176AtuPortVectorMask = 0x0FF0;
// Keeps every bit of the ATU control register except 11:4, the ageing field that kAgeTimeShift
// addresses.
constexpr uint16_t kAgeTimeKeep = 0xF00F;
constexpr unsigned kAgeTimeUnitSeconds = 15;
constexpr unsigned kAgeTimeMax = 255;
constexpr unsigned kAgeTimeShift = 4;
constexpr uint16_t k6176DeviceNumberMask = 0x000F;
constexpr uint8_t k6176StatsPortMask = 0xF;
constexpr uint8_t kStatsPointerMask = 0x1F;

// The VTU and STU data registers hold one nibble per port (ports 0 to 3 in
// register 7, 4 to 6 in register 8): the member tag in its bits 1:0, the
// spanning-tree state in its bits 3:2.
constexpr unsigned kPortsPerRegister = 4;
constexpr unsigned kMemberTagOffset = 0;
constexpr unsigned kPortStateOffset = 2;

// Fills one 2-bit field per port and leaves the other two bits of each nibble 0. For port 5 with
// value 3 and offset 2, the shift is 4 * 1 + 2 = 6, so 0xC0 goes into the high word.
template <typename Field>
void packNibbles(const Field (&fields)[Marvell88EE6176::kPortCount], unsigned offset, uint16_t* low,
                 uint16_t* high)
{
    *low = 0;
    *high = 0;
    for (unsigned port = 0; port < Marvell88EE6176::kPortCount; ++port) {
        uint16_t* target = port < kPortsPerRegister ? low : high;
        *target = static_cast<uint16_t>(*target | (fields[port] & 3u)
                                                      << (4 * (port % kPortsPerRegister) + offset));
    }
}

// The inverse of packNibbles: with the same offset it returns the fields that were packed. The
// other two bits of each nibble are ignored, so a register holding both tags and states can be
// unpacked for either.
template <typename Field>
void unpackNibbles(uint16_t low, uint16_t high, unsigned offset,
                   Field (&fields)[Marvell88EE6176::kPortCount])
{
    for (unsigned port = 0; port < Marvell88EE6176::kPortCount; ++port) {
        const uint16_t source = port < kPortsPerRegister ? low : high;
        fields[port] =
            static_cast<Field>((source >> (4 * (port % kPortsPerRegister) + offset)) & 3u);
    }
}

}  // namespace

const SmiIndirectAccessor::Settings Marvell88EE6176::smiPhyAccessorSettings = {kGlobal2, 24, 25,
                                                                               20};

void Marvell88EE6176::AtuEntry::setMac(const uint8_t (&address)[6])
{
    // Turns the address round by words but not within a word. For 01:00:5E:00:00:FB, word 0 takes
    // bytes 4 and 5 (0x00FB), word 1 bytes 2 and 3 (0x5E00) and word 2 bytes 0 and 1 (0x0100).
    for (unsigned word = 0; word < 3; ++word) {
        const unsigned first = 4 - 2 * word;
        mac[word] = static_cast<uint16_t>(address[first] << 8 | address[first + 1]);
    }
}

void Marvell88EE6176::SmiPageAccessor::lock()
{
    // Passes on to the switch interface's lock, so a PHY object that locks its accessor also keeps
    // out the table and counter sequences of this class.
    owner_->getSmiInterface()->lock();
}

void Marvell88EE6176::SmiPageAccessor::unlock()
{
    owner_->getSmiInterface()->unlock();
}

ErrorCode Marvell88EE6176::SmiPageAccessor::read(uint8_t device, uint8_t registerAddress,
                                                 uint16_t* value)
{
    // The page is fixed when the accessor is created and sent along with each access, so the PHY
    // objects on page 0 and page 1 need not know which page was selected last.
    return owner_->readPhy(device, page_, registerAddress, value);
}

ErrorCode Marvell88EE6176::SmiPageAccessor::write(uint8_t device, uint8_t registerAddress,
                                                  uint16_t value)
{
    return owner_->writePhy(device, page_, registerAddress, value);
}

Marvell88EE6176::Marvell88EE6176(SmiInterface* smiInterface)
    : MarvellSwitchRegisters(smiInterface), smiInterface_(smiInterface)
{
    // The indirect accessor comes first because the page accessors reach the PHYs through it, and
    // the page accessors come before the PHY objects that are given their pointers.
    phyAccessorSmi_ = std::make_unique<SmiIndirectAccessor>(smiInterface_, &smiPhyAccessorSettings);
    smiPhyAccessor_ = std::make_unique<SmiPhyAccessor>(this);
    smiSerDesAccessor_ = std::make_unique<SmiSerDesAccessor>(this);
    for (uint8_t port = 0; port < 5; ++port) {
        // For the copper ports the PHY address equals the port number.
        phys_[port] = std::make_unique<Marvell88EE6176Phy>(smiPhyAccessor_.get(), port);
    }
    // Port 5 gets the switch interface itself and the port's register block (0x15), not a page
    // accessor, since isPhyAddress accepts no PHY address 5.
    phys_[5] = std::make_unique<Marvell88EE6176SwitchPortPhy>(smiInterface_, kPortDeviceBase + 5);
    phys_[6] =
        std::make_unique<Marvell88EE6176SerDesPhy>(smiSerDesAccessor_.get(), kSerDesPhyAddress);
    for (uint8_t port = 0; port < kPortCount; ++port) {
        switchPorts_[port] = std::make_unique<Marvell88EE6176SwitchPort>(
            this, smiInterface_, static_cast<uint8_t>(kPortDeviceBase + port));
    }
}

Marvell88EE6176::~Marvell88EE6176()
{
    // Users before what they use: the PHY objects reach the chip through the
    // page accessors, which reach it through phyAccessorSmi_.
    for (auto& port : switchPorts_) {
        port.reset();
    }
    for (auto& phy : phys_) {
        phy.reset();
    }
    smiPhyAccessor_.reset();
    phyAccessorSmi_.reset();
    smiSerDesAccessor_.reset();
}

BasicEthernetPhy* Marvell88EE6176::getPhy(uint8_t port)
{
    return port < kPortCount ? phys_[port].get() : nullptr;
}

Marvell88EE6176SwitchPort* Marvell88EE6176::getSwitchPort(uint8_t port)
{
    return port < kPortCount ? switchPorts_[port].get() : nullptr;
}

// The cast relies on the constructor having put a Marvell88EE6176Phy into slots 0 to 4. Slots 5
// and 6 hold other types, so this limit and the constructor's loop must change together.
Marvell88EE6176Phy* Marvell88EE6176::copperPhy(uint8_t port)
{
    // Ports 0 to 4 are built as copper PHYs.
    return port < 5 ? static_cast<Marvell88EE6176Phy*>(phys_[port].get()) : nullptr;
}

ErrorCode Marvell88EE6176::setPortState(uint8_t port, PortState state)
{
    if (port >= kPortCount) {
        return ErrorCode(kOutOfRange);
    }
    const uint16_t bits = state <= forwarding ? static_cast<uint16_t>(state) : 0;
    return modifyRegister(static_cast<uint8_t>(kPortDeviceBase + port), k6176PortControl,
                          k6176PortStateMask, bits);
}

ErrorCode Marvell88EE6176::getPortState(uint8_t port, PortState* state)
{
    if (port >= kPortCount) {
        return ErrorCode(kOutOfRange);
    }
    Os::LockGuard<SmiInterface> guard(smiInterface_);
    uint16_t value = 0;
    ErrorCode result =
        readRegister(static_cast<uint8_t>(kPortDeviceBase + port), k6176PortControl, &value);
    // On a failed read the caller's state is left untouched.
    if (!result.hasError()) {
        *state = static_cast<PortState>(value & k6176PortStateMask);
    }
    return result;
}

ErrorCode Marvell88EE6176::setPhyMdiMode(uint8_t port, Marvell88EE6176Phy::MdiCrossoverMode mode)
{
    Marvell88EE6176Phy* phy = copperPhy(port);
    return phy != nullptr ? phy->setMdiMode(mode) : ErrorCode(kOutOfRange);
}

ErrorCode Marvell88EE6176::getPhyMdiMode(uint8_t port, uint8_t* mode)
{
    Marvell88EE6176Phy* phy = copperPhy(port);
    return phy != nullptr ? phy->getMdiMode(mode) : ErrorCode(kOutOfRange);
}

ErrorCode Marvell88EE6176::updateLinkStatus()
{
    // The lock is not held across the loop, so other bus users can get in between two PHYs. After
    // a failure the earlier PHYs are already updated and the later ones are not.
    for (auto& phy : phys_) {
        ErrorCode result = phy->updateLinkStatus();
        if (result.hasError()) {
            return result;
        }
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Marvell88EE6176::setAgeTime(uint8_t enable, uint16_t seconds)
{
    // Rounds down to whole units: 300 s and 310 s both give 20, which is stored as 20 << 4 =
    // 0x0140.
    unsigned units = seconds / kAgeTimeUnitSeconds;
    // Held from the read to the write, so a change made by another thread to the other bits of the
    // register is not lost in between.
    Os::LockGuard<SmiInterface> guard(smiInterface_);
    uint16_t value = 0;
    ErrorCode result = readRegister(kGlobal1, k6176AtuControl, &value);
    if (result.hasError()) {
        return result;
    }
    // Clears the ageing field first. If enable is not 1 it stays 0, which is the setting for no
    // ageing.
    value &= kAgeTimeKeep;
    if (enable == 1) {
        // Less than 15 s would give 0 and so switch ageing off, hence the minimum of 1. At the
        // top, 65535 s gives 4369 units and is cut to 255 to fit the 8-bit field.
        units = units < 1 ? 1 : (units > kAgeTimeMax ? kAgeTimeMax : units);
        value = static_cast<uint16_t>(value | units << kAgeTimeShift);
    }
    return writeRegister(kGlobal1, k6176AtuControl, value);
}

// Both values are raw readings with an offset of 25. A coarse reading of 10 gives 10 * 5 - 25 = 25
// °C, and a fine reading of 50 gives 50 - 25 = 25 °C. If the second read fails, the coarse result
// has already been stored.
ErrorCode Marvell88EE6176::getTemperatures(int16_t* coarse, int16_t* fine)
{
    uint16_t value = 0;
    ErrorCode result = readPhy(0, kTemperaturePage, kTemperatureCoarse, &value);
    if (result.hasError()) {
        return result.addError(kAccessFailed);
    }
    *coarse = static_cast<int16_t>((value & 0x1F) * 5 - 25);
    result = readPhy(0, kTemperaturePage, kTemperatureFine, &value);
    if (result.hasError()) {
        return result.addError(kAccessFailed);
    }
    *fine = static_cast<int16_t>((value & 0xFF) - 25);
    return result;
}

ErrorCode Marvell88EE6176::setSwitchDeviceNumber(uint8_t number)
{
    return modifyRegister(kGlobal1, k6176GlobalControl2, k6176DeviceNumberMask, number);
}

ErrorCode Marvell88EE6176::getFloodBroadcast(bool* on)
{
    Os::LockGuard<SmiInterface> guard(smiInterface_);
    uint16_t value = 0;
    ErrorCode result = readRegister(kGlobal2, k6176Management, &value);
    if (!result.hasError()) {
        *on = (value & k6176FloodBroadcast) != 0;
    }
    return result;
}

ErrorCode Marvell88EE6176::setFloodBroadcast(bool on)
{
    return modifyRegister(kGlobal2, k6176Management, k6176FloodBroadcast,
                          on ? k6176FloodBroadcast : 0);
}

ErrorCode Marvell88EE6176::setQueuePriorityMapping(IeeePriMapping mapping)
{
    return smiInterface_->write(kGlobal1, kIeeePriority, mapping);
}

// Addresses 5 to 14 and those above 15 are turned away here, before the bus is touched.
bool Marvell88EE6176::isPhyAddress(uint8_t phyAddress)
{
    return phyAddress <= 4 || phyAddress == kSerDesPhyAddress;
}

template <typename Access>
ErrorCode Marvell88EE6176::onPage(uint8_t phyAddress, uint8_t page, Access access)
{
    if (!isPhyAddress(phyAddress)) {
        return ErrorCode(kOutOfRange);
    }
    // The page must stay selected until the register is accessed.
    Os::LockGuard<SmiInterface> guard(phyAccessorSmi_.get());
    // If the page cannot be selected, the access is skipped, since it would otherwise hit the same
    // register number on whatever page was selected before.
    ErrorCode result = phyAccessorSmi_->write(phyAddress, kPageRegister, page);
    if (!result.hasError()) {
        result = access();
    }
    if (result.hasError()) {
        result.addError(kAccessFailed);
    }
    return result;
}

ErrorCode Marvell88EE6176::readPhy(uint8_t phyAddress, uint8_t page, uint8_t registerAddress,
                                   uint16_t* value)
{
    // The lambda captures by reference, which works because onPage calls it before returning and
    // does not keep it.
    return onPage(phyAddress, page,
                  [&] { return phyAccessorSmi_->read(phyAddress, registerAddress, value); });
}

ErrorCode Marvell88EE6176::writePhy(uint8_t phyAddress, uint8_t page, uint8_t registerAddress,
                                    uint16_t value)
{
    return onPage(phyAddress, page,
                  [&] { return phyAccessorSmi_->write(phyAddress, registerAddress, value); });
}

// Has to run before the data registers are written, with the lock held from here to the end of the
// operation. Otherwise another sequence could start after the check and mix its data with this
// one's.
ErrorCode Marvell88EE6176::checkTableIdle(uint8_t operationRegister, unsigned busyCode)
{
    uint16_t value = 0;
    ErrorCode result = readRegister(kGlobal1, operationRegister, &value);
    if (result.hasError()) {
        return result;
    }
    // Another operation is running (or the chip hangs): give up at once
    // rather than overwrite its registers.
    return (value & k6176Busy) != 0 ? ErrorCode(busyCode) : result;
}

ErrorCode Marvell88EE6176::runTableOperation(uint8_t operationRegister, uint16_t operation,
                                             unsigned stuckCode)
{
    // The data registers must be complete by now, because this write starts the operation.
    ErrorCode result = writeRegister(kGlobal1, operationRegister, operation);
    if (result.hasError()) {
        return result;
    }
    // There is no pause between polls, and the caller holds the bus lock throughout, so the number
    // of reads alone limits how long others wait. A failed read ends the loop at once with its own
    // error.
    for (unsigned poll = 0; poll < kTableBusyPolls; ++poll) {
        uint16_t value = 0;
        result = readRegister(kGlobal1, operationRegister, &value);
        if (result.hasError() || (value & k6176Busy) == 0) {
            return result;
        }
    }
    return ErrorCode(stuckCode);
}

// Callers start the table operation only if this succeeds, so a partly written set of registers is
// not loaded into a table.
ErrorCode Marvell88EE6176::writeGlobal1(std::initializer_list<RegisterWrite> writes)
{
    ErrorCode result(ErrorCode::ok);
    for (const RegisterWrite& w : writes) {
        result = writeRegister(kGlobal1, w.registerAddress, w.value);
        if (result.hasError()) {
            break;
        }
    }
    return result;
}

ErrorCode Marvell88EE6176::stuInitializeFirst()
{
    Os::LockGuard<SmiInterface> guard(smiInterface_);
    StuEntry entry;
    // The search wraps round after the last SID, so starting at 63 finds an entry at whichever SID
    // it is, including 0. A start at 0 would look for the entries after it first.
    ErrorCode result = stuGetNext(kLastSid, &entry);
    if (result.hasError() || entry.valid) {
        return result;
    }
    entry = StuEntry();
    entry.valid = true;
    return stuLoadEntry(0, &entry);
}

// Serves both tables. The start goes into the VID register for a VLAN search and into the SID
// register for a spanning-tree search, but in both cases the valid bit comes back in the VID
// register. That is read only after the operation has finished.
ErrorCode Marvell88EE6176::searchVtu(uint8_t startRegister, uint16_t start, uint16_t operation,
                                     uint16_t* vidRegister)
{
    ErrorCode result = checkTableIdle(k6176VtuOperation, kVtuBusy);
    if (!result.hasError()) {
        result = writeGlobal1({{startRegister, start}});
    }
    if (!result.hasError()) {
        result = runTableOperation(k6176VtuOperation, operation, kVtuStuck);
    }
    if (!result.hasError()) {
        result = readRegister(kGlobal1, k6176VtuVid, vidRegister);
    }
    return result;
}

ErrorCode Marvell88EE6176::stuGetNext(uint8_t sid, StuEntry* entry)
{
    Os::LockGuard<SmiInterface> guard(smiInterface_);
    uint16_t vid = 0;
    uint16_t low = 0;
    uint16_t high = 0;
    ErrorCode result = searchVtu(kVtuSid, static_cast<uint16_t>(sid & kSidMask), kStuGetNext, &vid);
    if (result.hasError()) {
        return result;
    }
    *entry = StuEntry();
    // The SID that was found is not handed back. A caller learns only that an entry exists and
    // which port states it has.
    entry->valid = (vid & kValid) != 0;
    if (!entry->valid) {
        return result;
    }
    result = readRegister(kGlobal1, kVtuDataPorts0To3, &low);
    if (!result.hasError()) {
        result = readRegister(kGlobal1, kVtuDataPorts4To6, &high);
    }
    if (!result.hasError()) {
        // Reached only when both halves were read. If either read fails, the entry is marked valid
        // but its port states are still the default 0, so the error code must be checked first.
        unpackNibbles(low, high, kPortStateOffset, entry->portState);
    }
    return result;
}

ErrorCode Marvell88EE6176::stuLoadEntry(uint8_t sid, const StuEntry* entry)
{
    Os::LockGuard<SmiInterface> guard(smiInterface_);
    uint16_t low = 0;
    uint16_t high = 0;
    packNibbles(entry->portState, kPortStateOffset, &low, &high);
    ErrorCode result = checkTableIdle(k6176VtuOperation, kVtuBusy);
    // Port states matter only for a load. For a purge the valid bit written below is 0, and that
    // alone makes the same operation remove the entry.
    if (!result.hasError() && entry->valid) {
        result = writeGlobal1({{kVtuDataPorts0To3, low}, {kVtuDataPorts4To6, high}});
    }
    if (!result.hasError()) {
        result = writeGlobal1({{k6176VtuVid, entry->valid ? kValid : uint16_t{0}},
                               {kVtuSid, static_cast<uint16_t>(sid & kSidMask)}});
    }
    if (!result.hasError()) {
        result = runTableOperation(k6176VtuOperation, kStuLoadPurge, kVtuStuck);
    }
    return result;
}

ErrorCode Marvell88EE6176::vtuGetNext(uint16_t vid, VtuEntry* entry)
{
    // Held until readVtuData is done, because the data registers belong to the entry found only
    // until the next VTU or STU operation.
    Os::LockGuard<SmiInterface> guard(smiInterface_);
    uint16_t found = 0;
    ErrorCode result =
        searchVtu(k6176VtuVid, static_cast<uint16_t>(vid & k6176VidMask), kVtuGetNext, &found);
    if (result.hasError()) {
        return result;
    }
    // Both fields are set even when no VLAN is left, while the rest of the entry keeps its old
    // content. To walk the table, pass the VID just found to the next call until code 5 comes
    // back.
    entry->valid = (found & kValid) != 0;
    entry->vid = found & k6176VidMask;
    return entry->valid ? readVtuData(entry) : ErrorCode(kNoFurtherVlan);
}

ErrorCode Marvell88EE6176::readVtuData(VtuEntry* entry)
{
    uint16_t values[5] = {};
    // The order fixes the meaning of the indexes used below: 0 and 1 are the port nibbles, 2 the
    // priority, 3 the FID and 4 the SID.
    const uint8_t registers[5] = {kVtuDataPorts0To3, kVtuDataPorts4To6, kVtuPriority, k6176VtuFid,
                                  kVtuSid};
    for (unsigned i = 0; i < 5; ++i) {
        ErrorCode result = readRegister(kGlobal1, registers[i], &values[i]);
        if (result.hasError()) {
            return result;
        }
    }
    unpackNibbles(values[0], values[1], kMemberTagOffset, entry->memberTag);
    entry->vidPriorityOverride = (values[2] & kVidPriorityOverride) != 0;
    // Bits 14:12 hold the priority and bit 15 the override. A register value of 0xB000 gives
    // override on and priority 3.
    entry->vidPriority = static_cast<uint8_t>((values[2] >> kVidPriorityShift) & 7);
    entry->fid = values[3] & kFidMask;
    entry->sid = static_cast<uint8_t>(values[4] & kSidMask);
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Marvell88EE6176::vtuLoadEntry(const VtuEntry* entry)
{
    Os::LockGuard<SmiInterface> guard(smiInterface_);
    ErrorCode result = checkTableIdle(k6176VtuOperation, kVtuBusy);
    if (!result.hasError() && entry->valid) {
        // Must come before the VLAN's own data is written, because both the search and the
        // creation of spanning tree 0 use the SID register and creation also uses data registers 7
        // and 8. Done later, it would overwrite the member tags.
        result = stuInitializeFirst();
        if (result.hasError()) {
            return result.addError(kSpanningTreeFailed);
        }
        uint16_t low = 0;
        uint16_t high = 0;
        packNibbles(entry->memberTag, kMemberTagOffset, &low, &high);
        // Override with priority 5 gives 0x8000 | 0x5000 = 0xD000. The priority is cut to three
        // bits so that it cannot run into the override bit.
        const uint16_t priority =
            static_cast<uint16_t>((entry->vidPriorityOverride ? kVidPriorityOverride : 0) |
                                  (entry->vidPriority & 7) << kVidPriorityShift);
        // Every VLAN lives in spanning tree 0.
        result = writeGlobal1({{kVtuDataPorts0To3, low},
                               {kVtuDataPorts4To6, high},
                               {kVtuPriority, priority},
                               {kVtuSid, 0},
                               {k6176VtuFid, static_cast<uint16_t>(entry->fid & kFidMask)}});
    }
    if (!result.hasError()) {
        // Shared by load and purge: VLAN 100 is written as 0x1064 to load it and as 0x0064 to
        // purge it.
        result = writeGlobal1({{k6176VtuVid, static_cast<uint16_t>((entry->valid ? kValid : 0) |
                                                                   (entry->vid & k6176VidMask))}});
    }
    if (!result.hasError()) {
        result = runTableOperation(k6176VtuOperation, kVtuLoadPurge, kVtuStuck);
    }
    return result;
}

ErrorCode Marvell88EE6176::vtuPurgeEntry(uint16_t vid)
{
    // Only VID and valid are looked at for a purge, so the remaining fields can keep their
    // defaults.
    VtuEntry entry;
    entry.vid = vid;
    entry.valid = false;
    return vtuLoadEntry(&entry);
}

ErrorCode Marvell88EE6176::vtuFlushEntries()
{
    Os::LockGuard<SmiInterface> guard(smiInterface_);
    ErrorCode result = checkTableIdle(k6176VtuOperation, kVtuBusy);
    if (!result.hasError()) {
        // A flush concerns the whole table, so no data register is written beforehand.
        result = runTableOperation(k6176VtuOperation, kVtuFlushAll, kVtuStuck);
    }
    return result;
}

ErrorCode Marvell88EE6176::atuLoadEntry(const AtuEntry* entry)
{
    Os::LockGuard<SmiInterface> guard(smiInterface_);
    // Entry state 0 purges the entry.
    const uint16_t data =
        entry->state == loadStaticMulticast
            ? static_cast<uint16_t>(((entry->portVector << 4) & k6176AtuPortVectorMask) |
                                    k6176AtuStaticMulticast)
            : 0;
    // The ATU has its own operation register and busy code, so a running VTU operation does not
    // hold this up.
    ErrorCode result = checkTableIdle(k6176AtuOperation, kAtuBusy);
    if (!result.hasError()) {
        // The words go out in reverse, as word 2 holds the first two address bytes. For
        // 01:00:5E:00:00:FB, register 13 gets 0x0100, register 14 gets 0x5E00 and register 15 gets
        // 0x00FB. For ports 0 and 2 the data word is 0x05 << 4 | 7 = 0x0057.
        result = writeGlobal1({{k6176AtuFid, static_cast<uint16_t>(entry->fid & kFidMask)},
                               {k6176AtuData, data},
                               {kAtuMacBytes01, entry->mac[2]},
                               {kAtuMacBytes23, entry->mac[1]},
                               {kAtuMacBytes45, entry->mac[0]}});
    }
    if (!result.hasError()) {
        result = runTableOperation(k6176AtuOperation, kAtuLoadPurge, kAtuStuck);
    }
    return result;
}

ErrorCode Marvell88EE6176::readCounter(StatsPtr counter, bool capture, uint8_t port,
                                       uint32_t* value)
{
    // One hold covers the whole sequence, since there is a single statistics operation register
    // and a second reader could replace the chosen counter before its value is fetched.
    Os::LockGuard<SmiInterface> guard(smiInterface_);
    if (port >= kPortCount) {
        return ErrorCode(kOutOfRange);
    }
    ErrorCode result(ErrorCode::ok);
    if (capture) {
        result = writeStatsReg(inGoodOctetsLow, captureAllCounters, 0);
        if (result.hasError()) {
            return result;
        }
        // The capture must have finished before the read operation is written to the same
        // register.
        result = waitStatsReg();
        if (result.hasError()) {
            return result;
        }
    }
    // The operation's port field counts from 1.
    result = writeStatsReg(counter, readOneCounter, static_cast<uint8_t>(port + 1));
    if (result.hasError()) {
        return result;
    }
    result = waitStatsReg();
    if (result.hasError()) {
        return result;
    }
    return readCounterReg(value);
}

// Puts busy into bit 15, the operation into bits 14:12, the port field into bits 8:5 and the
// counter into bits 4:0. Reading inUnicast (4) of port 2, port field 3, gives 0x8000 | 0x4000 |
// 0x0060 | 0x0004 = 0xC064.
ErrorCode Marvell88EE6176::writeStatsReg(StatsPtr counter, StatsOp operation, uint8_t portField)
{
    const uint16_t word = static_cast<uint16_t>(
        k6176Busy | (operation & 7u) << 12 |
        static_cast<unsigned>(portField & k6176StatsPortMask) << 5 | (counter & kStatsPointerMask));
    return writeRegister(kGlobal1, k6176StatsOperation, word);
}

// Call it after waitStatsReg and under the same lock, so that both halves come from one counter.
// The value is stored only when both reads succeed: high 0x0001 and low 0x0002 give 65538.
ErrorCode Marvell88EE6176::readCounterReg(uint32_t* value)
{
    uint16_t low = 0;
    uint16_t high = 0;
    ErrorCode result = smiInterface_->read(kGlobal1, k6176StatsCounterLow, &low);
    if (result.hasError()) {
        return result;
    }
    result = smiInterface_->read(kGlobal1, k6176StatsCounterHigh, &high);
    if (!result.hasError()) {
        *value = static_cast<uint32_t>(high) << 16 | low;
    }
    return result;
}

// Each call has its own time limit, so a readCounter with capture can wait up to about twice that
// long, with the bus lock held.
ErrorCode Marvell88EE6176::waitStatsReg()
{
    // Monotonic: setting the date must neither end the wait at once nor
    // stretch it for ever.
    const Os::Time deadline = Os::Time::now() + Os::Duration::inMs(kStatisticsTimeoutMs);
    for (;;) {
        if (!(Os::Time::now() < deadline)) {
            return ErrorCode(kStatisticsBusy);
        }
        uint16_t value = 0;
        ErrorCode result = readRegister(kGlobal1, k6176StatsOperation, &value);
        // A failed read ends the wait too, and its error goes back to the caller instead of being
        // retried until the deadline.
        if (result.hasError() || (value & k6176Busy) == 0) {
            return result;
        }
    }
}
