#pragma once

#include "sim/MarvellSwitchChip.h"

#include <map>
#include <utility>

namespace sim {

// The 88E6193X eleven-port switch of the fabric at SMI addresses 0x04 and
// 0x08: register blocks 0 to 10 (the ports), 27 (global 1) and 28 (global 2)
// behind the multi-chip pair 0/1. Global 1 runs the VTU (register 5, two
// member-tag bits per port in 7 and 8), the ATU (register 11, an 11-port
// vector in bits 14:4 of 12) and the statistics unit (register 29); each
// port runs its extended operation (16/17) and its queue control (28).
// Registers 0x18 (command) and 0x19 (data) at the chip's own address reach
// the copper PHYs 1 to 8 by clause 22, and by clause 45 (device type 4) the
// SerDes lanes of ports 0, 9 and 10, whose registers are logged as
// "switch 04 c45 09 F002 W 8000".
//
// Fault units: "smi", "vtu", "atu", "stats", "ext" (extended operation).
class Marvell88E6193XChip : public MarvellSwitchChip
{
public:
    static constexpr uint8_t kFirstSmiAddress = 0x04;
    static constexpr uint8_t kSecondSmiAddress = 0x08;
    static constexpr uint8_t kPortCount = 11;
    static constexpr uint8_t kGlobal1 = kGlobal1Block;
    static constexpr uint8_t kGlobal2 = 28;
    static constexpr uint8_t kPhyCommand = 0x18;
    static constexpr uint8_t kPhyData = 0x19;

    Marvell88E6193XChip(uint8_t smiAddress, Faults& faults, TransactionLog& log);

    // A SerDes lane register, for tests and the control socket: no log line.
    bool peekSerdes(uint8_t port, uint16_t registerAddress, uint16_t* value);
    bool pokeSerdes(uint8_t port, uint16_t registerAddress, uint16_t value);

protected:
    bool hasDevice(uint8_t device) const override;
    bool hasPhy(uint8_t phy) const override;
    uint16_t internalRead(uint8_t device, uint8_t registerAddress) override;
    void internalWrite(uint8_t device, uint8_t registerAddress, uint16_t value) override;
    uint16_t directRead(uint8_t registerAddress) override;
    void directWrite(uint8_t registerAddress, uint16_t value) override;
    uint16_t phyDefault(uint8_t phy, uint8_t page, uint8_t registerAddress) const override;

private:
    static bool isSerdesPort(unsigned port) { return port == 0 || port == 9 || port == 10; }
    void runPhyCommand(uint16_t command);
    void loadOrPurgeVlan();
    void runStatsOperation(uint16_t word);
    void runExtendedOperation(uint8_t port, uint16_t word);
    void runQueueControl(uint8_t port, uint16_t word);

    uint16_t phyCommand_ = 0;
    uint16_t phyData_ = 0;
    uint16_t serdesAddress_ = 0;
    std::map<std::pair<uint8_t, uint16_t>, uint16_t> serdes_;
    // Per port: the extended entries by index, the queue control bytes by
    // pointer.
    std::map<std::pair<uint8_t, uint8_t>, uint16_t> extended_;
    std::map<std::pair<uint8_t, uint8_t>, uint8_t> queueControl_;
};

}  // namespace sim
