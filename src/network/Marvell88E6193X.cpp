/*
 * Drives an 88E6193X switch over its management bus: global settings, port counters, the address
 * and VLAN tables, and the firmware of its internal processor. Table and counter operations follow
 * one pattern: take the bus lock, fill the operand registers, write the operation register with
 * its busy bit set, then poll until the chip clears that bit. Firmware goes another way, a byte at
 * a time through a window register, and is read back before it is started. The object also owns
 * its ports and PHYs and hands out plain pointers that are valid only while it lives.
 */
#include "network/Marvell88E6193X.h"

#include "network/Marvell88E6193XSerdesPhy.h"
#include "network/Marvell88E6193XSwitchPort.h"
#include "runtime/OsLockGuard.h"
#include "runtime/OsSystem.h"
#include "runtime/OsTime.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Global 1.
constexpr uint8_t kAtuFid = 1;
constexpr uint8_t kVtuFid = 2;
constexpr uint8_t kVtuOperation = 5;
constexpr uint8_t kVtuVid = 6;
constexpr uint8_t kVtuTagsPorts0To7 = 7;
constexpr uint8_t kVtuTagsPorts8To10 = 8;
constexpr uint8_t kAtuControl = 10;
constexpr uint8_t kAtuOperation = 11;
constexpr uint8_t kAtuData = 12;
constexpr uint8_t kAtuMacHigh = 13;
constexpr uint8_t kAtuMacMiddle = 14;
constexpr uint8_t kAtuMacLow = 15;
constexpr uint8_t kGlobalControl2 = 28;
constexpr uint8_t kStatsOperation = 29;
constexpr uint8_t kStatsCounterHigh = 30;
constexpr uint8_t kStatsCounterLow = 31;
// Global 2.
constexpr uint8_t kManagement = 5;
constexpr uint8_t kDeviceMapping = 6;
constexpr uint8_t kImpWindow = 19;

constexpr uint16_t kBusy = 0x8000;
constexpr uint16_t kUpdate = 0x8000;
// Bit 15 is kBusy, here and in kStatsReadCounter, so writing the word starts the operation and
// waitWhileBusy can watch the same bit fall.
constexpr uint16_t kLoadPurge = 0xB000;
constexpr uint16_t kStatsReadCounter = 0xC000;
constexpr uint16_t kVtuValid = 0x1000;
constexpr uint16_t kTwelveBits = 0x0FFF;
constexpr uint16_t kAtuPortVectorMask = 0x7FF0;
constexpr uint16_t kAtuStaticMulticast = 0x7;
constexpr uint16_t kLearn2All = 0x0008;
constexpr uint16_t kFloodBroadcast = 0x1000;
constexpr uint16_t kDeviceNumberMask = 0x001F;
constexpr uint16_t kMappedPortMask = 0x001F;
constexpr uint16_t kStatsPortMask = 0x03E0;
constexpr uint16_t kStatsCounterMask = 0x001F;
constexpr uint8_t kSevenBits = 0x7F;

// IMP window pointers and the control sequence the chip expects on 8.
constexpr uint8_t kImpControl = 8;
constexpr uint8_t kImpAddressLow = 10;
constexpr uint8_t kImpAddressHigh = 11;
constexpr uint8_t kImpWriteData = 12;
constexpr uint8_t kImpReadData = 13;
constexpr uint8_t kImpHalt = 2;
constexpr uint8_t kImpPrepare = 0x0F;
constexpr uint8_t kImpLatchAddress = 3;
constexpr uint8_t kImpWriteByte = 5;
constexpr uint8_t kImpRun = 1;
constexpr unsigned kImpPauseMs = 1;

// Packs a window access: update flag in bit 15, pointer in bits 14 to 8, data in the low byte.
// Pointer 10 with data 0x34 and update gives 0x8A34; without update the word only selects what the
// next read returns.
uint16_t windowWord(uint8_t pointer, uint8_t data, bool update)
{
    return static_cast<uint16_t>((update ? kUpdate : 0) | (pointer & kSevenBits) << 8 | data);
}

