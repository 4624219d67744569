/*
 * Listens for datagrams that carry IP settings for this controller and applies them. init() binds
 * the socket; main() then joins the multicast group, or registers with the network monitor so that
 * its calls join later, and listens in turns. Datagrams pass through examine(), the newest
 * accepted one waits in the Turn, and apply() hands it to the configurator when the turn ends.
 * stop() joins the thread before it closes the socket. socketLock_ guards making, joining and
 * closing the socket, since the monitor's thread and the listener's own both join.
 */
#include "network/RemoteIpListener.h"

#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/NetworkNamespace.h"
#include "runtime/OsSystem.h"
#include "runtime/SettingFile.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

namespace {

// A turn: what is heard in it is applied at its end, at most once.
constexpr int kTurnMs = 1000;
// Datagrams read at one wake-up before the turn's end is looked at again.
constexpr unsigned int kMostReadAtOnce = 1024;
// Layout of a datagram: signature at 0 to 3, DHCP switch at 4, hardware address at 5 to 10. The
// long form adds address, netmask and gateway at 11, 15 and 19. The last byte is the checksum, at
// 23 in the long form.
constexpr size_t kSignatureAt = 0;
constexpr size_t kDhcpAt = 4;
constexpr size_t kMacAt = 5;
constexpr size_t kAddressAt = 11;

Log* log()
{
    return CpuLog::getLog();
}

// The octets stand in the datagram as they are written, first one first, so the host's byte order
// does not matter.
IpV4Address remoteAddressAt(const uint8_t* data)
{
    return IpV4Address(data[0], data[1], data[2], data[3]);
}

// The group on the interface itself: a membership on "any" asks the
// routing table for an interface, and fails without a default route.
ip_mreqn membership(int interfaceIndex)
{
    ip_mreqn request = {};
    inet_pton(AF_INET, RemoteIpListener::kGroup, &request.imr_multiaddr);
    request.imr_address.s_addr = htonl(INADDR_ANY);
    request.imr_ifindex = interfaceIndex;
    return request;
}

}  // namespace

RemoteIpListener::RemoteIpListener(NetworkNode::NetworkConfiguratorInterface* configurator,
                                   NetworkHandlerThread* networkHandlerThread,
                                   const char* interfaceName, const char* namespacePath)
    : Thread("RemoteIpListenerThread"),
      reporter_(IpV4Address(kGroup), namespacePath),
      configurator_(configurator),
      networkHandlerThread_(networkHandlerThread),
      interfaceName_(interfaceName),
      namespacePath_(namespacePath),
      signature_(loadSignature())
{
    // These three are used later without a test, so a null is caught here. The namespace path may
    // be null, which means the current network.
    Os::System::verify(configurator != nullptr, "networkConfigurator != nullptr");
    Os::System::verify(networkHandlerThread != nullptr, "networkHandlerThread != nullptr");
    Os::System::verify(interfaceName != nullptr, "interfaceName != nullptr");
}

RemoteIpListener::~RemoteIpListener()
{
    // The thread uses this class's members, so it has to be joined before they are destroyed; the
    // base class's destructor would run too late for that.
    stop();
}

