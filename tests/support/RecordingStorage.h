/*
 * Keeps a storage's content in a vector and logs what is asked of it. read and write go through
 * the same steps: log the access, check the range, apply the failure the test asked for, and only
 * then copy. put and at bypass all of this, so a test can prepare and inspect the content without
 * disturbing the log.
 */
#pragma once

// A storage in memory that records every access and fails on demand: the
// one double of RandomAccessStorageInterface for the tests.
#include "runtime/hw/RandomAccessStorageInterface.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

class RecordingStorage : public RandomAccessStorageInterface
{
public:
    struct Access
    {
        bool write;
        uint32_t offset;
        uint32_t length;
    };
    // The medium's own code below the storage's 2, as a failing EEPROM's bus gives.
    static constexpr unsigned int kMediumCode = 1;

    explicit RecordingStorage(uint32_t size, uint8_t fill = 0xFF) : bytes(size, fill) {}

    uint32_t getSize() override { return static_cast<uint32_t>(bytes.size()); }
    ErrorCode read(uint32_t offset, uint8_t* data, uint32_t length) override
    {
        // Logged before any check, so refused and failed accesses count as well.
        accesses.push_back({false, offset, length});
        if (!isValidRange(offset, length)) {
            ++outOfRange;
            return ErrorCode(RandomAccessStorageInterface::outOfRange);
        }
        // An empty hook fails nothing, and the hook is asked only about ranges that passed the
        // check.
        if (failRead && failRead(offset, length)) {
            return ErrorCode(kMediumCode).addError(RandomAccessStorageInterface::mediumFailed);
        }
        std::memcpy(data, bytes.data() + offset, length);
        return ErrorCode::ok;
    }
    ErrorCode write(uint32_t offset, const uint8_t* data, uint32_t length) override
    {
        accesses.push_back({true, offset, length});
        if (!isValidRange(offset, length)) {
            ++outOfRange;
            return ErrorCode(RandomAccessStorageInterface::outOfRange);
        }
        // A failed write leaves the content as it was; nothing is partly written.
        if (failWrite) {
            return ErrorCode(kMediumCode).addError(RandomAccessStorageInterface::mediumFailed);
        }
        std::memcpy(bytes.data() + offset, data, length);
        return ErrorCode::ok;
    }
    ErrorCode fill(uint32_t offset, uint8_t value, uint32_t length) override
    {
        std::vector<uint8_t> block(length, value);
        // Going through write makes a fill one logged write, subject to the same range check and
        // failWrite.
        return write(offset, block.data(), length);
    }

    // Puts bytes at an offset (no access is recorded).
    void put(uint32_t offset, const std::vector<uint8_t>& data)
    {
        // No range check here: offset plus size must stay within `bytes`, which this does not
        // grow.
        std::memcpy(bytes.data() + offset, data.data(), data.size());
    }
    void put(uint32_t offset, const std::string& text)
    {
        std::memcpy(bytes.data() + offset, text.data(), text.size());
    }
    std::vector<uint8_t> at(uint32_t offset, uint32_t length) const
    {
        return std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + length);
    }
    // Reads that touched [offset, offset + length).
    int readsOf(uint32_t offset, uint32_t length) const
    {
        int count = 0;
        for (const Access& access : accesses) {
            // Both ranges are half-open, so neighbours do not count. A read of 4 at offset 8 ends
            // at 12: it touches [10, 14) but not [12, 16).
            if (!access.write && access.offset < offset + length &&
                offset < access.offset + access.length) {
                ++count;
            }
        }
        return count;
    }
    int writes() const
    {
        int count = 0;
        for (const Access& access : accesses) {
            count += access.write ? 1 : 0;
        }
        return count;
    }

    // Sized by the constructor; getSize reports this vector's size.
    std::vector<uint8_t> bytes;
    std::vector<Access> accesses;
    // Accesses that asked for bytes outside the storage.
    int outOfRange = 0;
    std::function<bool(uint32_t offset, uint32_t length)> failRead;
    bool failWrite = false;
};
