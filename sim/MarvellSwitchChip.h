#pragma once

#include "sim/Faults.h"
#include "sim/SmiChip.h"
#include "sim/TransactionLog.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// What the Marvell switch models share: a chip strapped for multi-chip
// addressing, whose SMI registers 0 (command) and 1 (data) reach the
// register blocks inside it by clause-22 command words; the register file of
// those blocks; PHYs behind the chip, each with its page register 22; the
// address (ATU), VLAN (VTU) and spanning-tree (STU) tables; and per-port
// statistics counters. A chip model decodes its own operation registers
// (internalRead, internalWrite) into the tables.
//
// A command or operation finishes at once: its busy bit reads clear at the
// next poll. Faults, by target "switch:<addr>:<unit>", unit "smi" (the
// multi-chip command register) or one the chip model names ("vtu", "atu",
// "stats", "phy"):
//   busy   reads of the unit's register show the busy bit (counted per read):
//          the unit is busy when an operation would start
//   stuck  the next operation written never finishes (counted per
//          operation): its busy bit stays set until another one is written
//
// Every internal access the chip performs is logged, "switch 02 1B 0C W 03F7"
// (a register block), "switch 02 phy 03 16 W 0000" (a PHY's page register),
// "switch 02 phy 03 p0 11 R AC00" (a PHY register of page 0); table changes
// as "switch 02 atu load 000 01:00:5E:00:00:FB 7 03F".
class MarvellSwitchChip : public SmiChip
{
public:
    static constexpr uint16_t kBusy = 0x8000;
    static constexpr uint16_t kAbsent = 0xFFFF;  // what a missing block or PHY reads

    struct AtuEntry
    {
        uint8_t state;        // entry state; 0 is no entry
        uint16_t portVector;  // bit n = port n
    };
    // By FID, then by the 48-bit address (first byte in bits 47:40).
    using AtuKey = std::pair<uint16_t, uint64_t>;

    struct VtuEntry
    {
        uint16_t fid = 0;
        uint8_t sid = 0;
        std::vector<uint8_t> memberTags;  // per port: 0 unmodified ... 3 not a member
        bool priorityOverride = false;
        uint8_t priority = 0;
    };

    struct StuEntry
    {
        std::vector<uint8_t> portStates;
    };

    MarvellSwitchChip(uint8_t smiAddress, uint8_t portCount, Faults& faults, TransactionLog& log);

    uint16_t read(uint8_t registerAddress) override;
    void write(uint8_t registerAddress, uint16_t value) override;

    uint8_t getSmiAddress() const { return smiAddress_; }
    uint8_t getPortCount() const { return portCount_; }

    // The outside world's view (control socket, tests): no log line, no
    // fault, no operation run. False for a block, PHY, port or counter the
    // chip does not have.
    bool peekInternal(uint8_t device, uint8_t registerAddress, uint16_t* value);
    bool pokeInternal(uint8_t device, uint8_t registerAddress, uint16_t value);
    bool peekPhy(uint8_t phy, uint8_t page, uint8_t registerAddress, uint16_t* value);
    bool pokePhy(uint8_t phy, uint8_t page, uint8_t registerAddress, uint16_t value);
    bool peekCounter(uint8_t port, uint8_t counter, uint32_t* value);
    bool pokeCounter(uint8_t port, uint8_t counter, uint32_t value);

    std::map<AtuKey, AtuEntry> atu();
    std::map<uint16_t, VtuEntry> vtu();
    std::map<uint8_t, StuEntry> stu();
    // One line of entries separated by spaces, in table order:
    // ATU "<fid>/<mac>/<state>/<port vector>" ("000/01:00:5E:00:00:FB/7/03F"),
    // VTU "<vid>/<fid>/<sid>/<member tag of port 0, 1, ...>[/P<priority>]"
    // ("064/000/00/0030000"); numbers in hex.
    std::string listAtu();
    std::string listVtu();

    static std::string macText(uint64_t mac);

protected:
    static constexpr uint8_t kPageRegister = 22;

