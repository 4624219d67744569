/*
 * Follows the IPv4 address, netmask, default gateway and link state of one interface through
 * rtnetlink and reports them to registered handlers. start() opens the sockets and then the
 * thread, whose main() asks for the existing addresses, routes and links one dump at a time while
 * it also takes in change messages. Both kinds arrive in handleMessage(), which passes them to the
 * address, route or link step. The results lie in network_ and interface_, written under
 * statusLock_ and handed out as copies by the getters.
 */
#include "network/NetworkHandlerThread.h"

#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/NetworkNamespace.h"
#include "runtime/Selector.h"

#include <linux/ethtool.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstring>

namespace {

// Values of IFLA_OPERSTATE. The states other than these two leave the stored interface status
// alone.
constexpr uint8_t kOperStateDown = 2;
constexpr uint8_t kOperStateUp = 6;

// The attributes behind a family header, each checked to lie within the
// message before it is read.
template <typename Visit>
void walkAttributes(const void* payload, unsigned length, unsigned headerLength, Visit visit)
{
    if (length < headerLength) {
        return;
    }
    const unsigned char* at =
        static_cast<const unsigned char*>(payload) + NLMSG_ALIGN(headerLength);
    unsigned remaining =
        length > NLMSG_ALIGN(headerLength) ? length - NLMSG_ALIGN(headerLength) : 0;
    while (remaining >= sizeof(rtattr)) {
        rtattr attribute;
        std::memcpy(&attribute, at, sizeof(attribute));
        // A length below the header size would make the value length wrap around, and one above
        // the remainder would lead the visitor past the message.
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > remaining) {
            return;
        }
        constexpr unsigned kAttributeHeader = RTA_LENGTH(0);
        visit(attribute.rta_type, at + kAttributeHeader, attribute.rta_len - kAttributeHeader);
        // Attributes start at multiples of four: a name "eth0" with its terminator has rta_len 9,
        // and the next attribute follows after 12 bytes.
        const unsigned step = RTA_ALIGN(attribute.rta_len);
        // The last attribute may come without its padding, so the step can exceed the remainder;
        // subtracting it then would wrap around.
        if (step >= remaining) {
            return;
        }
        at += step;
        remaining -= step;
    }
}

bool sameName(const unsigned char* value, unsigned length, const char* name)
{
    // The value may or may not include a terminator: "eth0" matches with a length of 4 or 5. The
    // comparison is exact, so "eth0:1" does not match "eth0".
    const size_t size = strnlen(reinterpret_cast<const char*>(value), length);
    return name != nullptr && size == std::strlen(name) && std::memcmp(value, name, size) == 0;
}

IpV4Address addressAt(const unsigned char* value)
{
    // Copied byte by byte because the attribute need not be aligned for an int; the bytes stay in
    // network order. Callers check first that four bytes are there.
    unsigned int word = 0;
    std::memcpy(&word, value, sizeof(word));
    return IpV4Address(word);
}

IpV4Address maskOfPrefix(unsigned prefixLength)
{
    if (prefixLength == 0) {
        return IpV4Address();
    }
    IpV4Address mask;
    // Prefix 24 gives 0xFFFFFFFF >> 24 = 0xFF, inverted 0xFFFFFF00. From 32 on the shift would be
    // undefined, hence the fixed value.
    mask.setAddressInHostOrder(prefixLength >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefixLength));
    return mask;
}

bool isLinkLocal(const IpV4Address& address)
{
    return (address.getAddressInHostOrder() & 0xFFFF0000u) == 0xA9FE0000u;
}

}  // namespace

