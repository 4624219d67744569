#pragma once

#include "network/EthernetLinkStatus.h"
#include "runtime/hw/SmiInterface.h"

#include <cstdint>

// One Ethernet PHY through the IEEE 802.3 clause-22 management registers at a
// fixed address of an SMI interface; the base of every PHY and PHY-like port
// object of the switch drivers, which override what their hardware does
// differently.
//
// Every failed register access returns the interface's word with code 2
// pushed on it, and ends the operation. Read-modify-writes read and write the
// whole register, as two transactions: the PHY has no lock of its own, and
// its only concurrent user, the link polling thread, only reads.
class BasicEthernetPhy
{
public:
    enum TestMode : unsigned {
        normalOperation = 0,
        testMode1 = 1,  // the 1000BASE-T test modes
        testMode2 = 2,
        testMode3 = 3,
        testMode4 = 4,
    };

    static constexpr unsigned kAccessFailed = 2;
    // A forced speed above the PHY's maximum; nothing written.
    static constexpr unsigned kSpeedNotSupported = 1;
    // What a PHY-like object answers for an operation its hardware lacks.
    static constexpr unsigned kNotSupported = 1;
    // A resolved speed field holding its reserved value.
    static constexpr unsigned kReservedSpeed = 3;

    // Nothing is read or written here.
    BasicEthernetPhy(SmiInterface* smi, uint8_t phyAddress, uint16_t maxSpeed,
                     bool resetOnModeChange);
    virtual ~BasicEthernetPhy();
    BasicEthernetPhy(const BasicEthernetPhy&) = delete;
    BasicEthernetPhy& operator=(const BasicEthernetPhy&) = delete;

    // Link from the status register; speed and duplex stay as they are. A
    // failure marks the link down.
    [[nodiscard]] virtual ErrorCode updateLinkStatus();
    // The last status; no bus access.
    virtual EthernetLinkStatus getLinkStatus();
    // Software reset; does not wait for it to finish.
    [[nodiscard]] virtual ErrorCode reset();
    [[nodiscard]] virtual ErrorCode setPowerDown(bool on);
    // The output is written only on success.
    [[nodiscard]] virtual ErrorCode getPowerDown(bool* on);
    // With autonegotiation only its enable bit changes; otherwise speed and
    // duplex are forced (code 1 for a speed above the maximum).
    [[nodiscard]] virtual ErrorCode setPhyMode(bool autonegotiation, bool fullDuplex,
                                               uint16_t speed);
    // Mode 0 (and any unknown mode) ends the test modes with a software reset.
    [[nodiscard]] virtual ErrorCode setTestMode(TestMode mode);
    [[nodiscard]] virtual ErrorCode getTestMode(uint8_t* mode);
    // (register 2 << 16) | register 3; written only when both reads succeed.
    [[nodiscard]] virtual ErrorCode getIdentifier(uint32_t* id);

    // 10 below 100, 100 below 1000, 1000 from there on.
    static uint16_t getValidSpeedValue(uint16_t speed);

    uint8_t getPhyAddress() const { return phyAddress_; }
    uint16_t getMaxSpeed() const { return maxSpeed_; }

protected:
    static constexpr uint8_t kControl = 0;
    static constexpr uint8_t kStatus = 1;
    static constexpr uint8_t kIdentifierHigh = 2;
    static constexpr uint8_t kIdentifierLow = 3;
    static constexpr uint8_t kGigabitControl = 9;
    static constexpr uint16_t kSoftwareReset = 0x8000;
    static constexpr uint16_t kPowerDown = 0x0800;

    // One register of this PHY; failures with code 2 pushed.
    [[nodiscard]] ErrorCode readRegister(uint8_t registerAddress, uint16_t* value);
    [[nodiscard]] ErrorCode writeRegister(uint8_t registerAddress, uint16_t value);
    // Reads, replaces the bits of mask by those of bits, writes back.
    [[nodiscard]] ErrorCode modifyRegister(uint8_t registerAddress, uint16_t mask, uint16_t bits);
    [[nodiscard]] static ErrorCode notSupported() { return ErrorCode(kNotSupported); }
    // Sets the reset bit of the control register.
    [[nodiscard]] ErrorCode softwareReset();
    // The link as a chip's status register resolves it, with the 2-bit speed
    // code 0 = 10, 1 = 100, 2 = 1000 Mbit/s. The reserved code 3 keeps the
    // speed as it was and answers 3; link and duplex are taken all the same.
    [[nodiscard]] ErrorCode takeResolvedStatus(bool linkUp, bool fullDuplex, unsigned speedCode);

    SmiInterface* smi_;
    uint8_t phyAddress_;
    uint16_t maxSpeed_;
    bool resetOnModeChange_;
    EthernetLinkStatus status_;
};
