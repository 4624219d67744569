#pragma once

#include "runtime/OsMutex.h"
#include "runtime/hw/SmiInterface.h"
#include "sim/Faults.h"
#include "sim/SmiChip.h"
#include "sim/TransactionLog.h"

#include <map>
#include <memory>
#include <string>

namespace sim {

// The simulated SMI bus: devices by 5-bit address. An address without a
// device reads 0xFFFF, as an MDIO bus with nobody driving the data line.
//
// Log lines: "smi 1C 19 R 1234", "smi 1C 19 W 1234" (" ERROR" when failed).
// Faults: "smi:1C" for one device, the node path for the bus ("missing"
// closes it); any fault fails the access with code 1.
class SimSmiBus : public SmiInterface
{
public:
    SimSmiBus(const std::string& nodePath, Faults& faults, TransactionLog& log);

    void attach(uint8_t device, std::shared_ptr<SmiChip> chip);
    std::shared_ptr<SmiChip> chipAt(uint8_t device) const;
    const std::string& getNodePath() const { return nodePath_; }
    bool isOpen() const;

    ErrorCode read(uint8_t device, uint8_t registerAddress, uint16_t* value) override;
    ErrorCode write(uint8_t device, uint8_t registerAddress, uint16_t value) override;
    void lock() override;
    void unlock() override;

private:
    bool failed(uint8_t device);

    std::string nodePath_;
    std::string name_;
    Faults& faults_;
    TransactionLog& log_;
    Os::Mutex mutex_;
    std::map<uint8_t, std::shared_ptr<SmiChip>> chips_;
};

}  // namespace sim
