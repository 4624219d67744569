#pragma once

#include "runtime/RecursiveMutex.h"
#include "runtime/hw/SpiBus.h"
#include "sim/Faults.h"
#include "sim/SpiChip.h"
#include "sim/TransactionLog.h"

#include <memory>
#include <string>

namespace sim {

// One simulated spidev node ("/dev/spidev3.0") with an optional chip model.
// The nodes of one controller share one lock, as on the device platform.
//
// Log line per message: "spidev3.0 mode 3 W 80 12 | R 00 00", a segment being
// "W <tx>", "R <rx>", "X <tx> / <rx>" (both) or "- <length>" (no buffers).
// Faults at the node path: "missing" closes the node (code 2 as for a node that
// could not be opened), "error" and "timeout" fail the transfer (code 1).
class SimSpiBus : public SpiBus
{
public:
    SimSpiBus(const std::string& nodePath, std::shared_ptr<RecursiveMutex> controllerLock,
              Faults& faults, TransactionLog& log);

    void setChip(std::shared_ptr<SpiChip> chip);
    std::shared_ptr<SpiChip> getChip() const { return chip_; }
    const std::string& getName() const { return name_; }
    const std::string& getNodePath() const { return nodePath_; }
    bool isOpen() const;

    void lock() override;
    void unlock() override;
    ErrorCode executeTransactions(const Transaction* transactions, unsigned count,
                                  const CommonSettings* settings) override;

private:
    std::string nodePath_;
    std::string name_;
    std::shared_ptr<RecursiveMutex> mutex_;
    Faults& faults_;
    TransactionLog& log_;
    std::shared_ptr<SpiChip> chip_;
};

}  // namespace sim
