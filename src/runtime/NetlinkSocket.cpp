/*
 * Frames, sends and receives netlink messages on a raw socket. open must succeed first, since
 * sendMessage and handleIncomingData both use the descriptor it stores. handleIncomingData reads
 * one buffer, drops it when another process sent it, and otherwise leaves it to handleBuffer,
 * which walks the messages in order and calls the handler, if one is set. The walk checks each
 * length field against the bytes left before it uses the message.
 */
#include "runtime/NetlinkSocket.h"

#include <sys/socket.h>
#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <vector>

static_assert(NetlinkSocket::kHeaderLength == 16, "netlink header is 16 bytes");

int NetlinkSocket::open(int protocol, unsigned short family, unsigned groups)
{
    close();
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        return -1;
    }
    sockaddr_nl address;
    memset(&address, 0, sizeof(address));
    address.nl_family = family;
    address.nl_pid = 0;
    address.nl_groups = groups;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) < 0) {
        ::close(fd);
        return -1;
    }
    // Stored only once bind has succeeded, so the failure path above has just the local fd to
    // close.
    setRawFileDescriptor(fd);
    return 0;
}

int NetlinkSocket::sendMessage(unsigned short type, const void* payload, unsigned length,
                               unsigned short flags)
{
    // A 20-byte payload makes a 36-byte message. The zero fill means that a null payload with a
    // length goes out as that many zero bytes.
    std::vector<uint8_t> message(getMessageLength(length), 0);
    nlmsghdr header;
    memset(&header, 0, sizeof(header));
    header.nlmsg_len = static_cast<uint32_t>(message.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = flags;
    // The number sent is the one getNextSequenceNumber returned before this call; it is used up
    // even when the write fails.
    header.nlmsg_seq = sequence_++;
    header.nlmsg_pid = static_cast<uint32_t>(getpid());
    memcpy(message.data(), &header, sizeof(header));
    if (length > 0 && payload != nullptr) {
        memcpy(message.data() + kHeaderLength, payload, length);
    }
    return static_cast<int>(::write(getRawFileDescriptor(), message.data(), message.size()));
}

int NetlinkSocket::handleIncomingData()
{
    // nlmsghdr-aligned, so that every message of the walk is aligned too.
    alignas(nlmsghdr) uint8_t buffer[kReceiveBufferSize] = {};
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    ssize_t received = ::recvfrom(getRawFileDescriptor(), buffer, sizeof(buffer), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received < 0) {
        return -1;
    }
    // Only the kernel (port id 0) answers requests and reports changes: a
    // process on the same protocol could otherwise forge them.
    if (from.ss_family == AF_NETLINK && reinterpret_cast<const sockaddr_nl*>(&from)->nl_pid != 0) {
        // The foreign datagram is consumed and reported like a normal read, without reaching the
        // handler.
        return 0;
    }
    return handleBuffer(buffer, static_cast<int>(received));
}

int NetlinkSocket::handleBuffer(void* buffer, int length)
{
    nlmsghdr* message = static_cast<nlmsghdr*>(buffer);
    int remaining = length;
    while (isLastMessageInBuffer(message, remaining)) {
        if (isErrorMessage(message)) {
            int code = getErrorCode(message);
            // Code 0 is an acknowledgement and goes on to the handler; a negative code ends the
            // walk, so later messages in the buffer are not delivered.
            if (code < 0) {
                return code;
            }
        }
        if (handler_ != nullptr) {
            handler_->handleMessage(message, getPayload(message),
                                    static_cast<unsigned>(getPayloadLength(message, 0)));
        }
        // Tested after the handler call, so the handler sees the end marker too.
        if (isDoneMessage(message)) {
            return 0;
        }
        // nlmsg_len leaves out the padding between messages: a length of 18 steps 20 bytes. If the
        // last message has no padding behind it, 20 exceeds the 18 remaining, and the walk stops
        // here.
        int step = static_cast<int>(align(message->nlmsg_len));
        if (step >= remaining) {
            break;
        }
        remaining -= step;
        message = getNextMessage(message, remaining);
    }
    return 0;
}

bool NetlinkSocket::isLastMessageInBuffer(const nlmsghdr* message, int remaining)
{
    // The size test comes first, so nlmsg_len is read only when a whole header is there.
    return remaining >= static_cast<int>(kHeaderLength) && message->nlmsg_len >= kHeaderLength &&
           message->nlmsg_len <= static_cast<unsigned>(remaining);
}

nlmsghdr* NetlinkSocket::getNextMessage(nlmsghdr* message, int /*remaining*/)
{
    return reinterpret_cast<nlmsghdr*>(reinterpret_cast<uint8_t*>(message) +
                                       align(message->nlmsg_len));
}

int NetlinkSocket::getErrorCode(const nlmsghdr* message)
{
    if (message->nlmsg_len < kHeaderLength + sizeof(int32_t)) {
        return 0;
    }
    int32_t code;
    memcpy(&code, reinterpret_cast<const uint8_t*>(message) + kHeaderLength, sizeof(code));
    return code;
}

void* NetlinkSocket::getPayload(nlmsghdr* message)
{
    return reinterpret_cast<uint8_t*>(message) + kHeaderLength;
}

int NetlinkSocket::getPayloadLength(const nlmsghdr* message, int headerLength)
{
    // The header sum is rounded up to 4: a 1-byte family header puts the payload at 20, so a
    // 40-byte message leaves 20. Negative when the message is shorter than its headers.
    return static_cast<int>(message->nlmsg_len) -
           static_cast<int>(align(static_cast<unsigned>(headerLength) + kHeaderLength));
}
