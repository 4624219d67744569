/*
 * Splits reads, writes and fills into transfers that stay inside one EEPROM page and sends them
 * over a shared I2C bus. A table row per chip type supplies the size, the page size, the register
 * address width and the offset bits that move into the chip address. write() and fill() both go
 * through writePages(), which keeps the bus from a page's transfer until the chip answers again.
 * read() takes the bus for each chunk separately.
 */
#include "runtime/hw/Eeprom24xx.h"

#include "runtime/OsLockGuard.h"
#include "runtime/OsSystem.h"
#include "runtime/OsTime.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kMediumFailed = RandomAccessStorageInterface::mediumFailed;

struct TypeRow
{
    unsigned type;
    uint32_t size;
    uint8_t pageSize;
    uint8_t registerAddressSize;
    // Offset bits that select a block: (offset >> shift) & mask lands in the chip address.
    uint8_t blockShift;
    uint8_t blockMask;
};

// The small chips take the top offset bits as address bits 1-2, the 1025 as
// bit 3, the M02 as bits 1-2 again.
constexpr TypeRow kTypes[] = {
    {1, 128, 8, 1, 7, 0x00},          {2, 256, 8, 1, 7, 0x00},
    {4, 512, 16, 1, 7, 0x02},         {8, 1024, 16, 1, 7, 0x06},
    {32, 4096, 32, 2, 0, 0x00},       {128, 16384, 64, 2, 0, 0x00},
    {256, 32768, 64, 2, 0, 0x00},     {512, 65536, 128, 2, 0, 0x00},
    {1025, 131072, 128, 2, 13, 0x08}, {2048, 262144, 128, 2, 15, 0x06},
};
constexpr TypeRow kUnknownType = {0, 0, 0, 2, 0, 0x00};

const TypeRow& rowOf(unsigned type)
{
    for (const TypeRow& row : kTypes) {
        if (row.type == type) {
            return row;
        }
    }
    return kUnknownType;
}

}  // namespace

Eeprom24xx::Geometry Eeprom24xx::geometry(EepromType_t type)
{
    const TypeRow& row = rowOf(type);
    return Geometry{row.size, row.pageSize, row.registerAddressSize, row.blockShift, row.blockMask};
}

// Bit 0 of the 8-bit address form is the read/write bit, so it is dropped: 161 is stored as 160.
Eeprom24xx::Eeprom24xx(I2cBus* bus, uint8_t address, EepromType_t type, uint32_t speed)
    : bus_(bus), address_(static_cast<uint8_t>(address & ~1u)), geometry_(geometry(type))
{
    settings_.flags = 0;
    settings_.timeout = kTimeoutFigure;
    settings_.speed = speed != 0 ? speed : kDefaultSpeed;
    settings_.registerAddressSize = geometry_.registerAddressSize;
}

uint32_t Eeprom24xx::getSize()
{
    return geometry_.size;
}

uint8_t Eeprom24xx::chipAddress(uint32_t offset) const
{
    // Type 8 at base 0xA0, offset 0x300: (0x300 >> 7) & 0x06 = 6, giving 0xA6. Type 1025 at offset
    // 0x10000: (0x10000 >> 13) & 0x08 = 8, giving 0xA8.
    const uint8_t block =
        static_cast<uint8_t>((offset >> geometry_.blockShift) & geometry_.blockMask);
    return static_cast<uint8_t>((address_ & ~(geometry_.blockMask | 1u)) | block);
}

uint32_t Eeprom24xx::chunkAt(uint32_t offset, uint32_t remaining) const
{
    // The rest of the current page, or less if less remains: with 64-byte pages, offset 100 and 50
    // bytes left, min(64 - 36, 50) = 28. Block boundaries are also page boundaries, so one chip
    // address is right for the whole chunk.
    return std::min<uint32_t>(geometry_.pageSize - offset % geometry_.pageSize, remaining);
}

