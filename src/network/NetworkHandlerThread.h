#pragma once

#include "runtime/EventFile.h"
#include "runtime/FileDescriptor.h"
#include "runtime/IpV4Address.h"
#include "runtime/Mutex.h"
#include "runtime/NetlinkSocket.h"
#include "runtime/Thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

struct ifinfomsg;

// "NetworkHandler": follows the user interface through rtnetlink and tells
// its handlers the address, netmask and default gateway in use (network
// status) and the link's speed and duplex (interface status). The thread is
// the only one that reads the sockets and changes the statuses; handlers
// run on it, one after the other.
class NetworkHandlerThread : public Thread, public NetlinkMessageHandler
{
public:
    static constexpr unsigned int kSelectTimeoutMs = 1000;
    // RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE.
    static constexpr unsigned int kMulticastGroups = 0x51;
    // A kernel interface name with its terminator.
    static constexpr unsigned int kInterfaceNameSize = 16;

    struct NetworkStatus
    {
        IpV4Address address;
        IpV4Address netmask;
        IpV4Address gateway;
    };

    struct InterfaceStatus
    {
        // Mbit/s; 0 means down or unknown.
        uint32_t speed = 0;
        bool fullDuplex = false;
    };

    struct IpWithMask
    {
        IpV4Address address;
        IpV4Address mask;
        // By address only: an address already in the set keeps its mask.
        bool operator<(const IpWithMask& other) const { return address < other.address; }
    };

    // Called on the monitor's thread with the monitor's own record, valid
    // during the call; must not block for long.
    class ChangeHandlerInterface
    {
    public:
        virtual ~ChangeHandlerInterface() = default;
        virtual void handleNetworkStatusChange(const NetworkStatus* status) = 0;
        virtual void handleInterfaceStatusChange(const InterfaceStatus* status) = 0;
    };

    // A datagram socket for the ethtool request, opened in the user network.
    class EthtoolSocket : public FileDescriptor
    {
    public:
        explicit EthtoolSocket(const char* namespacePath) : namespacePath_(namespacePath) {}
        // Nothing when already open; -1 when the namespace cannot be
        // entered or the socket made. The namespace is not left again.
        int open();

    private:
        const char* namespacePath_;
    };

    // Neither text is owned; the namespace path may be null (stay where the
    // caller is).
    NetworkHandlerThread(const char* interfaceName, const char* namespacePath);
    ~NetworkHandlerThread() override;

    // Opens the sockets on the calling thread (which enters the namespace
    // for good), then starts the thread; -1 when a socket cannot be opened.
    int start() override;
    // Wakes the thread at once; stop() then only joins it.
    void requestStop();
    // Joins the thread, then closes its sockets (never under a wait).
    int stop() override;

    // May be called from any thread; there is no removal.
    void addChangeHandler(ChangeHandlerInterface* handler);
    bool isLinkUp() const { return speed_.load() != 0; }

    void handleMessage(nlmsghdr* message, const void* payload, unsigned payloadLength) override;

    // The request of a dump: 0, -1 for another type or a failed send.
    int sendQuery(unsigned short type);

    // Most important first: the first address in set order that is not
    // link-local, else the first one; 0.0.0.0/0.0.0.0 for an empty set.
    static IpWithMask selectMostImportant(const std::set<IpWithMask>& addresses);

    NetworkStatus getNetworkStatus() const;
    InterfaceStatus getInterfaceStatus() const;

protected:
    void main() override;
    // The link's speed and duplex through SIOCETHTOOL; false leaves the
    // status as it was. A seam for tests without such a link.
    virtual bool queryLink(InterfaceStatus* status);

private:
    bool handleLink(const ifinfomsg* link, unsigned length);
    bool handleAddress(unsigned short type, const void* payload, unsigned length);
    bool handleRoute(unsigned short type, const void* payload, unsigned length);
    std::vector<ChangeHandlerInterface*> handlers();
    void notifyNetwork();
    void notifyInterface();
    void runTurn(class Selector& selector);

    const char* interfaceName_;
    NetlinkSocket netlink_;
    EthtoolSocket ethtool_;
    EventFile wake_;
    std::atomic<bool> stopping_{false};

    // Guarded by statusLock_ for readers on other threads; written only by
    // the monitor's thread.
    mutable Mutex statusLock_;
    NetworkStatus network_;
    InterfaceStatus interface_;
    std::atomic<uint32_t> speed_{0};

    bool ready_ = true;
    std::deque<unsigned short> queries_;
    std::set<IpWithMask> addresses_;

    // Registration and the walk over the handlers are serialised.
    Mutex handlerLock_;
    std::vector<ChangeHandlerInterface*> handlers_;
};
