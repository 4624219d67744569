/*
 * Keeps one pin and one semaphore per address and lends the pin out as a shared_ptr whose deleter
 * posts the semaphore. The two internal methods each take the lock for themselves, so a caller
 * must not already hold it.
 */
#include "update/ResetPinControlManagerBase.h"

#include "runtime/LockGuard.h"

ResetPinControlManagerBase::~ResetPinControlManagerBase() = default;

std::shared_ptr<Gpio> ResetPinControlManagerBase::acquireResetPin(const IpV4Address& address)
{
    const PinSemaphorePair pair = getResetPinSemaphorePair(address);
    if (pair.first == nullptr || pair.second == nullptr) {
        return nullptr;
    }
    // The deleter keeps this raw pointer, so the handle must be dropped before the manager is
    // destroyed.
    Semaphore* semaphore = pair.second;
    semaphore->wait();
    // The pin stays with the manager; only the hold ends.
    return std::shared_ptr<Gpio>(pair.first, [semaphore](Gpio*) { semaphore->post(); });
}

ResetPinControlManagerBase::LookUp ResetPinControlManagerBase::getResetPinSemaphorePairInternal(
    const IpV4Address& address) const
{
    LockGuard guard(mutex_);
    auto entry = resetPins_.find(address.getAsString());
    if (entry == resetPins_.end()) {
        return LookUp(false, nullptr, nullptr);
    }
    return LookUp(true, entry->second.pin.get(), entry->second.semaphore.get());
}

ResetPinControlManagerBase::LookUp ResetPinControlManagerBase::addResetPinSemaphorePairInternal(
    const IpV4Address& address, std::unique_ptr<Gpio> pin)
{
    LockGuard guard(mutex_);
    const std::string key = address.getAsString();
    auto entry = resetPins_.find(key);
    if (entry != resetPins_.end()) {
        return LookUp(false, entry->second.pin.get(), entry->second.semaphore.get());
    }
    // Later inserts into a std::map do not move its entries, so raw pointers handed out earlier
    // stay valid.
    Entry& added = resetPins_[key];
    added.pin = std::move(pin);
    // Count 1 admits one holder: the first wait takes it to 0, the second blocks until the post.
    added.semaphore = std::make_unique<Semaphore>(1);
    return LookUp(true, added.pin.get(), added.semaphore.get());
}
