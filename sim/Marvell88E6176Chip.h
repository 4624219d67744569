#pragma once

#include "sim/MarvellSwitchChip.h"

namespace sim {

// The 88E6176 seven-port switch as the controller's fabric sees it at SMI
// address 0x02: register blocks 0x10 to 0x16 (ports 0 to 6), 0x1B (global 1)
// and 0x1C (global 2) behind the multi-chip pair. Global 1 runs the VTU and
// STU (register 5), the ATU (register 11) and the statistics unit (register
// 29); global 2 registers 24 and 25 reach PHYs 0 to 4 (copper) and 15 (the
// SerDes), each with its page register 22: page 0 the copper registers,
// page 1 the SerDes, page 6 the temperature sensor (registers 26 and 27,
// 40 °C until set). The software reset bits (global 1 register 4, a PHY's
// control register) clear themselves.
//
// Fault units: "smi", "vtu" (VTU and STU), "atu", "stats", "phy".
class Marvell88E6176Chip : public MarvellSwitchChip
{
public:
    static constexpr uint8_t kSmiAddress = 0x02;
    // The four-slot frame's second 88E6176.
    static constexpr uint8_t kSecondSmiAddress = 0x04;
    static constexpr uint8_t kPortCount = 7;
    static constexpr uint8_t kPortBase = 0x10;
    static constexpr uint8_t kGlobal1 = kGlobal1Block;
    static constexpr uint8_t kGlobal2 = 0x1C;
    static constexpr uint8_t kSerDesPhy = 15;

    Marvell88E6176Chip(uint8_t smiAddress, Faults& faults, TransactionLog& log);

protected:
    bool hasDevice(uint8_t device) const override;
    bool hasPhy(uint8_t phy) const override;
    uint16_t internalRead(uint8_t device, uint8_t registerAddress) override;
    void internalWrite(uint8_t device, uint8_t registerAddress, uint16_t value) override;
    uint16_t selfClearing(uint8_t device, uint8_t registerAddress) const override;
    uint16_t phyDefault(uint8_t phy, uint8_t page, uint8_t registerAddress) const override;

private:
    void runVtuOperation(unsigned operation);
    void loadOrPurgeVlan();
    void getNextVlan();
    void loadOrPurgeSpanningTree();
    void getNextSpanningTree();
    void runAtuOperation(unsigned operation);
    void getNextAddress();
    void flushAddresses(bool oneFid, bool nonStaticOnly);
    void runStatsOperation(uint16_t word);
    // The VTU/STU data registers 7 and 8: one nibble per port, the field at
    // its offset (0 member tag, 2 port state).
    std::vector<uint8_t> unpackPorts(unsigned offset);
    void packPorts(const std::vector<uint8_t>& fields, unsigned offset);
    void setAtuMac(uint64_t mac);
};

}  // namespace sim
