#pragma once

#include "runtime/IpV4Address.h"
#include "runtime/Mutex.h"
#include "runtime/hw/Gpio.h"
#include "update/Semaphore.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

// Hands out each board's reset pin to one holder at a time. A board's pin
// object and its semaphore are made on first demand and live as long as
// the manager; the handle's release only frees the pin for the next holder.
class ResetPinControlManagerBase
{
public:
    // Both null when the board has no reset pin.
    using PinSemaphorePair = std::pair<Gpio*, Semaphore*>;
    using LookUp = std::tuple<bool, Gpio*, Semaphore*>;

    ResetPinControlManagerBase() = default;
    virtual ~ResetPinControlManagerBase();
    ResetPinControlManagerBase(const ResetPinControlManagerBase&) = delete;
    ResetPinControlManagerBase& operator=(const ResetPinControlManagerBase&) = delete;

    // Waits (without the manager's lock, without a time-out) while another
    // holder has the pin; empty when the board has none.
    std::shared_ptr<Gpio> acquireResetPin(const IpV4Address& address);

    // Finds or creates the board's entry.
    virtual PinSemaphorePair getResetPinSemaphorePair(const IpV4Address& address) = 0;

protected:
    LookUp getResetPinSemaphorePairInternal(const IpV4Address& address) const;
    // Takes the pin over. When another thread registered the board first,
    // its pair is answered (not added) and this pin is dropped.
    LookUp addResetPinSemaphorePairInternal(const IpV4Address& address, std::unique_ptr<Gpio> pin);

private:
    struct Entry
    {
        std::unique_ptr<Gpio> pin;
        std::unique_ptr<Semaphore> semaphore;
    };

    // Guards resetPins_; never held while a pin is waited for.
    mutable Mutex mutex_;
    std::map<std::string, Entry> resetPins_;
};