// A read-only private mapping of a whole file; the descriptor is closed as
// soon as the mapping exists (or failed).
class MappedImage
{
public:
    explicit MappedImage(const char* path)
    {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        // Each failure here leaves data_ null, which is what isValid tests; size_ may already be
        // set by then, so it proves nothing alone.
        struct stat info = {};
        if (::fstat(fd, &info) == 0 && info.st_size >= 0) {
            size_ = static_cast<size_t>(info.st_size);
            // An empty file cannot be mapped, and holds nothing to load.
            if (size_ > 0) {
                void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
                data_ = data == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(data);
            }
        }
        ::close(fd);
    }
    ~MappedImage()
    {
        if (data_ != nullptr) {
            ::munmap(const_cast<uint8_t*>(data_), size_);
        }
    }
    // A copy would unmap the same pages a second time.
    MappedImage(const MappedImage&) = delete;
    MappedImage& operator=(const MappedImage&) = delete;

    bool isValid() const { return data_ != nullptr; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace

Marvell88E6193X::Marvell88E6193X(SmiInterface* switchInterface, SmiInterface* phyInterface,
                                 SmiIndirectAccessorC45* serdesAccessor)
    : MarvellSwitchRegisters(switchInterface), switchInterface_(switchInterface)
{
    // The PHYs are built before the ports, which receive "this" and can reach them through getPhy.
    for (uint8_t port = 0; port < kPortCount; ++port) {
        if (isSerdesPort(port)) {
            phys_[port] = std::make_unique<Marvell88E6193XSerdesPhy>(serdesAccessor, port);
        } else {
            phys_[port] = std::make_unique<BasicEthernetPhy>(phyInterface, port, 1000, false);
        }
    }
    for (uint8_t port = 0; port < kPortCount; ++port) {
        ports_[port] = std::make_unique<Marvell88E6193XSwitchPort>(this, switchInterface, port);
    }
}

Marvell88E6193X::~Marvell88E6193X()
{
    // Ports go first, while the PHYs and the other members they can reach through their pointer to
    // this object still exist, whatever the order of the member declarations.
    for (auto& port : ports_) {
        port.reset();
    }
}

Marvell88E6193XSwitchPort* Marvell88E6193X::getSwitchPort(uint8_t port)
{
    return port < kPortCount ? ports_[port].get() : nullptr;
}

BasicEthernetPhy* Marvell88E6193X::getPhy(uint8_t port)
{
    return port < kPortCount ? phys_[port].get() : nullptr;
}

Marvell88E6193XSerdesPhy* Marvell88E6193X::getSerdesPhy(uint8_t port)
{
    // Built as such in the constructor.
    return port < kPortCount && isSerdesPort(port)
               ? static_cast<Marvell88E6193XSerdesPhy*>(phys_[port].get())
               : nullptr;
}

// Writes the result only after a successful read, so on an error the caller's variable keeps its
// old value. The getters below do the same.
ErrorCode Marvell88E6193X::readBit(uint8_t device, uint8_t registerAddress, uint16_t bit, bool* on)
{
    if (on == nullptr) {
        return ErrorCode(kOutOfRange);
    }
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    uint16_t value = 0;
    ErrorCode result = readRegister(device, registerAddress, &value);
    if (!result.hasError()) {
        *on = (value & bit) != 0;
    }
    return result;
}

ErrorCode Marvell88E6193X::getSwitchDeviceNumber(uint8_t* number)
{
    if (number == nullptr) {
        return ErrorCode(kOutOfRange);
    }
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    uint16_t value = 0;
    ErrorCode result = readRegister(kGlobal1, kGlobalControl2, &value);
    if (!result.hasError()) {
        *number = static_cast<uint8_t>(value & kDeviceNumberMask);
    }
    return result;
}

ErrorCode Marvell88E6193X::setSwitchDeviceNumber(uint8_t number)
{
    return modifyRegister(kGlobal1, kGlobalControl2, kDeviceNumberMask, number);
}

ErrorCode Marvell88E6193X::getLearn2All(bool* on)
{
    return readBit(kGlobal1, kAtuControl, kLearn2All, on);
}

ErrorCode Marvell88E6193X::setLearn2All(bool on)
{
    return modifyRegister(kGlobal1, kAtuControl, kLearn2All, on ? kLearn2All : 0);
}

ErrorCode Marvell88E6193X::getFloodBC(bool* on)
{
    return readBit(kGlobal2, kManagement, kFloodBroadcast, on);
}

ErrorCode Marvell88E6193X::setFloodBC(bool on)
{
    return modifyRegister(kGlobal2, kManagement, kFloodBroadcast, on ? kFloodBroadcast : 0);
}

ErrorCode Marvell88E6193X::getDeviceMapping(uint8_t device, uint8_t* port)
{
    if (port == nullptr) {
        return ErrorCode(kOutOfRange);
    }
    // Held over the write and the read: the write selects the table entry, and another thread
    // selecting a different one in between would make the read return the wrong mapping.
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    ErrorCode result = writeRegister(kGlobal2, kDeviceMapping, windowWord(device, 0, false));
    uint16_t value = 0;
    if (!result.hasError()) {
        result = readRegister(kGlobal2, kDeviceMapping, &value);
    }
    if (!result.hasError()) {
        *port = static_cast<uint8_t>(value & kMappedPortMask);
    }
    return result;
}

ErrorCode Marvell88E6193X::setDeviceMapping(uint8_t device, uint8_t port)
{
    // Entry number and port travel in a single word, so no selecting write is needed: device 3 on
    // port 9 is written as 0x8309.
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    return writeRegister(kGlobal2, kDeviceMapping,
                         windowWord(device, static_cast<uint8_t>(port & kMappedPortMask), true));
}

void Marvell88E6193X::writeImp(uint8_t pointer, uint8_t data)
{
    // The lock is taken for one window access and its pause, not for a whole firmware load, so
    // other users of the bus can get in between bytes.
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    // A failed access shows as a mismatch when runFw reads the image back.
    switchInterface_->write(kGlobal2, kImpWindow, windowWord(pointer, data, true))
        .ignoreErrorCheck();
    Os::System::sleep(Os::Duration::inMs(kImpPauseMs));
}

uint16_t Marvell88E6193X::readImp(uint8_t pointer)
{
    // Pointer write, pause and read form one unit; a window access by another thread in between
    // would change what is read.
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    // A failed access leaves 0 or a stale word: runFw's compare catches either.
    switchInterface_->write(kGlobal2, kImpWindow, windowWord(pointer, 0, false)).ignoreErrorCheck();
    Os::System::sleep(Os::Duration::inMs(kImpPauseMs));
    uint16_t value = 0;
    switchInterface_->read(kGlobal2, kImpWindow, &value).ignoreErrorCheck();
    return value;
}

ErrorCode Marvell88E6193X::runFw(const char* path)
{
    if (path == nullptr) {
        return ErrorCode(kOutOfRange);
    }
    MappedImage image(path);
    // An empty file ends here too, since it is never mapped, and is reported as unreadable.
    if (!image.isValid()) {
        return ErrorCode(kImageUnreadable);
    }
    // The IMP's address counter would wrap and overwrite the image's start.
    if (image.size() > kMaxImageSize) {
        return ErrorCode(kImageTooLarge);
    }
    return loadImage(image.data(), image.size());
}

// Writes the whole image, compares all of it, and only then starts it; a mismatch returns without
// the run command. Each byte costs five paused accesses to write and four to check, at 1 ms or
// more each, so 10,000 bytes take at least 90 seconds and the caller is blocked throughout.
ErrorCode Marvell88E6193X::loadImage(const uint8_t* image, size_t size)
{
    // Splits the address over two byte-wide pointers: 0x1234 sends 0x34, then 0x12. Bits above 16
    // are dropped, so the size must be bounded beforehand, as runFw does.
    const auto selectAddress = [this](size_t address) {
        writeImp(kImpAddressLow, static_cast<uint8_t>(address & 0xFF));
        writeImp(kImpAddressHigh, static_cast<uint8_t>(address >> 8 & 0xFF));
    };
    writeImp(kImpControl, kImpHalt);
    writeImp(kImpControl, kImpPrepare);
    for (size_t address = 0; address < size; ++address) {
        // The address is set anew for each byte, so the loop does not depend on the chip advancing
        // it.
        selectAddress(address);
        writeImp(kImpWriteData, image[address]);
        writeImp(kImpControl, kImpLatchAddress);
        writeImp(kImpControl, kImpWriteByte);
    }
    for (size_t address = 0; address < size; ++address) {
        selectAddress(address);
        writeImp(kImpControl, kImpLatchAddress);
        // Only the low byte of the window word is data; the pointer sits above it.
        if ((readImp(kImpReadData) & 0xFF) != image[address]) {
            return ErrorCode(kImageMismatch);
        }
    }
    // The compare loop left the address on the last byte; it is put back to 0 and latched before
    // the run command.
    selectAddress(0);
    writeImp(kImpControl, kImpLatchAddress);
    writeImp(kImpControl, kImpRun);
    return ErrorCode(ErrorCode::ok);
}

// Polls a Global 1 register until its busy bit clears, a read fails or the time runs out. The
// register is read before the clock is checked, so a finished operation counts as success even
// after a late wake-up. Callers hold the bus lock throughout, which keeps others from starting an
// operation meanwhile.
ErrorCode Marvell88E6193X::waitWhileBusy(uint8_t registerAddress, unsigned timeoutCode)
{
    // Monotonic: setting the date must neither end the wait at once nor
    // stretch it for ever.
    const Os::Time deadline = Os::Time::now() + Os::Duration::inMs(kBusyTimeoutMs);
    for (;;) {
        uint16_t value = 0;
        ErrorCode result = readRegister(kGlobal1, registerAddress, &value);
        if (result.hasError() || (value & kBusy) == 0) {
            return result;
        }
        if (Os::Time::now() > deadline) {
            return ErrorCode(timeoutCode);
        }
    }
}

// Reads once and does not wait. Its busy code tells the caller that nothing was written, whereas
// kTableStuck from the wait afterwards means that the operation was started and did not finish in
// time.
ErrorCode Marvell88E6193X::checkIdle(uint8_t registerAddress, unsigned busyCode)
{
    uint16_t value = 0;
    ErrorCode result = readRegister(kGlobal1, registerAddress, &value);
    if (result.hasError()) {
        return result;
    }
    // Another operation is running (or the chip hangs): give up at once
    // rather than overwrite its registers.
    return (value & kBusy) != 0 ? ErrorCode(busyCode) : result;
}

// Fetches one 32-bit counter in two halves. Port 0 with counter 3 gives the operation word 0xC023:
// 0xC000, port field 1 shifted to 0x20, and 3.
ErrorCode Marvell88E6193X::readCounter(StatsPtr counter, uint8_t port, uint32_t* value)
{
    if (port >= kPortCount || value == nullptr) {
        return ErrorCode(kOutOfRange);
    }
    // Kept until both halves are read; another counter request in between would replace the result
    // registers and mix two counters.
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    // The operation's port field counts from 1.
    const uint16_t operation = static_cast<uint16_t>(
        kStatsReadCounter | ((port + 1u) << 5 & kStatsPortMask) | (counter & kStatsCounterMask));
    ErrorCode result = writeRegister(kGlobal1, kStatsOperation, operation);
    if (!result.hasError()) {
        result = waitWhileBusy(kStatsOperation, kStatisticsBusy);
    }
    uint16_t low = 0;
    uint16_t high = 0;
    if (!result.hasError()) {
        result = readRegister(kGlobal1, kStatsCounterLow, &low);
    }
    if (!result.hasError()) {
        result = readRegister(kGlobal1, kStatsCounterHigh, &high);
    }
    if (!result.hasError()) {
        *value = static_cast<uint32_t>(high) << 16 | low;
    }
    return result;
}

ErrorCode Marvell88E6193X::atuLoadEntry(const AtuEntry* entry)
{
    if (entry == nullptr) {
        return ErrorCode(kOutOfRange);
    }
    // Ports sit from bit 4 upwards with the entry state below: a vector of 0x005, ports 0 and 2,
    // gives 0x0057. Any state but loadStatic gives 0, an entry without ports or state, which makes
    // the same operation a purge.
    const uint16_t data =
        entry->state == loadStatic
            ? static_cast<uint16_t>(((entry->portVector << 4) & kAtuPortVectorMask) |
                                    kAtuStaticMulticast)
            : 0;
    // The operation comes last because writing it starts the chip on whatever the other registers
    // hold. The address is split from the top: 0x01005E000016 becomes 0x0100, 0x5E00 and 0x0016.
    const uint16_t writes[][2] = {
        {kAtuFid, static_cast<uint16_t>(entry->fid & kTwelveBits)},
        {kAtuData, data},
        {kAtuMacHigh, static_cast<uint16_t>(entry->mac >> 32 & 0xFFFF)},
        {kAtuMacMiddle, static_cast<uint16_t>(entry->mac >> 16 & 0xFFFF)},
        {kAtuMacLow, static_cast<uint16_t>(entry->mac & 0xFFFF)},
        {kAtuOperation, kLoadPurge},
    };
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    ErrorCode result = checkIdle(kAtuOperation, kAtuBusy);
    // The test at the top of the loop also catches the result of checkIdle, so a busy table is
    // left before the first write.
    for (const auto& write : writes) {
        if (result.hasError()) {
            return result;
        }
        result = writeRegister(kGlobal1, static_cast<uint8_t>(write[0]), write[1]);
    }
    return result.hasError() ? result : waitWhileBusy(kAtuOperation, kTableStuck);
}

// Loads one VLAN with its member ports, in the same steps as atuLoadEntry but on the VLAN
// registers.
ErrorCode Marvell88E6193X::vtuLoadEntry(const VtuEntry* entry)
{
    if (entry == nullptr) {
        return ErrorCode(kOutOfRange);
    }
    // Two bits per port, eight ports to a register: tag 3 on port 1 and tag 1 on port 2 give
    // 0x000C | 0x0010 = 0x001C. From port 8 the count starts again at bit 0 of the second
    // register, so port 9 uses bits 2 and 3.
    uint16_t low = 0;
    for (unsigned port = 0; port < 8; ++port) {
        low = static_cast<uint16_t>(low | (entry->memberTag[port] & 3u) << (2 * port));
    }
    uint16_t high = 0;
    for (unsigned port = 8; port < kPortCount; ++port) {
        high = static_cast<uint16_t>(high | (entry->memberTag[port] & 3u) << (2 * (port - 8)));
    }
    // VLAN 100 is written as 0x1064. The valid bit is set on every call, so this method adds or
    // replaces an entry and has no way to remove one.
    const uint16_t writes[][2] = {
        {kVtuFid, static_cast<uint16_t>(entry->fid & kTwelveBits)},
        {kVtuVid, static_cast<uint16_t>((entry->vid & kTwelveBits) | kVtuValid)},
        {kVtuTagsPorts0To7, low},
        {kVtuTagsPorts8To10, high},
        {kVtuOperation, kLoadPurge},
    };
    Os::LockGuard<SmiInterface> guard(switchInterface_);
    ErrorCode result = checkIdle(kVtuOperation, kVtuBusy);
    for (const auto& write : writes) {
        if (result.hasError()) {
            return result;
        }
        result = writeRegister(kGlobal1, static_cast<uint8_t>(write[0]), write[1]);
    }
    // The lock is still held during this wait, so other users of the bus stay out until the table
    // is done or the timeout passes.
    return result.hasError() ? result : waitWhileBusy(kVtuOperation, kTableStuck);
}