ErrorCode Eeprom24xx::lowLevelRead(uint32_t offset, uint8_t* data, uint32_t length)
{
    if (!isValidRange(offset, length)) {
        return ErrorCode(outOfRange);
    }
    Os::LockGuard<I2cBus> guard(bus_);
    ErrorCode result = bus_->read(chipAddress(offset), offset, data, length, &settings_);
    if (result.hasError()) {
        result.addError(kMediumFailed);
        return result;
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Eeprom24xx::lowLevelWrite(uint32_t offset, const uint8_t* data, uint32_t length)
{
    if (!isValidRange(offset, length)) {
        return ErrorCode(outOfRange);
    }
    ErrorCode result = bus_->write(chipAddress(offset), offset, data, length, &settings_);
    if (result.hasError()) {
        result.addError(kMediumFailed);
        return result;
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Eeprom24xx::read(uint32_t offset, uint8_t* data, uint32_t length)
{
    // Succeeds without touching the bus, whatever the offset or type.
    if (length == 0) {
        return ErrorCode(ErrorCode::ok);
    }
    // The whole range is checked before any transfer; this also keeps an unknown
    // type (page size 0) away from the page arithmetic.
    if (!isValidRange(offset, length)) {
        return ErrorCode(outOfRange);
    }
    while (length > 0) {
        const uint32_t chunk = chunkAt(offset, length);
        ErrorCode result = lowLevelRead(offset, data, chunk);
        if (result.hasError()) {
            return result;
        }
        offset += chunk;
        data += chunk;
        length -= chunk;
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Eeprom24xx::waitForWriteCycle(uint32_t offset)
{
    // The chip ignores its address until the write cycle has ended. Os::Time
    // runs on the monotonic clock: setting the date must neither cut the wait
    // short nor stretch it.
    const Os::Time deadline = Os::Time::now() + Os::Duration::inMs(kWriteCycleMs);
    for (;;) {
        // A write without data serves as the poll. Any error counts as "still busy", so a real bus
        // fault is reported only once the deadline has passed.
        ErrorCode poll = lowLevelWrite(offset, nullptr, 0);
        if (!poll.hasError()) {
            return ErrorCode(ErrorCode::ok);
        }
        if (Os::Time::now() > deadline) {
            break;
        }
        Os::System::yield();
    }
    // One last try, because this thread may have been off the processor past the deadline while
    // the chip became ready.
    ErrorCode last = lowLevelWrite(offset, nullptr, 0);
    if (last.hasError()) {
        return last;
    }
    return ErrorCode(ErrorCode::ok);
}

// source(done, chunk) returns the bytes for the chunk that begins done bytes into the range. If a
// transfer or its wait fails, the pages before it stay written.
template <typename Source>
ErrorCode Eeprom24xx::writePages(uint32_t offset, uint32_t length, uint32_t maxChunk, Source source)
{
    if (length == 0) {
        return ErrorCode(ErrorCode::ok);
    }
    // Refused whole before anything is written: a write that does not fit must
    // not leave its first pages behind.
    if (!isValidRange(offset, length)) {
        return ErrorCode(outOfRange);
    }
    uint32_t done = 0;
    while (done < length) {
        // With fill()'s limit of 16 and 64-byte pages, 40 bytes from offset 56 go out as 8, 16 and
        // 16.
        const uint32_t chunk = std::min(chunkAt(offset + done, length - done), maxChunk);
        // Taken anew for each chunk, so others can use the bus between pages but not during a
        // write cycle.
        Os::LockGuard<I2cBus> guard(bus_);
        ErrorCode result = lowLevelWrite(offset + done, source(done, chunk), chunk);
        if (result.hasError()) {
            return result;
        }
        // Polls before done advances, so the poll goes to the chip address just written, even when
        // the next chunk lies in another block.
        result = waitForWriteCycle(offset + done);
        if (result.hasError()) {
            return result;
        }
        done += chunk;
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Eeprom24xx::write(uint32_t offset, const uint8_t* data, uint32_t length)
{
    // UINT32_MAX leaves the page end as the sole limit on a chunk.
    return writePages(offset, length, UINT32_MAX,
                      [data](uint32_t done, uint32_t) { return data + done; });
}

ErrorCode Eeprom24xx::fill(uint32_t offset, uint8_t value, uint32_t length)
{
    uint8_t pattern[kFillChunk];
    std::memset(pattern, value, sizeof(pattern));
    // Each chunk reuses the same bytes, so the position is ignored; the kFillChunk limit keeps a
    // transfer from reading past the pattern.
    return writePages(offset, length, kFillChunk, [&pattern](uint32_t, uint32_t) {
        return static_cast<const uint8_t*>(pattern);
    });
}