// The signature is the first word of the setting, read as hexadecimal. A missing setting becomes
// an empty text here, so it ends at the default just as a blank one does.
uint32_t RemoteIpListener::loadSignature()
{
    const std::optional<std::string> content =
        bxr::SettingFile::load(kSignatureSetting, "REMOTEIP", "the built-in signature");
    std::istringstream in(content.value_or(std::string()));
    std::string text;
    if (!(in >> text)) {
        return kDefaultSignature;
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    // "12AB" is refused for its length, "12AB34G7" because strtoul() stops at the G and not at the
    // terminator.
    if (text.size() != 8 || end == nullptr || *end != '\0') {
        // The value is the installation's secret: only the file is named.
        log()->log(Log::Warning, "REMOTEIP", 0, "Unusable %s, using the built-in signature",
                   kSignatureSetting);
        return kDefaultSignature;
    }
    return static_cast<uint32_t>(value);
}

// The sum of the bytes modulo 256: 0xF0 + 0x20 = 0x110 gives 0x10. examine() leaves the last byte
// out, as that one holds the expected value.
uint8_t RemoteIpListener::checksum(const uint8_t* data, size_t length)
{
    unsigned int sum = 0;
    for (size_t i = 0; i < length; ++i) {
        sum += data[i];
    }
    return static_cast<uint8_t>(sum & 0xFF);
}

// Enters the namespace before making the socket, because a socket belongs to the network its
// thread is in at that moment. The socket is set up in a local pointer and becomes socket_ as the
// last step, so a failure on the way leaves socket_ as it was. The group is not joined here, since
// the interface may not be up yet.
int RemoteIpListener::init()
{
    // Without the namespace file the current network is the user network
    // (a frame without namespaces); a file that is there but cannot be
    // entered would leave the socket on the wrong network.
    if (namespacePath_ != nullptr) {
        switch (NetworkNamespace::tryEnter(namespacePath_)) {
            case NetworkNamespace::Entry::entered:
                break;
            case NetworkNamespace::Entry::notOpened:
                log()->log(Log::Warning, "REMOTEIP", 0,
                           "Cannot open network namespace %s: %s, listening in the current one",
                           namespacePath_, std::strerror(errno));
                break;
            case NetworkNamespace::Entry::refused:
                log()->log(Log::Error, "REMOTEIP", 0, "Cannot enter network namespace %s: %s",
                           namespacePath_, std::strerror(errno));
                return -1;
        }
    }
    if (!wake_.isValid() && wake_.open() != 0) {
        log()->log(Log::Error, "REMOTEIP", 0, "Opening socket failed with error %s",
                   std::strerror(errno));
        return -1;
    }
    // Held to the end, so joinGroup() on another thread does not meet a half-made socket.
    LockGuard guard(socketLock_);
    auto socket = std::make_unique<FileDescriptor>(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket->isValid()) {
        log()->log(Log::Error, "REMOTEIP", 0, "Opening socket failed with error %s",
                   std::strerror(errno));
        return -1;
    }
    const int on = 1;
    // A failing option is the caller's to judge: the process goes on.
    if (::setsockopt(socket->getRawFileDescriptor(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on)) !=
        0) {
        log()->log(Log::Error, "REMOTEIP", 0, "Setting reuse port failed with error %s",
                   std::strerror(errno));
        return -1;
    }
    // Makes recvmsg() tell the interface a datagram arrived on. Without it readQueued() would find
    // no index and drop what it reads.
    if (::setsockopt(socket->getRawFileDescriptor(), IPPROTO_IP, IP_PKTINFO, &on, sizeof(on)) !=
        0) {
        log()->log(Log::Error, "REMOTEIP", 0, "Setting packet info failed with error %s",
                   std::strerror(errno));
        return -1;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPort);
    // Binding to any address works before the interface has one; the interface is checked for each
    // datagram instead.
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket->getRawFileDescriptor(), reinterpret_cast<const sockaddr*>(&address),
               sizeof(address)) != 0) {
        log()->log(Log::Error, "REMOTEIP", 0, "Binding socket failed with error %s",
                   std::strerror(errno));
        return -1;
    }
    socket_ = std::move(socket);
    return 0;
}

// Fills a zeroed request with the interface's name and runs the ioctl; on false errno holds the
// reason. It takes no lock itself: joinGroup() already holds socketLock_ when it comes here, and
// for the listener's thread the socket stays open until stop() has joined it.
bool RemoteIpListener::askAboutUserInterface(unsigned long request, ifreq* answer) const
{
    *answer = {};
    const size_t length = std::strlen(interfaceName_);
    // The name and its terminator must fit ifr_name. No system call has failed here, so errno is
    // set by hand for the callers' log lines.
    if (length >= IFNAMSIZ) {
        errno = ENODEV;
        return false;
    }
    if (!socket_) {
        errno = EBADF;
        return false;
    }
    std::memcpy(answer->ifr_name, interfaceName_, length);
    // Asked on the listener's socket: the answer is of the socket's network,
    // whatever namespace the asking thread is in.
    return ::ioctl(socket_->getRawFileDescriptor(), request, answer) == 0;
}

// Asked anew at each call, because an interface that is removed and made again can get another
// index. -1 when the interface cannot be asked.
int RemoteIpListener::userInterfaceIndex() const
{
    ifreq answer;
    return askAboutUserInterface(SIOCGIFINDEX, &answer) ? answer.ifr_ifindex : -1;
}

