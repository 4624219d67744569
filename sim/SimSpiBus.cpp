/*
 * Runs an SPI message against an optional chip model. executeTransactions() holds the controller
 * lock throughout, lowers the select line, passes the segments to the chip in order while building
 * one log line, then raises the line again. The lock may be shared with other nodes, so their
 * messages cannot interleave with this one.
 */
#include "sim/SimSpiBus.h"

#include "runtime/LockGuard.h"
#include "runtime/hw/LinuxSpiBus.h"

#include <algorithm>
#include <vector>

namespace sim {

// Without a lock from the caller the node gets one of its own, and then excludes only users of
// this node.
SimSpiBus::SimSpiBus(const std::string& nodePath, std::shared_ptr<RecursiveMutex> controllerLock,
                     Faults& faults, TransactionLog& log)
    : nodePath_(nodePath),
      name_(nodePath.substr(nodePath.find_last_of('/') + 1)),
      mutex_(controllerLock ? std::move(controllerLock) : LinuxSpiBus::newControllerLock()),
      faults_(faults),
      log_(log)
{}

void SimSpiBus::setChip(std::shared_ptr<SpiChip> chip)
{
    LockGuard guard(mutex_.get());
    chip_ = std::move(chip);
}

bool SimSpiBus::isOpen() const
{
    return faults_.peek(nodePath_) != FaultKind::missing;
}

void SimSpiBus::lock()
{
    mutex_->lock();
}

void SimSpiBus::unlock()
{
    mutex_->unlock();
}

ErrorCode SimSpiBus::executeTransactions(const Transaction* transactions, unsigned count,
                                         const CommonSettings* settings)
{
    // An empty message succeeds even on a closed node, and settings is not read.
    if (count == 0) {
        return ErrorCode(ErrorCode::ok);
    }
    LockGuard guard(mutex_.get());
    if (!isOpen()) {
        return ErrorCode(setupFailed);
    }
    // Only the low three mode bits are logged: 0x0B shows as mode 3.
    std::string line = name_ + " mode " + std::to_string(settings->mode & 0x07);
    const FaultKind fault = faults_.take(nodePath_);
    if (fault == FaultKind::error || fault == FaultKind::timeout || fault == FaultKind::nack) {
        log_.append(line + " ERROR");
        return ErrorCode(transferFailed);
    }

    // As on the device: a select line that does not move fails the transfer.
    Gpio* select = settings->chipSelect;
    // The line is active low, so clear() selects. When it fails, the chip model is not called at
    // all.
    if (select != nullptr && select->clear().hasError()) {
        log_.append(line + " ERROR");
        return ErrorCode(transferFailed);
    }
    if (chip_) {
        chip_->select();
    }
    for (unsigned i = 0; i < count; ++i) {
        const Transaction& t = transactions[i];
        // Starting from zeros gives the chip a valid buffer for a segment that only reads.
        std::vector<uint8_t> tx(t.length, 0);
        if (t.txBuffer != nullptr) {
            const auto* source = static_cast<const uint8_t*>(t.txBuffer);
            // A fill transaction repeats its one word over the whole length.
            const unsigned wordSize = (t.flags & kFillFlag) != 0 ? (t.bitsPerWord > 8 ? 2 : 1) : 0;
            // wordSize is 0 for a plain segment and otherwise the bytes in the fill word. With 16
            // bits per word, source 12 34 and length 4, tx becomes 12 34 12 34.
            for (uint32_t n = 0; n < t.length; ++n) {
                tx[n] = wordSize != 0 ? source[n % wordSize] : source[n];
            }
        }
        // With no chip attached these zeros are what the caller reads.
        std::vector<uint8_t> rx(t.length, 0);
        if (chip_) {
            chip_->transfer(tx.data(), rx.data(), t.length, t.bitsPerWord);
        }
        if (t.rxBuffer != nullptr && t.length > 0) {
            std::copy(rx.begin(), rx.end(), static_cast<uint8_t*>(t.rxBuffer));
        }
        line += i == 0 ? " " : " | ";
        // The caller's buffers decide the letter, not tx and rx, which exist for every segment.
        if (t.txBuffer != nullptr && t.rxBuffer != nullptr) {
            line += "X" + TransactionLog::hexBytes(tx.data(), t.length) + " /" +
                    TransactionLog::hexBytes(rx.data(), t.length);
        } else if (t.txBuffer != nullptr) {
            line += "W" + TransactionLog::hexBytes(tx.data(), t.length);
        } else if (t.rxBuffer != nullptr) {
            line += "R" + TransactionLog::hexBytes(rx.data(), t.length);
        } else {
            line += "- " + std::to_string(t.length);
        }
    }
    log_.append(line);
    if (chip_) {
        chip_->deselect();
    }
    // The segments have run and the receive buffers are filled by now, but a select line that
    // fails to rise still makes the result transferFailed.
    const bool released = select == nullptr || !select->set().hasError();
    return released ? ErrorCode(ErrorCode::ok) : ErrorCode(transferFailed);
}

}  // namespace sim
