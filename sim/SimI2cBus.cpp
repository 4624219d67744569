/*
 * Turns register reads and writes into messages and plays them to the attached chip models. read()
 * and write() build the messages, transfer() runs them and returns an errno, and toCode() maps
 * that to the bus's own codes. The mutex is recursive, so read() and write() can hold it around
 * transfer(), which locks it again, and a caller can hold lock() over several accesses. One
 * transfer() on an open bus with at least one message appends one log line.
 */
#include "sim/SimI2cBus.h"

#include "runtime/LockGuard.h"

#include <cerrno>
#include <vector>

namespace sim {

// The name used in log lines and fault keys is the part after the last slash: "/dev/i2c-2" gives
// "i2c-2". Without a slash, npos + 1 wraps to 0 and the whole path is the name.
SimI2cBus::SimI2cBus(const std::string& nodePath, Faults& faults, TransactionLog& log)
    : nodePath_(nodePath),
      name_(nodePath.substr(nodePath.find_last_of('/') + 1)),
      faults_(faults),
      log_(log)
{}

void SimI2cBus::attach(uint8_t address7, std::shared_ptr<I2cChip> chip)
{
    LockGuard guard(&mutex_);
    // A chip already at this address is replaced. The mask drops the top bit, so 0xD0 lands on
    // 0x50.
    chips_[address7 & 0x7F] = std::move(chip);
}

void SimI2cBus::detach(uint8_t address7)
{
    LockGuard guard(&mutex_);
    chips_.erase(address7 & 0x7F);
}

std::shared_ptr<I2cChip> SimI2cBus::chipAt(uint8_t address7) const
{
    // Takes no lock; transfer() calls it with mutex_ held.
    auto it = chips_.find(address7 & 0x7F);
    return it == chips_.end() ? nullptr : it->second;
}

bool SimI2cBus::isOpen() const
{
    return faults_.peek(nodePath_) != FaultKind::missing;
}

void SimI2cBus::lock()
{
    mutex_.lock();
}

void SimI2cBus::unlock()
{
    mutex_.unlock();
}

ErrorCode SimI2cBus::toCode(int err) const
{
    switch (err) {
        case 0:
            return ErrorCode(ErrorCode::ok);
        case EREMOTEIO:
            return ErrorCode(notAcknowledged);
        case ETIMEDOUT:
            return ErrorCode(timedOut);
        // EIO and EBADF both end up here, so a caller of read() or write() cannot tell a closed
        // bus from a bus error.
        default:
            return ErrorCode(failed);
    }
}

int SimI2cBus::transfer(const Message* messages, size_t count)
{
    LockGuard guard(&mutex_);
    if (!isOpen()) {
        return EBADF;
    }
    if (count == 0) {
        return 0;
    }
    std::string line = name_ + " " + TransactionLog::hex(messages[0].address7, 2);
    // Exits after this point go through finish(), so the line is logged once and the chip in use
    // gets its stop() on failure too. chip is null when no chip has been reached yet.
    auto finish = [&](int err, I2cChip* chip) {
        if (chip != nullptr) {
            chip->stop();
        }
        if (err == EREMOTEIO) {
            line += " NACK";
        } else if (err == ETIMEDOUT) {
            line += " TIMEOUT";
        } else if (err != 0) {
            line += " ERROR";
        }
        log_.append(line);
        return err;
    };

    // A bus fault hits before the first message, so the line holds just the bus and address, as in
    // "i2c-2 50 NACK", and no chip is called.
    switch (faults_.take(nodePath_)) {
        case FaultKind::nack:
            return finish(EREMOTEIO, nullptr);
        case FaultKind::timeout:
            return finish(ETIMEDOUT, nullptr);
        case FaultKind::error:
            return finish(EIO, nullptr);
        default:
            break;
    }

    I2cChip* chip = nullptr;
    uint8_t current = messages[0].address7;
    // Write messages joined by NOSTART are one run of bytes on the wire.
    std::vector<uint8_t> pending;
    // Delivers the collected write bytes to the current chip in one call. It must run before chip
    // changes or is started again, or the bytes would reach the wrong chip or come too late.
    auto flush = [&]() {
        const bool acknowledged = pending.empty() || chip->write(pending.data(), pending.size());
        pending.clear();
        return acknowledged;
    };
    for (size_t i = 0; i < count; ++i) {
        const Message& m = messages[i];
        // The first message gets a START even when marked noStart, because no chip is selected
        // yet.
        if (!m.noStart || chip == nullptr) {
            // For a register read, this hands the register address to the chip before the read
            // starts. A refusal ends the line after the W bytes, with no R.
            if (chip != nullptr && !flush()) {
                return finish(EREMOTEIO, chip);
            }
            if (m.address7 != current) {
                line += " " + TransactionLog::hex(m.address7, 2);
                current = m.address7;
            }
            line += m.read ? " R" : " W";
            const FaultKind fault = faults_.take(name_ + ":" + TransactionLog::hex(m.address7, 2));
            // chip still points to the previous message's chip here, so that is the one stopped.
            if (fault == FaultKind::timeout) {
                return finish(ETIMEDOUT, chip);
            }
            if (fault == FaultKind::error) {
                return finish(EIO, chip);
            }
            std::shared_ptr<I2cChip> next = chipAt(m.address7);
            // Moving to another chip stops the old one; the same chip sees a repeated start
            // without a stop between.
            if (chip != nullptr && next.get() != chip) {
                chip->stop();
            }
            // The raw pointer outlives next: chips_ owns the chip, and holding mutex_ keeps other
            // threads from detaching it.
            chip = next.get();
            if (chip == nullptr || fault == FaultKind::nack || fault == FaultKind::missing ||
                !chip->start(m.address7, m.read)) {
                return finish(EREMOTEIO, chip);
            }
        }
        if (m.read) {
            chip->read(m.data, m.length);
        } else {
            pending.insert(pending.end(), m.data, m.data + m.length);
        }
        line += TransactionLog::hexBytes(m.data, m.length);
    }
    // A write at the end of the transfer reaches the chip only now, after its bytes were added to
    // the line.
    if (!flush()) {
        return finish(EREMOTEIO, chip);
    }
    return finish(0, chip);
}

ErrorCode SimI2cBus::read(uint8_t address, uint32_t registerAddress, uint8_t* data, uint32_t length,
                          const Settings* settings)
{
    LockGuard guard(&mutex_);
    uint8_t addressBytes[4];
    const unsigned size = registerAddressBytes(registerAddress, settings, addressBytes);
    // Callers pass the 8-bit form of the address: 0xA0 becomes 0x50.
    const uint8_t chip = address >> 1;
    Message messages[2] = {{chip, false, false, addressBytes, size},
                           {chip, true, false, data, length}};
    // A split read sends two transfers, each with its own stop and log line. The lock taken above
    // keeps other threads from getting in between and moving the chip's register pointer.
    if ((settings->flags & kSplitRead) != 0) {
        const int err = transfer(&messages[0], 1);
        if (err != 0) {
            return toCode(err);
        }
        return toCode(transfer(&messages[1], 1));
    }
    return toCode(transfer(messages, 2));
}

ErrorCode SimI2cBus::write(uint8_t address, uint32_t registerAddress, const uint8_t* data,
                           uint32_t length, const Settings* settings)
{
    LockGuard guard(&mutex_);
    uint8_t addressBytes[4];
    const unsigned size = registerAddressBytes(registerAddress, settings, addressBytes);
    // Register address and data share one buffer, so the chip gets them in a single write() call.
    // With length 0, data is not touched.
    std::vector<uint8_t> bytes(addressBytes, addressBytes + size);
    if (length > 0) {
        bytes.insert(bytes.end(), data, data + length);
    }
    Message message = {static_cast<uint8_t>(address >> 1), false, false, bytes.data(),
                       bytes.size()};
    return toCode(transfer(&message, 1));
}

ErrorCode SimI2cBus::reset()
{
    LockGuard guard(&mutex_);
    if (!isOpen()) {
        return ErrorCode(failed);
    }
    // Attached chips are not told of the reset and keep their state.
    log_.append(name_ + " reset");
    return ErrorCode(ErrorCode::ok);
}

}  // namespace sim