// Runs on the listener's thread or on the monitor's. joined_ is therefore looked at under the
// lock: whoever comes second gets 0 and adds no second membership. On -1 errno tells why, and a
// later status change may try again.
int RemoteIpListener::joinGroup()
{
    LockGuard guard(socketLock_);
    if (joined_) {
        return 0;
    }
    // Once a stop was requested no new membership is taken.
    if (!socket_ || stopping_) {
        errno = EBADF;
        return -1;
    }
    const int index = userInterfaceIndex();
    if (index < 0) {
        return -1;
    }
    const ip_mreqn request = membership(index);
    const int result = ::setsockopt(socket_->getRawFileDescriptor(), IPPROTO_IP, IP_ADD_MEMBERSHIP,
                                    &request, sizeof(request));
    if (result == 0) {
        // stop() needs this index to leave the group on the interface where it was joined. joined_
        // is set last, because main() starts reporting through reporter_ as soon as it sees it.
        joinedInterface_ = index;
        reporter_.setInterfaceIndex(index);
        joined_ = true;
    }
    return result;
}

void RemoteIpListener::requestStop()
{
    // Set before the wake-up, so the woken thread finds it.
    stopping_ = true;
    if (wake_.isValid()) {
        unsigned long long one = 1;
        // Without the wake-up the thread stops at its next time-out.
        (void)wake_.write(&one);
    }
}

// The order matters. The lock is taken after the thread is joined, because that thread takes it
// too, in joinGroup() and addressesFor(): holding it while waiting for the thread could leave both
// waiting. The group is left while the socket is still open. A second call finds joined_ false and
// no socket, and does no harm.
int RemoteIpListener::stop()
{
    requestStop();
    Thread::stop();
    LockGuard guard(socketLock_);
    if (joined_ && socket_) {
        // Uses the index saved at the join; the interface may be gone by now and could not be
        // asked. A failure is just logged, as closing the socket ends the membership anyway.
        const ip_mreqn request = membership(joinedInterface_);
        if (::setsockopt(socket_->getRawFileDescriptor(), IPPROTO_IP, IP_DROP_MEMBERSHIP, &request,
                         sizeof(request)) != 0) {
            log()->log(Log::Error, "REMOTEIP", 0, "Leaving multicast group failed with error %s",
                       std::strerror(errno));
        }
    }
    joined_ = false;
    // Only after the join: no receive waits on the number any more.
    socket_.reset();
    wake_.close();
    return 0;
}

void RemoteIpListener::handleNetworkStatusChange(const NetworkHandlerThread::NetworkStatus* status)
{
    if (joined_ || stopping_ || status->address == IpV4Address()) {
        return;
    }
    // Made before the join, so that building the text cannot change errno on its way into the log
    // line.
    const std::string address = status->address.getAsString();
    if (joinGroup() != 0) {
        log()->log(Log::Error, "REMOTEIP", 0,
                   "Interface has an IP address %s, but joining multicast group failed with "
                   "error %s, keep trying...",
                   address.c_str(), std::strerror(errno));
    } else {
        log()->log(Log::Notice, "REMOTEIP", 0,
                   "Interface has an IP address %s, and multicast group is joined",
                   address.c_str());
    }
}

// The second occasion to join: the membership goes by interface index, so a link that is up is
// enough and no address is needed. Speed 0 stands for down or unknown.
void RemoteIpListener::handleInterfaceStatusChange(
    const NetworkHandlerThread::InterfaceStatus* status)
{
    if (joined_ || stopping_ || status->speed == 0) {
        return;
    }
    if (joinGroup() != 0) {
        log()->log(Log::Error, "REMOTEIP", 0,
                   "Interface is now up, but joining multicast group failed with error %s, keep "
                   "trying...",
                   std::strerror(errno));
    } else {
        log()->log(Log::Notice, "REMOTEIP", 0,
                   "Interface is now up, and multicast group is joined");
    }
}

// What a turn heard.
struct RemoteIpListener::Turn
{
    // The last accepted datagram, kept as raw bytes so that applyNewest() can examine it again. A
    // later accepted one overwrites it: of three in a turn, the third counts.
    bool haveNewest = false;
    uint8_t newest[kLongForm] = {};
    size_t newestLength = 0;
    IpV4Address newestSender;
    // Dropped in the turn, each said once at its end.
    unsigned int refused = 0;
    std::string lastRefusal;
    unsigned int fromItself = 0;
    IpV4Address lastOwnSender;
    // Answers fetched at first need and kept for the turn. haveAddresses and haveMac say that the
    // question was asked, macRead that it was answered.
    bool haveAddresses = false;
    ReachableSettings::Addresses addresses;
    bool haveMac = false;
    bool macRead = false;
    uint8_t mac[kMacSize] = {};

