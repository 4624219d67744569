/*
 * Carries 16-bit register accesses to the device models on the bus. read() and write() follow one
 * path: check that the node is open, reduce both numbers to five bits, lock, take faults, then log
 * and reach the chip. The chip is called with mutex_ held, so accesses through this bus do not
 * overlap.
 */
#include "sim/SimSmiBus.h"

#include "runtime/OsLockGuard.h"

namespace sim {

namespace {
constexpr unsigned kSmiFailed = 1;
constexpr uint8_t kSmiFiveBits = 0x1F;
}  // namespace

SimSmiBus::SimSmiBus(const std::string& nodePath, Faults& faults, TransactionLog& log)
    : nodePath_(nodePath),
      name_(nodePath.substr(nodePath.find_last_of('/') + 1)),
      faults_(faults),
      log_(log)
{}

void SimSmiBus::attach(uint8_t device, std::shared_ptr<SmiChip> chip)
{
    Os::LockGuard<Os::Mutex> guard(&mutex_);
    chips_[device & kSmiFiveBits] = std::move(chip);
}

std::shared_ptr<SmiChip> SimSmiBus::chipAt(uint8_t device) const
{
    // Does not lock; read() and write() hold mutex_ around the call.
    auto it = chips_.find(device & kSmiFiveBits);
    return it == chips_.end() ? nullptr : it->second;
}

bool SimSmiBus::isOpen() const
{
    return faults_.peek(nodePath_) != FaultKind::missing;
}

void SimSmiBus::lock()
{
    mutex_.lock();
}

void SimSmiBus::unlock()
{
    mutex_.unlock();
}

bool SimSmiBus::failed(uint8_t device)
{
    // Any kind of fault counts. The || stops at a bus fault, so the device's own fault is then not
    // taken and stays for a later access.
    return faults_.take(nodePath_) != FaultKind::none ||
           faults_.take(name_ + ":" + TransactionLog::hex(device, 2)) != FaultKind::none;
}

ErrorCode SimSmiBus::read(uint8_t device, uint8_t registerAddress, uint16_t* value)
{
    // A closed bus fails before anything is logged or a fault is taken.
    if (!isOpen()) {
        return ErrorCode(kSmiFailed);
    }
    // Numbers are wrapped, not rejected: device 0x3C becomes 0x1C. Doing it first makes the log
    // line, the fault key and the chip lookup use the same number.
    device &= kSmiFiveBits;
    registerAddress &= kSmiFiveBits;
    Os::LockGuard<Os::Mutex> guard(&mutex_);
    const std::string line = name_ + " " + TransactionLog::hex(device, 2) + " " +
                             TransactionLog::hex(registerAddress, 2);
    // On failure *value is left as the caller had it.
    if (failed(device)) {
        log_.append(line + " R ERROR");
        return ErrorCode(kSmiFailed);
    }
    std::shared_ptr<SmiChip> chip = chipAt(device);
    *value = chip ? chip->read(registerAddress) : 0xFFFF;
    log_.append(line + " R " + TransactionLog::hex(*value, 4));
    return ErrorCode(ErrorCode::ok);
}

ErrorCode SimSmiBus::write(uint8_t device, uint8_t registerAddress, uint16_t value)
{
    if (!isOpen()) {
        return ErrorCode(kSmiFailed);
    }
    device &= kSmiFiveBits;
    registerAddress &= kSmiFiveBits;
    Os::LockGuard<Os::Mutex> guard(&mutex_);
    const std::string line = name_ + " " + TransactionLog::hex(device, 2) + " " +
                             TransactionLog::hex(registerAddress, 2) + " W " +
                             TransactionLog::hex(value, 4);
    if (failed(device)) {
        log_.append(line + " ERROR");
        return ErrorCode(kSmiFailed);
    }
    // Logged first: what a switch model does with the write follows it.
    log_.append(line);
    // A write to an address without a device is logged and succeeds; nothing takes the value.
    if (std::shared_ptr<SmiChip> chip = chipAt(device)) {
        chip->write(registerAddress, value);
    }
    return ErrorCode(ErrorCode::ok);
}

}  // namespace sim
