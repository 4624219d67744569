#pragma once

#include "runtime/FileDescriptor.h"

#include <linux/netlink.h>

// Receives every message that NetlinkSocket::handleIncomingData walks.
class NetlinkMessageHandler
{
public:
    virtual ~NetlinkMessageHandler() = default;
    virtual void handleMessage(nlmsghdr* message, const void* payload, unsigned payloadLength) = 0;
};

// A netlink socket towards the kernel: sends requests with increasing
// sequence numbers and walks each received buffer message by message.
// One thread owns a socket; nothing here locks.
class NetlinkSocket : public FileDescriptor
{
public:
    // One read takes at most this much; longer replies take several reads.
    static constexpr unsigned kReceiveBufferSize = 4096;
    static constexpr unsigned kHeaderLength = sizeof(nlmsghdr);

    using FileDescriptor::FileDescriptor;

    // Not owned; may be set after open().
    void setMessageHandler(NetlinkMessageHandler* handler) { handler_ = handler; }

    // Binds to the multicast groups of `groups`; the kernel picks the port
    // id. -1 and no descriptor kept when socket or bind fails.
    [[nodiscard]] int open(int protocol, unsigned short family, unsigned groups);

    // One message of payload length + header, written at once; returns
    // write's result.
    [[nodiscard]] int sendMessage(unsigned short type, const void* payload, unsigned length,
                                  unsigned short flags);

    // Reads one buffer and hands its messages on: 0, -1 when the read
    // fails, or the negative code of a kernel error reply.
    int handleIncomingData();

    // Walks a buffer already read; the same results as handleIncomingData.
    int handleBuffer(void* buffer, int length);

    // True when a whole message lies within the remaining bytes.
    static bool isLastMessageInBuffer(const nlmsghdr* message, int remaining);
    static nlmsghdr* getNextMessage(nlmsghdr* message, int remaining);
    static bool isDoneMessage(const nlmsghdr* message) { return message->nlmsg_type == NLMSG_DONE; }
    static bool isErrorMessage(const nlmsghdr* message)
    {
        return message->nlmsg_type == NLMSG_ERROR;
    }
    // 0 (an acknowledgement) also for an error message too short to carry
    // its code.
    static int getErrorCode(const nlmsghdr* message);
    static void* getPayload(nlmsghdr* message);
    // The bytes behind a family header of headerLength bytes.
    static int getPayloadLength(const nlmsghdr* message, int headerLength);
    static unsigned getMessageLength(unsigned length) { return length + kHeaderLength; }

    unsigned getNextSequenceNumber() const { return sequence_; }

private:
    static unsigned align(unsigned length) { return (length + 3u) & ~3u; }

    NetlinkMessageHandler* handler_ = nullptr;
    unsigned sequence_ = 0;
};
