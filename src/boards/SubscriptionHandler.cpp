/*
 * Keeps a board's subscriptions in two tables: listeners_ says who is called for a path, counts_
 * how many subscribers of each kind it has. Registering and removing first hand the OPEN or CLOSE
 * to the device and only then change the count, because needToSendSubscriptionCommand decides on
 * the state before the change. Values from the board travel the other way, through
 * propagateChanges or deliver into onPropertyChange. Methods here call one another with the lock
 * already held, which works only because it is recursive.
 */
#include "boards/SubscriptionHandler.h"

#include "runtime/LockGuard.h"
#include "runtime/Log.h"

#include <cerrno>
#include <vector>

using SubscriptionHandler = MountedDevice::SubscriptionHandler;

SubscriptionHandler::SubscriptionHandler(MountedDevice* device) : device_(device) {}

SubscriptionHandler::~SubscriptionHandler()
{
    clear();
}

void SubscriptionHandler::addSubscriptionListener(const std::string& path,
                                                  SubscriptionListenerBase* listener)
{
    LockGuard guard(lock_);
    // Goes out before the count is raised: once counts_ has an entry for the path,
    // needToSendSubscriptionCommand answers no to an OPEN.
    sendOpenCommand(path);
    // A pair already registered stops here. The multimap would accept the duplicate, and the
    // listener would then be called twice per change and counted twice.
    if (isListening(path, listener)) {
        return;
    }
    listeners_.emplace(path, listener);
    handleSubscriptions(path, CPU_OPEN);
}

void SubscriptionHandler::removeSubscriptionListener(SubscriptionListenerBase* listener)
{
    LockGuard guard(lock_);
    for (auto entry = listeners_.begin(); entry != listeners_.end();) {
        if (entry->second != listener) {
            ++entry;
            continue;
        }
        // Both calls use the key inside the entry, so the entry is erased last. The erase returns
        // the next valid position, which is why the loop header has no increment.
        sendCloseCommand(entry->first);
        handleSubscriptions(entry->first, CPU_CLOSE);
        entry = listeners_.erase(entry);
    }
}

void SubscriptionHandler::removeSubscriptionListener(const std::string& path,
                                                     SubscriptionListenerBase* listener)
{
    LockGuard guard(lock_);
    sendCloseCommand(path);
    auto range = listeners_.equal_range(path);
    for (auto entry = range.first; entry != range.second; ++entry) {
        if (entry->second == listener) {
            // The erased iterator must not be advanced, so the search ends here. One match is
            // enough, as addSubscriptionListener stores a pair at most once.
            listeners_.erase(entry);
            handleSubscriptions(path, CPU_CLOSE);
            return;
        }
    }
}

bool SubscriptionHandler::isListening(const std::string& path, SubscriptionListenerBase* listener)
{
    LockGuard guard(lock_);
    auto range = listeners_.equal_range(path);
    for (auto entry = range.first; entry != range.second; ++entry) {
        if (entry->second == listener) {
            return true;
        }
    }
    return false;
}

void SubscriptionHandler::propagateChanges(const std::string& path, const std::string& property,
                                           const std::string& value, MountedDevice* device)
{
    LockGuard guard(lock_);
    // A copy: a listener may register further paths while it is called.
    std::vector<SubscriptionListenerBase*> called;
    auto range = listeners_.equal_range(path);
    for (auto entry = range.first; entry != range.second; ++entry) {
        called.push_back(entry->second);
    }
    // The lock stays held through these calls, so other threads using the handler wait until the
    // last listener has returned.
    for (SubscriptionListenerBase* listener : called) {
        listener->onPropertyChange(path, property, value, device);
    }
}

void SubscriptionHandler::deliver(const std::string& path, SubscriptionListenerBase* listener,
                                  const std::string& property, const std::string& value,
                                  MountedDevice* device)
{
    LockGuard guard(lock_);
    // Check and call happen under one hold of the lock, so no other thread can remove the listener
    // between them.
    if (isListening(path, listener)) {
        listener->onPropertyChange(path, property, value, device);
    }
}