    // Keeps a count and the latest case. Datagrams with the verdict ignored are not counted, so
    // foreign traffic on the port leaves no line in the log.
    void noteDropped(Verdict verdict, const std::string& refusal, const IpV4Address& sender)
    {
        if (verdict == Verdict::refused) {
            ++refused;
            lastRefusal = refusal;
        } else if (verdict == Verdict::fromItself) {
            ++fromItself;
            lastOwnSender = sender;
        }
    }
};

void RemoteIpListener::main()
{
    // The monitor is asked for calls when the link is down or the join fails. After a join at this
    // point no calls are needed, and the listener stays unregistered.
    if (!networkHandlerThread_->isLinkUp()) {
        networkHandlerThread_->addChangeHandler(this);
    } else if (joinGroup() != 0) {
        log()->log(Log::Error, "REMOTEIP", 0,
                   "Joining multicast group failed with error %s, keep trying...",
                   std::strerror(errno));
        networkHandlerThread_->addChangeHandler(this);
    } else {
        log()->log(Log::Notice, "REMOTEIP", 0, "Multicast group is joined");
    }
    while (isRunning() && !stopping_) {
        if (joined_) {
            // Called before each turn, so about once a second: switches that track IGMP forward a
            // group just as long as members report it.
            reporter_.reportMembership<IgmpReporter::Version2>();
            if (listenOneTurn()) {
                return;
            }
        } else if (waitForWake(kTurnMs)) {
            return;
        }
    }
}

// True tells main() to end. A time-out gives false, so main() looks again within a second whether
// the monitor's thread has joined the group. An interrupted poll() returns -1 and counts as a
// time-out.
bool RemoteIpListener::waitForWake(int timeoutMs)
{
    pollfd wake = {wake_.getRawFileDescriptor(), POLLIN, 0};
    return ::poll(&wake, 1, timeoutMs) > 0 || stopping_;
}

bool RemoteIpListener::listenOneTurn()
{
    using Clock = std::chrono::steady_clock;
    Turn turn;
    // The end is fixed once, on a clock that does not jump with the time of day, so steady traffic
    // cannot stretch the turn: 300 ms into it, poll() waits at most 700 ms more.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kTurnMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // A negative number would make poll() wait without limit.
        if (left <= 0) {
            break;
        }
        pollfd waits[2] = {{socket_->getRawFileDescriptor(), POLLIN, 0},
                           {wake_.getRawFileDescriptor(), POLLIN, 0}};
        const int ready = ::poll(waits, 2, static_cast<int>(left));
        // A stop ends the turn at once, and a datagram accepted in it is not applied.
        if (stopping_ || (ready > 0 && (waits[1].revents & POLLIN) != 0)) {
            return true;
        }
        if (ready > 0 && (waits[0].revents & POLLIN) != 0) {
            readQueued(turn);
        }
    }
    applyNewest(turn);
    return stopping_;
}

void RemoteIpListener::readQueued(Turn& turn)
{
    for (unsigned int i = 0; i < kMostReadAtOnce; ++i) {
        // A longer datagram is read as its first 24 bytes.
        uint8_t data[kLongForm];
        iovec vector = {data, sizeof(data)};
        // Aligned, because the CMSG macros read the headers in place.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        sockaddr_in sender = {};
        msghdr message = {};
        message.msg_name = &sender;
        message.msg_namelen = sizeof(sender);
        message.msg_iov = &vector;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        // The loop reads until the queue is empty, so the last call must not block: it would hold
        // the thread beyond the turn's end and beyond a stop.
        const ssize_t received = ::recvmsg(socket_->getRawFileDescriptor(), &message, MSG_DONTWAIT);
        if (received < 0) {
            return;  // nothing more queued (or an error the next poll shows)
        }
        // Stays -1 without packet info, which cameFromUserInterface() turns away.
        int interfaceIndex = -1;
        for (cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr;
             item = CMSG_NXTHDR(&message, item)) {
            if (item->cmsg_level == IPPROTO_IP && item->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(item), sizeof(info));
                interfaceIndex = info.ipi_ifindex;
            }
        }
        // Settings come only from the user network, never from another port.
        if (!cameFromUserInterface(interfaceIndex)) {
            continue;
        }
        const size_t length = static_cast<size_t>(received);
        const IpV4Address from(sender.sin_addr.s_addr);
        NetworkNode::NetworkSettings settings;
        std::string refusal;
        // The verdict is what counts here; the settings are worked out again at the turn's end.
        const Verdict verdict = examine(data, length, from, turn, &settings, &refusal);
        if (verdict == Verdict::accepted) {
            turn.haveNewest = true;
            std::memcpy(turn.newest, data, length);
            turn.newestLength = length;
            turn.newestSender = from;
        } else {
            turn.noteDropped(verdict, refusal, from);
        }
    }
}