int NetworkHandlerThread::EthtoolSocket::open()
{
    if (isValid()) {
        return 0;
    }
    // A socket belongs to the network namespace its thread is in when it is created, so the
    // namespace has to be entered first.
    if (namespacePath_ != nullptr && NetworkNamespace::enter(namespacePath_) != 0) {
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    setRawFileDescriptor(fd);
    return 0;
}

NetworkHandlerThread::NetworkHandlerThread(const char* interfaceName, const char* namespacePath)
    : Thread("NetworkHandler"),
      interfaceName_(interfaceName != nullptr ? interfaceName : ""),
      ethtool_(namespacePath)
{}

NetworkHandlerThread::~NetworkHandlerThread()
{
    // Joined here because main() uses the members, which are already gone when the base class
    // destructor runs.
    requestStop();
    Thread::stop();
}

int NetworkHandlerThread::start()
{
    // The ethtool socket comes first, so a given namespace has been entered before the rtnetlink
    // socket is opened.
    if (ethtool_.open() != 0 || netlink_.open(NETLINK_ROUTE, AF_NETLINK, kMulticastGroups) != 0 ||
        (!wake_.isValid() && wake_.open() != 0)) {
        return -1;
    }
    // Still true after an earlier stop; left so, the loop in main() would end before its first
    // turn.
    stopping_ = false;
    return Thread::start();
}

void NetworkHandlerThread::requestStop()
{
    // Set before the wake-up, so that the woken loop finds it.
    stopping_ = true;
    if (wake_.isValid()) {
        unsigned long long one = 1;
        // Without the wake-up the thread stops at its next time-out.
        (void)wake_.write(&one);
    }
}

int NetworkHandlerThread::stop()
{
    // Taken before the request, since afterwards the thread may already have ended by itself.
    const bool wasRunning = isRunning();
    requestStop();
    // The woken body may end before the join: that is still a stop.
    Thread::stop();
    const int result = wasRunning ? 0 : -1;
    // Closed only once nobody waits on them, so no number is reused under
    // a blocked receive.
    netlink_.close();
    ethtool_.close();
    wake_.close();
    return result;
}

void NetworkHandlerThread::addChangeHandler(ChangeHandlerInterface* handler)
{
    LockGuard guard(handlerLock_);
    handlers_.push_back(handler);
}

NetworkHandlerThread::NetworkStatus NetworkHandlerThread::getNetworkStatus() const
{
    LockGuard guard(statusLock_);
    return network_;
}

NetworkHandlerThread::InterfaceStatus NetworkHandlerThread::getInterfaceStatus() const
{
    LockGuard guard(statusLock_);
    return interface_;
}

void NetworkHandlerThread::main()
{
    Selector selector(kSelectTimeoutMs);
    if (selector.addDescriptor(&netlink_) != 0) {
        CpuLog::getLog()->log(Log::Error, "IP", 0, "Cannot watch the rtnetlink socket");
    }
    // Without the wake-up a stop waits for the next time-out.
    (void)selector.addDescriptor(&wake_);
    netlink_.setMessageHandler(this);
    // Filled anew at each thread start. ready_ says that no dump is under way, so the first turn
    // can send at once.
    queries_ = {RTM_GETADDR, RTM_GETROUTE, RTM_GETLINK};
    ready_ = true;
    while (isRunning() && !stopping_) {
        runTurn(selector);
    }
}

void NetworkHandlerThread::runTurn(Selector& selector)
{
    // A query leaves the queue only once it is sent; one that fails stays in front and is tried
    // again next turn. ready_ then stays false until the dump has ended, which keeps a second
    // query from being sent into a running one.
    if (ready_ && !queries_.empty() && sendQuery(queries_.front()) == 0) {
        queries_.pop_front();
        ready_ = false;
    }
    const int ready = selector.waitForEvents();
    if (ready < 0) {
        CpuLog::getLog()->log(Log::Error, "IP", static_cast<unsigned int>(ready), "Select error");
        return;
    }
    // A time-out or a mere wake-up needs no work here: main() checks stopping_ before the next
    // turn.
    if (ready == 0 || !selector.isActive(&netlink_)) {
        return;
    }
    const int handled = netlink_.handleIncomingData();
    if (handled != 0) {
        CpuLog::getLog()->log(Log::Error, "IP", static_cast<unsigned int>(handled),
                              "Failed to handle incoming rtnetlink data");
        // An error reply ends its dump: no NLMSG_DONE follows, and waiting
        // for one would hold back every later query for good.
        if (!ready_) {
            ready_ = true;
        }
    }
}

int NetworkHandlerThread::sendQuery(unsigned short type)
{
    // ifinfomsg is the largest of the three headers, so the buffer fits each of them. All three
    // begin with the address family, which is why setting payload[0] is enough; the zeros
    // elsewhere set no filter.
    unsigned char payload[sizeof(ifinfomsg)] = {};
    unsigned length = 0;
    switch (type) {
        case RTM_GETADDR:
            length = sizeof(ifaddrmsg);
            payload[0] = AF_INET;
            break;
        case RTM_GETROUTE:
            length = sizeof(rtmsg);
            payload[0] = AF_INET;
            break;
        case RTM_GETLINK:
            length = sizeof(ifinfomsg);
            payload[0] = AF_UNSPEC;
            break;
        default:
            return -1;
    }
    // NLM_F_ROOT asks for the whole table instead of one entry. The kernel ends the answer with
    // NLMSG_DONE, which sets ready_ again.
    const int sent = netlink_.sendMessage(type, payload, length, NLM_F_REQUEST | NLM_F_ROOT);
    if (sent < 0) {
        CpuLog::getLog()->log(Log::Error, "IP", static_cast<unsigned int>(sent),
                              "Failed to send rtnetlink query");
        return -1;
    }
    return 0;
}

void NetworkHandlerThread::handleMessage(nlmsghdr* message, const void* payload,
                                         unsigned payloadLength)
{
    bool changed = false;
    switch (message->nlmsg_type) {
        case NLMSG_DONE:
            ready_ = true;
            return;
        case RTM_NEWLINK:
            if (payloadLength >= sizeof(ifinfomsg)) {
                handleLink(static_cast<const ifinfomsg*>(payload), payloadLength);
                // Called for each link message of sufficient length, whatever handleLink()
                // returns, so interface handlers have to cope with an unchanged status. Network
                // handlers are called only after a change.
                notifyInterface();
            }
            return;
        case RTM_NEWADDR:
        case RTM_DELADDR:
        case RTM_GETADDR:
            changed = handleAddress(message->nlmsg_type, payload, payloadLength);
            break;
        case RTM_NEWROUTE:
        case RTM_GETROUTE:
        case RTM_DELROUTE:
            changed = handleRoute(message->nlmsg_type, payload, payloadLength);
            break;
        default:
            return;
    }
    if (changed) {
        notifyNetwork();
    }
}

bool NetworkHandlerThread::handleLink(const ifinfomsg* link, unsigned length)
{
    bool ours = false;
    int operState = -1;
    walkAttributes(link, length, sizeof(ifinfomsg),
                   [&](unsigned short type, const unsigned char* value, unsigned size) {
                       if (type == IFLA_IFNAME) {
                           // Attributes are visited in message order, so the state counts only if
                           // the name came before it. For another interface operState stays -1 and
                           // nothing is stored.
                           ours = sameName(value, size, interfaceName_);
                       } else if (type == IFLA_OPERSTATE && size >= 1 && ours) {
                           operState = value[0];
                       }
                   });
    InterfaceStatus status = getInterfaceStatus();
    if (operState == kOperStateDown) {
        // A link that is down has no valid speed or duplex, so the status goes back to its
        // defaults.
        status = InterfaceStatus();
    } else if (operState != kOperStateUp || !queryLink(&status)) {
        return false;
    }
    // Locked only now: getInterfaceStatus() takes the same lock itself, and the ioctl runs without
    // holding up readers.
    LockGuard guard(statusLock_);
    interface_ = status;
    speed_ = status.speed;
    return true;
}

bool NetworkHandlerThread::queryLink(InterfaceStatus* status)
{
    ethtool_cmd command = {};
    command.cmd = ETHTOOL_GSET;
    ifreq request = {};
    // The request is zeroed and at most 15 characters are copied, so the name stays terminated.
    std::strncpy(request.ifr_name, interfaceName_, IFNAMSIZ - 1);
    request.ifr_data = reinterpret_cast<char*>(&command);
    if (::ioctl(ethtool_.getRawFileDescriptor(), SIOCETHTOOL, &request) != 0) {
        return false;
    }
    // The speed comes in two 16-bit halves: 100000 Mbit/s is 1 * 65536 + 34464.
    status->speed = static_cast<uint32_t>(command.speed_hi) * 65536u + command.speed;
    status->fullDuplex = command.duplex != 0;
    return true;
}

bool NetworkHandlerThread::handleAddress(unsigned short type, const void* payload, unsigned length)
{
    if (length < sizeof(ifaddrmsg)) {
        return false;
    }
    ifaddrmsg header;
    std::memcpy(&header, payload, sizeof(header));
    if (header.ifa_family != AF_INET) {
        return false;
    }
    IpWithMask entry;
    bool ours = false;
    walkAttributes(payload, length, sizeof(ifaddrmsg),
                   [&](unsigned short attribute, const unsigned char* value, unsigned size) {
                       if (attribute == IFA_LOCAL && size >= 4) {
                           entry.address = addressAt(value);
                       } else if (attribute == IFA_LABEL) {
                           // The label decides whose address it is, and it may follow the address;
                           // so the entry is filled first and judged after the walk.
                           ours = sameName(value, size, interfaceName_);
                       }
                   });
    if (!ours) {
        return false;
    }
    entry.mask = maskOfPrefix(header.ifa_prefixlen);
    // Prefix length 0 yields the empty mask; such an address is neither added nor removed.
    if (entry.mask == IpV4Address()) {
        return false;
    }
    Log* log = CpuLog::getLog();
    if (type == RTM_DELADDR) {
        // The set holds an equal entry once, so an address seen both in the dump and in a change
        // message needs one removal only.
        addresses_.erase(entry);
    } else {
        addresses_.insert(entry);
    }
    log->log(Log::Notice, "NetworkHandlerThread", entry.address.getAddressInNetworkOrder(),
             "%s IP address: %s", type == RTM_DELADDR ? "Deleted" : "New",
             entry.address.getAsString().c_str());
    const IpWithMask selected = selectMostImportant(addresses_);
    log->log(Log::Notice, "NetworkHandlerThread", selected.address.getAddressInNetworkOrder(),
             "Most important IP address: %s", selected.address.getAsString().c_str());

    LockGuard guard(statusLock_);
    const bool changed = network_.address != selected.address || network_.netmask != selected.mask;
    network_.address = selected.address;
    network_.netmask = selected.mask;
    return changed;
}

bool NetworkHandlerThread::handleRoute(unsigned short type, const void* payload, unsigned length)
{
    if (length < sizeof(rtmsg)) {
        return false;
    }
    rtmsg header;
    std::memcpy(&header, payload, sizeof(header));
    // Destination length 0 marks a default route; routes to particular networks say nothing about
    // the gateway shown.
    if (header.rtm_dst_len != 0) {
        return false;
    }
    bool hasGateway = false;
    IpV4Address gateway;
    walkAttributes(payload, length, sizeof(rtmsg),
                   [&](unsigned short attribute, const unsigned char* value, unsigned size) {
                       if (attribute == RTA_GATEWAY && size >= 4) {
                           gateway = addressAt(value);
                           hasGateway = true;
                       }
                   });
    // A default route can go straight out of an interface without a gateway; it leaves the record
    // as it is.
    if (!hasGateway) {
        return false;
    }
    LockGuard guard(statusLock_);
    if (type == RTM_DELROUTE) {
        // Only the default route through the gateway shown takes it away;
        // another route going leaves the gateway in use.
        if (network_.gateway == IpV4Address() || network_.gateway != gateway) {
            return false;
        }
        network_.gateway = IpV4Address();
        return true;
    }
    // The same gateway reported again is no change, so the handlers are not called. A different
    // one replaces the old.
    if (network_.gateway == gateway) {
        return false;
    }
    network_.gateway = gateway;
    return true;
}

NetworkHandlerThread::IpWithMask NetworkHandlerThread::selectMostImportant(
    const std::set<IpWithMask>& addresses)
{
    // The first entry in set order that is not link-local wins. With link-local ones only, the
    // first of them is taken, and an empty set gives an empty entry.
    for (const IpWithMask& entry : addresses) {
        if (!isLinkLocal(entry.address)) {
            return entry;
        }
    }
    return addresses.empty() ? IpWithMask() : *addresses.begin();
}

std::vector<NetworkHandlerThread::ChangeHandlerInterface*> NetworkHandlerThread::handlers()
{
    // A snapshot: a handler registered meanwhile hears the next change.
    LockGuard guard(handlerLock_);
    return handlers_;
}

void NetworkHandlerThread::notifyNetwork()
{
    // The handlers see the monitor's own record; only this thread writes it.
    for (ChangeHandlerInterface* handler : handlers()) {
        // No lock is held during the call, so a handler may call getNetworkStatus() or
        // addChangeHandler(). Handlers are kept as bare pointers and have to outlive the thread's
        // run.
        handler->handleNetworkStatusChange(&network_);
    }
}

void NetworkHandlerThread::notifyInterface()
{
    for (ChangeHandlerInterface* handler : handlers()) {
        handler->handleInterfaceStatusChange(&interface_);
    }
}