bool SubscriptionHandler::hasClientSubscription(const std::string& path)
{
    LockGuard guard(lock_);
    auto found = counts_.find(path);
    return found != counts_.end() && found->second.client != 0;
}

// An OPEN is needed only for a path without an entry, a CLOSE only when the two counts add up to
// exactly 1. With client 1 and cpu 1 the sum is 2, so the first close is not sent; after it the
// sum is 1 and the next close is.
bool SubscriptionHandler::needToSendSubscriptionCommand(const std::string& path,
                                                        BX3OperationType operation)
{
    LockGuard guard(lock_);
    auto found = counts_.find(path);
    switch (operation) {
        case CPU_OPEN:
        case CLIENT_OPEN:
            return found == counts_.end();
        case CPU_CLOSE:
        case CLIENT_CLOSE:
            return found != counts_.end() && found->second.client + found->second.cpu == 1;
        default:
            return false;
    }
}

void SubscriptionHandler::handleSubscriptions(const std::string& path, BX3OperationType operation)
{
    LockGuard guard(lock_);
    switch (operation) {
        case CLIENT_OPEN:
            ++counts_[path].client;
            return;
        case CPU_OPEN:
            ++counts_[path].cpu;
            return;
        case CLIENT_CLOSE:
        case CPU_CLOSE: {
            auto found = counts_.find(path);
            if (found == counts_.end()) {
                return;
            }
            --(operation == CLIENT_CLOSE ? found->second.client : found->second.cpu);
            // The entry must go at zero: needToSendSubscriptionCommand takes its mere presence as
            // a sign that the path is open, so a leftover (0, 0) would hold back the next OPEN.
            if (found->second.client + found->second.cpu == 0) {
                counts_.erase(found);
            }
            return;
        }
        default:
            return;
    }
}

std::list<std::string> SubscriptionHandler::getOpenNodesList()
{
    LockGuard guard(lock_);
    std::list<std::string> paths;
    for (const auto& entry : counts_) {
        if (entry.second.client != 0 || entry.second.cpu != 0) {
            paths.push_back(entry.first);
        }
    }
    return paths;
}

SubscriptionHandler::SubscriptionCount SubscriptionHandler::getSubscriptionCount(
    const std::string& path)
{
    LockGuard guard(lock_);
    auto found = counts_.find(path);
    return found != counts_.end() ? found->second : SubscriptionCount();
}

void SubscriptionHandler::clear()
{
    LockGuard guard(lock_);
    listeners_.clear();
    counts_.clear();
}

void SubscriptionHandler::sendOpenCommand(const std::string& path)
{
    sendSubscriptionCommand(path, true);
}

void SubscriptionHandler::sendCloseCommand(const std::string& path)
{
    sendSubscriptionCommand(path, false);
}

void SubscriptionHandler::sendSubscriptionCommand(const std::string& path, bool open)
{
    // The callback captures the device pointer and its own copy of the path, so it depends neither
    // on this handler nor on the caller's string. A failure is only logged; the listener and the
    // count stay as the caller set them.
    MountedDevice* device = device_;
    device_->sendCallbackCommand(
        open ? CPU_OPEN : CPU_CLOSE, path, String(), String(),
        [device, path, open](BoardCommand* command) {
            const Bx3ResponseLines& lines = command->getResponse();
            Bx3ErrorCodes_t code = open ? command->getParser()->processOpenCommand(lines)
                                        : command->getParser()->processCloseCommand(lines);
            if (code == BX3_OK || device->getLog() == nullptr) {
                return;
            }
            // Read before logging, since calls made while logging may overwrite errno.
            const unsigned int error = static_cast<unsigned int>(errno);
            if (open) {
                device->getLog()->log(Log::Error, "BX3", error, "Failed to open node: %s",
                                      path.c_str());
            } else {
                device->getLog()->log(Log::Error, "BX3", error, "Failed to close node: %s",
                                      path.c_str());
            }
        });
}