void RemoteIpListener::applyNewest(Turn& turn)
{
    logDropped(turn);
    if (!turn.haveNewest) {
        return;
    }
    // Examined again: the settings in force may have changed in the turn.
    NetworkNode::NetworkSettings settings;
    std::string refusal;
    // A fresh Turn, so the hardware address and the interfaces' addresses are read again and not
    // taken from the turn that has ended.
    Turn again;
    if (examine(turn.newest, turn.newestLength, turn.newestSender, again, &settings, &refusal) ==
        Verdict::accepted) {
        apply(settings, turn.newestSender);
    }
}

// Limits the log to two lines a turn: 500 refused datagrams give one line with the last reason and
// the count 500.
void RemoteIpListener::logDropped(const Turn& turn)
{
    if (turn.refused > 0) {
        log()->log(Log::Error, "REMOTEIP", 0, "Received addresses are not valid: %s (%u in a turn)",
                   turn.lastRefusal.c_str(), turn.refused);
    }
    if (turn.fromItself > 0) {
        log()->log(Log::Warning, "REMOTEIP", 0,
                   "Remote IP datagram from the controller itself (%s) ignored (%u in a turn)",
                   turn.lastOwnSender.getAsString().c_str(), turn.fromItself);
    }
}

bool RemoteIpListener::cameFromUserInterface(int interfaceIndex) const
{
    const int index = userInterfaceIndex();
    // The test for a positive index matters: a failed question gives -1, which would otherwise
    // equal the -1 of a datagram without packet info.
    return index > 0 && interfaceIndex == index;
}

bool RemoteIpListener::readMacAddress(uint8_t mac[kMacSize])
{
    ifreq answer;
    if (!askAboutUserInterface(SIOCGIFHWADDR, &answer)) {
        log()->log(Log::Error, "IP", 0, "Cannot retrieve mac address with error %s",
                   std::strerror(errno));
        return false;
    }
    std::memcpy(mac, answer.ifr_hwaddr.sa_data, kMacSize);
    return true;
}

// haveMac is set before the attempt, so a failure is remembered too: the rest of the turn gets
// null, with one log line rather than one for each datagram.
const uint8_t* RemoteIpListener::macFor(Turn& turn)
{
    if (!turn.haveMac) {
        turn.haveMac = true;
        turn.macRead = readMacAddress(turn.mac);
    }
    return turn.macRead ? turn.mac : nullptr;
}

// Reads the list once a turn, as macFor() does with the hardware address. After a failed read the
// list stays empty for the turn. The reference points into the turn and lives as long as it does.
const ReachableSettings::Addresses& RemoteIpListener::addressesFor(Turn& turn)
{
    if (!turn.haveAddresses) {
        turn.haveAddresses = true;
        LockGuard guard(socketLock_);
        // Without a socket there is no network of its own to ask; loopback
        // still counts as the controller's.
        if (socket_ &&
            !ReachableSettings::readAddresses(socket_->getRawFileDescriptor(), &turn.addresses)) {
            log()->log(Log::Error, "REMOTEIP", 0, "Cannot read the interfaces' addresses: %s",
                       std::strerror(errno));
        }
    }
    return turn.addresses;
}

