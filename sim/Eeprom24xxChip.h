#pragma once

#include "runtime/hw/Eeprom24xx.h"
#include "sim/I2cChip.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// A 24xx EEPROM as the chip behaves: the address bytes set the pointer, data
// bytes fill the page buffer (wrapping inside the page), and at the STOP the
// page is programmed. For the next `busyPolls` addressings the chip then does
// not acknowledge, as during its write cycle, so the driver's polling is
// exercised. The contents live in a file and survive a restart of the chassis.
class Eeprom24xxChip : public I2cChip
{
public:
    static constexpr int kDefaultBusyPolls = 2;

    // An absent or short file reads as erased (0xFF) and is created.
    Eeprom24xxChip(Eeprom24xx::EepromType_t type, const std::string& path,
                   int busyPolls = kDefaultBusyPolls);

    // The 7-bit addresses the chip answers at for a base address (8-bit form).
    std::vector<uint8_t> addresses(uint8_t baseAddress8) const;

    bool start(uint8_t address7, bool read) override;
    bool write(const uint8_t* data, size_t length) override;
    void read(uint8_t* data, size_t length) override;
    void stop() override;
    // Registers are byte offsets of the memory.
    bool poke(uint32_t offset, uint8_t value) override;
    bool peek(uint32_t offset, uint8_t* value) override;

    uint32_t getSize() const { return geometry_.size; }
    // True when the chip's file did not exist or was empty: a new sandbox.
    bool isNew() const { return isNew_; }
    // Programs bytes from an offset at once, as a programmer in the factory
    // does; false when they do not fit.
    bool load(uint32_t offset, const std::vector<uint8_t>& bytes);

private:
    void store(uint32_t offset, uint32_t length);

    std::mutex mutex_;
    Eeprom24xx::Geometry geometry_;
    std::string path_;
    int busyPolls_;
    int busy_ = 0;
    bool isNew_ = false;
    std::vector<uint8_t> memory_;
    uint32_t block_ = 0;    // offset bits taken from the chip address
    uint32_t pointer_ = 0;  // offset bits taken from the address bytes
    // Page programming pending until the STOP.
    std::vector<std::pair<uint32_t, uint8_t>> pending_;
};

}  // namespace sim
