/*
 * Builds IGMP membership reports byte by byte, IP header included, and sends them through a raw
 * socket. sendReport joins the two halves: buildReport fills the packet and its checksums, then
 * sendRawPacket opens a fresh socket for that one packet and reports the first step that fails.
 * The interface index is the one member that changes after construction; it is atomic because
 * other threads may set it.
 */
#include "network/IgmpReporter.h"

#include "runtime/FileDescriptor.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/NetworkNamespace.h"

#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace {

const IpV4Address kAllIgmpv3Routers(224, 0, 0, 22);

constexpr uint8_t kVersion2Report = 0x16;
constexpr uint8_t kVersion3Report = 0x22;
constexpr uint8_t kChangeToExcludeMode = 4;

void putWord(std::vector<uint8_t>& packet, size_t at, uint16_t hostOrder)
{
    // Shifts give network order on any host: 0x1234 is stored as 0x12, 0x34.
    packet[at] = static_cast<uint8_t>(hostOrder >> 8);
    packet[at + 1] = static_cast<uint8_t>(hostOrder & 0xFF);
}

void putAddress(std::vector<uint8_t>& packet, size_t at, const IpV4Address& address)
{
    // Already in network order, so the bytes are copied unchanged; memcpy also spares the packet
    // offset any alignment demand.
    const unsigned int word = address.getAddressInNetworkOrder();
    std::memcpy(&packet[at], &word, sizeof(word));
}

// The field at "at" must still be zero when this runs, because it lies inside the summed range.
void putChecksum(std::vector<uint8_t>& packet, size_t at, size_t from, size_t length)
{
    const uint16_t checksum = IgmpReporter::calculateChecksum(&packet[from], length);
    std::memcpy(&packet[at], &checksum, sizeof(checksum));
}

uint16_t randomIdentification()
{
    // One generator per thread, seeded on first use, so concurrent senders need no lock.
    static thread_local std::mt19937 generator{std::random_device{}()};
    return static_cast<uint16_t>(generator());
}

}  // namespace

IgmpReporter::IgmpReporter(IpV4Address group, const char* namespacePath)
    : log_(LogPool::getInstance()->getLog("IgmpReporter", LOG_LOCAL0)),
      group_(group),
      namespacePath_(namespacePath)
{}

uint16_t IgmpReporter::calculateChecksum(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    // Written as at + 1 < length because length - 1 would wrap for an empty buffer.
    for (size_t at = 0; at + 1 < length; at += 2) {
        uint16_t word;
        std::memcpy(&word, bytes + at, sizeof(word));
        sum += word;
    }
    if (length % 2 != 0) {
        const uint8_t last[2] = {bytes[length - 1], 0};
        uint16_t word;
        std::memcpy(&word, last, sizeof(word));
        sum += word;
    }
    // Two folds are needed, as the first can carry again: 0x1FFFF becomes 0x10000, then 0x10001,
    // of which the low 16 bits, 0x0001, are the folded sum.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

std::vector<uint8_t> IgmpReporter::buildReport(IgmpVersion version, IpV4Address group,
                                               uint16_t identification)
{
    const size_t size = version == Version2 ? kVersion2Size : kVersion3Size;
    std::vector<uint8_t> packet(size, 0);
    // IP version 4 and a header of 6 words of 4 bytes: the 24 bytes of kIpHeaderSize, option
    // included.
    packet[0] = 0x46;
    putWord(packet, 2, static_cast<uint16_t>(size));
    putWord(packet, 4, identification);
    packet[8] = 1;  // TTL: the report stays on the link
    packet[9] = IPPROTO_IGMP;
    putAddress(packet, 16, version == Version2 ? group : kAllIgmpv3Routers);
    packet[20] = 0x94;  // Router Alert
    packet[21] = 0x04;
    if (version == Version2) {
        packet[24] = kVersion2Report;
        putAddress(packet, 28, group);
    } else {
        packet[24] = kVersion3Report;
        // One group record. Its source count at offset 34 stays zero, so "exclude" excludes nobody
        // and the group is joined for every sender.
        putWord(packet, 30, 1);
        packet[32] = kChangeToExcludeMode;
        putAddress(packet, 36, group);
    }
    // Both checksums come last, once the bytes they cover are final.
    putChecksum(packet, 26, kIpHeaderSize, size - kIpHeaderSize);
    putChecksum(packet, 10, 0, kIpHeaderSize);
    return packet;
}

int IgmpReporter::sendReport(IgmpVersion version)
{
    const std::vector<uint8_t> packet = buildReport(version, group_, randomIdentification());
    sockaddr_in destination = {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(kPort);
    // Taken from the packet's own header, so the socket address and the IP destination cannot
    // differ.
    std::memcpy(&destination.sin_addr, &packet[16], sizeof(destination.sin_addr));
    return sendRawPacket(destination, packet.data(), packet.size());
}

int IgmpReporter::sendRawPacket(const sockaddr_in& destination, const void* packet, size_t length)
{
    if (::getuid() != 0) {
        log_->log(Log::Error, "sendRawPacket", static_cast<unsigned int>(errno),
                  "Creating raw socket requires root access!");
        return -1;
    }
    // Must come before socket(): a socket belongs to the namespace its thread is in when it is
    // created. The thread is not moved back afterwards.
    if (namespacePath_ != nullptr) {
        // Where it cannot be entered, the thread stays where it is.
        (void)NetworkNamespace::enter(namespacePath_);
    }
    FileDescriptor socket(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_IGMP));
    if (!socket.isValid()) {
        // Saved before logging, which may itself change errno.
        const int error = errno;
        log_->log(Log::Error, "sendRawPacket", static_cast<unsigned int>(error),
                  "Creating raw socket failed with %s", std::strerror(error));
        return error;
    }
    // Tells the kernel that the packet brings its own IP header; without it a second one would be
    // put in front.
    const int on = 1;
    if (::setsockopt(socket.getRawFileDescriptor(), IPPROTO_IP, IP_HDRINCL, &on, sizeof(on)) != 0) {
        const int error = errno;
        log_->log(Log::Error, "sendRawPacket", static_cast<unsigned int>(error),
                  "Setting raw socket options failed with %s", std::strerror(error));
        return error;
    }
    // Loaded once, so the test and the call below see the same index even if another thread
    // changes it meanwhile.
    const ip_mreqn outgoing = {{}, {}, interfaceIndex_.load()};
    if (outgoing.imr_ifindex > 0 &&
        ::setsockopt(socket.getRawFileDescriptor(), IPPROTO_IP, IP_MULTICAST_IF, &outgoing,
                     sizeof(outgoing)) != 0) {
        const int error = errno;
        log_->log(Log::Error, "sendRawPacket", static_cast<unsigned int>(error),
                  "Setting raw socket options failed with %s", std::strerror(error));
        return error;
    }
    if (::sendto(socket.getRawFileDescriptor(), packet, length, 0,
                 reinterpret_cast<const sockaddr*>(&destination), sizeof(destination)) < 0) {
        const int error = errno;
        log_->log(Log::Error, "sendRawPacket", static_cast<unsigned int>(error),
                  "Sending data on raw socket failed with %s", std::strerror(error));
        return error;
    }
    return 0;
}
