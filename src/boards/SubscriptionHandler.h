#pragma once

#include "boards/BX3OperationType.h"
#include "boards/MountedDevice.h"
#include "runtime/LockGuard.h"
#include "runtime/RecursiveMutex.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

// The subscriptions of one board: the controller's listeners per remote
// path, and per path the count of client opens and of listener
// registrations, so that the board receives one OPEN when a path gets its
// first subscriber of either kind and one CLOSE when it loses its last.
// Paths compare byte-wise; both tables survive reconnections.
//
// Every operation runs under the handler's recursive lock, which is held
// while OPEN and CLOSE go out through the device and while listeners run:
// a listener may subscribe further paths from inside onPropertyChange. The
// handler's lock comes before the device lock.
class MountedDevice::SubscriptionHandler
{
public:
    struct SubscriptionCount
    {
        int32_t client = 0;  // successful client opens minus closes
        int32_t cpu = 0;     // listener registrations
    };

    explicit SubscriptionHandler(MountedDevice* device);
    ~SubscriptionHandler();
    SubscriptionHandler(const SubscriptionHandler&) = delete;
    SubscriptionHandler& operator=(const SubscriptionHandler&) = delete;

    // Sends an OPEN when the board needs one; a second registration of the
    // same listener and path changes nothing.
    void addSubscriptionListener(const std::string& path, SubscriptionListenerBase* listener);
    // From every path, in path order, each with its CLOSE where needed.
    void removeSubscriptionListener(SubscriptionListenerBase* listener);
    void removeSubscriptionListener(const std::string& path, SubscriptionListenerBase* listener);
    // To the listeners of exactly that path, in registration order.
    void propagateChanges(const std::string& path, const std::string& property,
                          const std::string& value, MountedDevice* device);
    bool hasClientSubscription(const std::string& path);
    // Decided before handleSubscriptions changes the counts.
    bool needToSendSubscriptionCommand(const std::string& path, BX3OperationType operation);
    void handleSubscriptions(const std::string& path, BX3OperationType operation);
    // A client's OPEN or CLOSE: send (which decides whether the board needs
    // it) and the count in one step, so that the next one decides on this
    // one's count; counted only when send says it went out (or needed not).
    template <typename Send>
    bool countClientCommand(const std::string& path, BX3OperationType operation, Send send)
    {
        LockGuard guard(lock_);
        if (!send()) {
            return false;
        }
        handleSubscriptions(path, operation);
        return true;
    }
    // The paths with a non-zero count, in ascending order: a copy.
    std::list<std::string> getOpenNodesList();
    bool isListening(const std::string& path, SubscriptionListenerBase* listener);
    // One value to one listener, only while it still listens to the path.
    void deliver(const std::string& path, SubscriptionListenerBase* listener,
                 const std::string& property, const std::string& value, MountedDevice* device);
    // (0, 0) for a path without an entry.
    SubscriptionCount getSubscriptionCount(const std::string& path);
    // Forgets everything without sending.
    void clear();

    void sendOpenCommand(const std::string& path);
    void sendCloseCommand(const std::string& path);

private:
    void sendSubscriptionCommand(const std::string& path, bool open);

    std::multimap<std::string, SubscriptionListenerBase*> listeners_;
    std::map<std::string, SubscriptionCount> counts_;
    RecursiveMutex lock_;
    MountedDevice* device_;  // the owner
};