    virtual bool hasDevice(uint8_t device) const = 0;
    virtual bool hasPhy(uint8_t phy) const = 0;
    // What a register access does beyond the register file; called with the
    // chip's lock held. The defaults read and store the register.
    virtual uint16_t internalRead(uint8_t device, uint8_t registerAddress);
    virtual void internalWrite(uint8_t device, uint8_t registerAddress, uint16_t value);
    // SMI registers other than the multi-chip pair.
    virtual uint16_t directRead(uint8_t registerAddress);
    virtual void directWrite(uint8_t registerAddress, uint16_t value);
    // A register the chip clears by itself once written (reset bits).
    virtual uint16_t selfClearing(uint8_t device, uint8_t registerAddress) const;
    // A PHY register's content before anything is written to it.
    virtual uint16_t phyDefault(uint8_t phy, uint8_t page, uint8_t registerAddress) const;

    // The register file, without side effects.
    uint16_t& registerAt(uint8_t device, uint8_t registerAddress);
    // Global 1, the same block in both chips.
    static constexpr uint8_t kGlobal1Block = 0x1B;
    uint16_t& global1(uint8_t registerAddress)
    {
        return registerAt(kGlobal1Block, registerAddress);
    }
    // The address of global 1's ATU registers 13 to 15, first word highest.
    uint64_t atuMac();
    // The ATU's load or purge: the entry of FID register 1 and the address,
    // with the state and port vector of register 12 (the vector cut to
    // portVectorMask); state 0 purges. Logged as a table change.
    void loadOrPurgeAddress(uint16_t portVectorMask);

    // The fault of one unit for this access (see the class comment).
    bool readsBusy(const char* unit);
    bool operationHangs(const char* unit);
    // A read of an operation register: its word, with the busy bit while
    // the unit is faulted busy.
    uint16_t readOperationRegister(const char* unit, uint8_t device, uint8_t registerAddress);
    // An operation word written: stores it and runs it (with its busy bit
    // cleared), or leaves it busy while the unit is stuck. Returns whether
    // the operation is to be run.
    bool startOperation(const char* unit, uint8_t device, uint8_t registerAddress, uint16_t value);

    // A clause-22 command word of a command/data pair: a read fills data.
    // The caller stores the command register afterwards.
    template <typename Read, typename Write>
    static void runClause22(uint16_t command, uint16_t* data, Read read, Write write)
    {
        const uint8_t device = (command >> 5) & 0x1F;
        const uint8_t registerAddress = command & 0x1F;
        const unsigned operation = (command >> 10) & 0x3;
        if ((command & kClause22) == 0) {
            return;  // clause 45 is not for this pair
        }
        if (operation == kOperationRead) {
            *data = read(device, registerAddress);
        } else if (operation == kOperationWrite) {
            write(device, registerAddress, *data);
        }
    }

    // A PHY access performed by the chip (logged, paged).
    uint16_t phyRead(uint8_t phy, uint8_t registerAddress);
    void phyWrite(uint8_t phy, uint8_t registerAddress, uint16_t value);

    void logLine(const std::string& text);
    std::string hex2(unsigned value) const { return TransactionLog::hex(value, 2); }

    // Tables and counters, for the chip models' operations.
    std::map<AtuKey, AtuEntry> atu_;
    std::map<uint16_t, VtuEntry> vtu_;
    std::map<uint8_t, StuEntry> stu_;
    std::vector<std::array<uint32_t, 32>> counters_;
    std::array<uint32_t, 32> captured_{};

    // Guards everything: the bus's and the control socket's threads.
    std::recursive_mutex mutex_;

private:
    static constexpr uint16_t kClause22 = 0x1000;
    static constexpr unsigned kOperationWrite = 1;
    static constexpr unsigned kOperationRead = 2;

    struct Phy
    {
        uint8_t page = 0;
        std::map<uint8_t, std::array<uint16_t, 32>> pages;
    };
    uint16_t& phyRegister(uint8_t phy, uint8_t page, uint8_t registerAddress);
    uint16_t loggedInternalRead(uint8_t device, uint8_t registerAddress);
    void loggedInternalWrite(uint8_t device, uint8_t registerAddress, uint16_t value);
    std::string faultTarget(const char* unit) const;

    uint8_t smiAddress_;
    uint8_t portCount_;
    Faults& faults_;
    TransactionLog& log_;
    std::string name_;  // "switch 02"
    uint16_t command_ = 0;
    uint16_t data_ = 0;
    std::array<uint16_t, 32> direct_{};
    std::array<std::array<uint16_t, 32>, 32> registers_{};
    std::map<uint8_t, Phy> phys_;
};

}  // namespace sim