// Length, signature, checksum and hardware address decide whether the datagram is meant for this
// controller; a mismatch is ignored without a word. After that the sender and the settings are
// judged, with verdicts that reach the log. settings is meaningful when accepted is returned,
// refusal when refused is.
RemoteIpListener::Verdict RemoteIpListener::examine(const uint8_t* data, size_t length,
                                                    const IpV4Address& sender, Turn& turn,
                                                    NetworkNode::NetworkSettings* settings,
                                                    std::string* refusal)
{
    // Must come first: the steps below read fixed offsets and data[length - 1], which an empty
    // datagram does not have.
    if (length != kLongForm && length != kShortForm) {
        return Verdict::ignored;
    }
    // First byte highest: 12 34 56 78 in hexadecimal gives 0x12345678 on any host. The casts come
    // before the shifts, since a byte promoted to int could overflow at 24.
    const uint32_t signature = static_cast<uint32_t>(data[kSignatureAt]) << 24 |
                               static_cast<uint32_t>(data[kSignatureAt + 1]) << 16 |
                               static_cast<uint32_t>(data[kSignatureAt + 2]) << 8 |
                               data[kSignatureAt + 3];
    if (signature != signature_ || checksum(data, length - 1) != data[length - 1]) {
        return Verdict::ignored;
    }
    const uint8_t* mac = macFor(turn);
    // The group's datagrams reach every member, so the hardware address picks out the one
    // controller meant.
    if (mac == nullptr || std::memcmp(mac, data + kMacAt, kMacSize) != 0) {
        return Verdict::ignored;
    }
    // A process on the controller reaches the socket through usr0's own
    // address as if from the user network.
    const ReachableSettings::Addresses& addresses = addressesFor(turn);
    if (ReachableSettings::isOwnAddress(sender, addresses)) {
        return Verdict::fromItself;
    }
    // Starts from the settings in force, so a datagram that turns DHCP on keeps the static values.
    NetworkNode::NetworkSettings current;
    configurator_->getNetwork(&current);
    *settings = current;
    // Any value but 0 turns DHCP on, and addresses in the datagram are then not read.
    if (data[kDhcpAt] != 0) {
        settings->dhcp = true;
        return Verdict::accepted;
    }
    settings->dhcp = false;
    // The short form names no addresses to use instead of DHCP.
    if (length != kLongForm) {
        *refusal = "no static addresses in a short datagram";
        return Verdict::refused;
    }
    settings->address = remoteAddressAt(data + kAddressAt);
    settings->netmask = remoteAddressAt(data + kAddressAt + 4);
    settings->gateway = remoteAddressAt(data + kAddressAt + 8);
    *refusal = ReachableSettings::refusal(*settings, interfaceName_, addresses);
    // The configurator is asked when the common rule found nothing, so a more exact reason is not
    // overwritten.
    if (refusal->empty() && (!configurator_->isValidAddress(settings->address) ||
                             !configurator_->isValidAddress(settings->netmask) ||
                             !configurator_->isValidAddress(settings->gateway))) {
        *refusal = "refused by the configurator";
    }
    return refusal->empty() ? Verdict::accepted : Verdict::refused;
}

// True when the settings were handed to the configurator, even if it failed; false when they are
// already in force.
bool RemoteIpListener::apply(const NetworkNode::NetworkSettings& settings,
                             const IpV4Address& sender)
{
    NetworkNode::NetworkSettings current;
    configurator_->getNetwork(&current);
    // A sender may repeat its datagram. Without this test each repetition would set the network up
    // again.
    if (settings == current) {
        return false;
    }
    // setNetwork() may write through its pointer, so it gets a copy and the log line describes the
    // settings as they were asked for.
    NetworkNode::NetworkSettings applied = settings;
    if (configurator_->setNetwork(&applied) != 0) {
        log()->log(Log::Error, "REMOTEIP", 0, "Error while setting up network");
    } else {
        // Who changed the controller's address, and to what: a change from
        // the network must not go unseen.
        log()->log(Log::Notice, "REMOTEIP", 0,
                   "Network settings from %s applied (%s), network service restarted",
                   sender.getAsString().c_str(), ReachableSettings::describe(settings).c_str());
    }
    return true;
}

// Takes one datagram through the same examination, logging and applying, at once and without a
// turn. The interface it arrived on is not looked at, as readQueued() does that for the socket.
// The result is the one of apply(), and false for a dropped datagram.
bool RemoteIpListener::processDatagram(const uint8_t* data, size_t length,
                                       const IpV4Address& sender)
{
    Turn turn;
    NetworkNode::NetworkSettings settings;
    std::string refusal;
    const Verdict verdict = examine(data, length, sender, turn, &settings, &refusal);
    if (verdict == Verdict::accepted) {
        return apply(settings, sender);
    }
    turn.noteDropped(verdict, refusal, sender);
    logDropped(turn);
    return false;
}
