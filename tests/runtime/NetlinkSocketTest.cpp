/*
 * Drives NetlinkSocket in two ways: with hand-built buffers sent through a local datagram pair,
 * and in real exchanges with the kernel. MessageBuffer lays out the messages, NetlinkWalk writes
 * them to its end of the pair and lets the socket read them, and the handler set on the socket
 * collects what is handed on. The result of handleIncomingData tells how the walk ended: 0, a
 * negative error code from the kernel, or -1 for a failed read. A handler has to be set before the
 * data is read in order to see its messages.
 */
#include "runtime/NetlinkSocket.h"

#include <gtest/gtest.h>

#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Seen
{
    uint16_t type;
    uint32_t seq;
    std::string payload;
    unsigned payloadLength;
};

// Copies the fields and payload of each message during the call, so the tests do not depend on the
// receive buffer afterwards.
class RecordingNetlinkHandler : public NetlinkMessageHandler
{
public:
    void handleMessage(nlmsghdr* message, const void* payload, unsigned payloadLength) override
    {
        seen.push_back({message->nlmsg_type, message->nlmsg_seq,
                        std::string(static_cast<const char*>(payload), payloadLength),
                        payloadLength});
    }
    std::vector<uint16_t> types() const
    {
        std::vector<uint16_t> result;
        for (const auto& s : seen) {
            result.push_back(s.type);
        }
        return result;
    }
    std::vector<Seen> seen;
};

// Builds a receive buffer message by message, each at a 4-byte boundary.
class MessageBuffer
{
public:
    MessageBuffer& add(uint16_t type, const std::string& payload, uint32_t seq = 0)
    {
        pad();
        nlmsghdr header{};
        // The length covers header and payload but not the padding behind them. A 17-byte payload
        // gives 16 + 17 = 33, and the next message then starts at offset 36.
        header.nlmsg_len = static_cast<uint32_t>(sizeof(header) + payload.size());
        header.nlmsg_type = type;
        header.nlmsg_seq = seq;
        append(&header, sizeof(header));
        append(payload.data(), payload.size());
        return *this;
    }
    MessageBuffer& error(int32_t code)
    {
        // An error payload is the code followed by the header of the request it answers, here all
        // zeros: 4 + 16 = 20 bytes. Code 0 makes it an acknowledgement.
        std::string payload(sizeof(int32_t) + sizeof(nlmsghdr), '\0');
        memcpy(&payload[0], &code, sizeof(code));
        return add(NLMSG_ERROR, payload);
    }
    // The start of a message whose length claims more than the buffer holds.
    MessageBuffer& cut(uint16_t type, uint32_t claimedLength)
    {
        pad();
        nlmsghdr header{};
        header.nlmsg_len = claimedLength;
        header.nlmsg_type = type;
        append(&header, sizeof(header));
        // Only 20 bytes are really there, 16 of header and 4 of payload, so claimedLength has to
        // be larger than that for the message to count as cut.
        append("abcd", 4);
        return *this;
    }
    MessageBuffer& raw(const void* data, size_t length)
    {
        append(data, length);
        return *this;
    }
    std::string bytes() const
    {
        // Uses length_ rather than the size of the word storage, so the unused bytes of the last
        // word are not sent.
        return std::string(reinterpret_cast<const char*>(bytes_.data()), length_);
    }

private:
    void pad()
    {
        // Rounds up to a multiple of 4: 33 becomes 36, while 36 stays as it is. The words added by
        // resize are zero, and so is the padding.
        length_ = (length_ + 3) & ~size_t(3);
        bytes_.resize((length_ + 3) / 4);
    }
    void append(const void* data, size_t length)
    {
        // Resizing may move the storage, so the write address is worked out only afterwards.
        bytes_.resize((length_ + length + 3) / 4);
        memcpy(reinterpret_cast<char*>(bytes_.data()) + length_, data, length);
        length_ += length;
    }
    std::vector<uint32_t> bytes_;  // word storage keeps the headers aligned
    size_t length_ = 0;
};

// A netlink socket fed from the other end of a datagram pair, so that the
// whole read-and-walk path runs on hand-built buffers.
class NetlinkWalk : public ::testing::Test
{
protected:
    NetlinkWalk()
    {
        int fds[2];
        // Datagram sockets keep message boundaries, so each write by the test reaches the socket
        // as one separate buffer.
        EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds));
        peer_ = fds[0];
        socket_ = std::make_unique<NetlinkSocket>(fds[1]);
        socket_->setMessageHandler(&handler_);
    }
    ~NetlinkWalk() override { ::close(peer_); }

    // Sends one buffer and lets the socket handle it, returning the result of the walk. Writing
    // first means there is data waiting when the socket reads.
    int deliver(const std::string& bytes)
    {
        EXPECT_EQ(static_cast<ssize_t>(bytes.size()), ::write(peer_, bytes.data(), bytes.size()));
        return socket_->handleIncomingData();
    }
    std::string receiveSent()
    {
        char buffer[NetlinkSocket::kReceiveBufferSize];
        // Blocks until a datagram is there, so this may only be called after something has been
        // sent.
        ssize_t n = ::read(peer_, buffer, sizeof(buffer));
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }

    // Declared before socket_, which holds a pointer to it, so the handler is destroyed after the
    // socket.
    RecordingNetlinkHandler handler_;
    std::unique_ptr<NetlinkSocket> socket_;

private:
    int peer_ = -1;
};

TEST_F(NetlinkWalk, AKernelErrorEndsTheWalkWithItsCode)
{
    MessageBuffer buffer;
    buffer.error(-EINVAL).add(RTM_NEWADDR, "addr");
    // EINVAL is 22. The error is returned instead of being handed to the handler, and the address
    // message behind it is no longer reached.
    EXPECT_EQ(-22, deliver(buffer.bytes()));
    EXPECT_TRUE(handler_.seen.empty());
}

TEST_F(NetlinkWalk, AcknowledgementAndDoneReachTheHandlerAndDoneEndsTheWalk)
{
    MessageBuffer buffer;
    buffer.error(0).add(RTM_NEWLINK, "link").add(NLMSG_DONE, "").add(RTM_NEWADDR, "late");
    EXPECT_EQ(0, deliver(buffer.bytes()));
    // The error message with code 0 is handed on like an ordinary message, and "late" is missing
    // because it follows NLMSG_DONE.
    EXPECT_EQ((std::vector<uint16_t>{NLMSG_ERROR, RTM_NEWLINK, NLMSG_DONE}), handler_.types());
}

TEST_F(NetlinkWalk, ACutMessageAtTheEndIsNotHandedOn)
{
    MessageBuffer buffer;
    // The messages take 21 and 22 bytes, so they start at 0 and 24 and the cut one at 48. The
    // buffer ends at 68, far short of the 200 bytes claimed from there.
    buffer.add(RTM_NEWLINK, "first", 1).add(RTM_NEWADDR, "second", 2).cut(RTM_NEWADDR, 200);
    EXPECT_EQ(0, deliver(buffer.bytes()));
    ASSERT_EQ(2u, handler_.seen.size());
    EXPECT_EQ(1u, handler_.seen[0].seq);
    EXPECT_EQ(2u, handler_.seen[1].seq);
}

TEST_F(NetlinkWalk, PayloadsFollowUnpaddedLengthsAtAlignedOffsets)
{
    MessageBuffer buffer;
    buffer.add(RTM_NEWLINK, "seventeen bytes!!").add(RTM_NEWADDR, "x").add(RTM_NEWROUTE, "");
    EXPECT_EQ(0, deliver(buffer.bytes()));
    ASSERT_EQ(3u, handler_.seen.size());
    EXPECT_EQ("seventeen bytes!!", handler_.seen[0].payload);
    // The length is 17, not the padded 20. The next headers lie at 36 and, after 17 more bytes, at
    // 56.
    EXPECT_EQ(17u, handler_.seen[0].payloadLength);
    EXPECT_EQ("x", handler_.seen[1].payload);
    EXPECT_EQ(0u, handler_.seen[2].payloadLength);
}

TEST_F(NetlinkWalk, MalformedHeadersStopTheWalk)
{
    // A length of 0 would make the walk spin in place.
    nlmsghdr tooShort{};
    tooShort.nlmsg_len = 0;
    tooShort.nlmsg_type = RTM_NEWLINK;
    MessageBuffer shortHeader;
    shortHeader.raw(&tooShort, sizeof(tooShort));
    EXPECT_EQ(0, deliver(shortHeader.bytes()));

    MessageBuffer fragment;
    // Six bytes cannot hold a 16-byte header, so nothing in them may be taken for a message.
    fragment.raw("\x20\0\0\0\x10\0", 6);
    EXPECT_EQ(0, deliver(fragment.bytes()));

    // An error message without room for its code counts as an acknowledgement.
    nlmsghdr bareError{};
    bareError.nlmsg_len = sizeof(bareError);
    bareError.nlmsg_type = NLMSG_ERROR;
    MessageBuffer bare;
    bare.raw(&bareError, sizeof(bareError));
    EXPECT_EQ(0, deliver(bare.bytes()));
    // The handler has recorded across all three deliveries, so the two malformed buffers added
    // nothing.
    EXPECT_EQ((std::vector<uint16_t>{NLMSG_ERROR}), handler_.types());
}

TEST_F(NetlinkWalk, WithoutAHandlerMessagesAreWalkedAndDropped)
{
    socket_->setMessageHandler(nullptr);
    MessageBuffer buffer;
    buffer.add(RTM_NEWLINK, "a").error(-EPERM);
    // The code comes from the second message, which shows that the walk went past the first one
    // without a handler to call.
    EXPECT_EQ(-EPERM, deliver(buffer.bytes()));
}

TEST_F(NetlinkWalk, AFailingReadIsMinusOne)
{
    NetlinkSocket closed;
    EXPECT_EQ(-1, closed.handleIncomingData());
}

TEST_F(NetlinkWalk, SentMessagesCarryCountingSequenceNumbers)
{
    const char payload[] = {1, 2, 3, 4, 5};
    for (uint32_t expectedSeq = 0; expectedSeq < 3; ++expectedSeq) {
        // 16 bytes of header and 5 of payload: the result and nlmsg_len both count 21, without
        // padding to 24.
        EXPECT_EQ(21, socket_->sendMessage(RTM_GETLINK, payload, sizeof(payload),
                                           NLM_F_REQUEST | NLM_F_DUMP));
        std::string sent = receiveSent();
        ASSERT_EQ(21u, sent.size());
        nlmsghdr header;
        // Copied out because the bytes of a string need not be aligned for a header.
        memcpy(&header, sent.data(), sizeof(header));
        EXPECT_EQ(21u, header.nlmsg_len);
        EXPECT_EQ(RTM_GETLINK, header.nlmsg_type);
        EXPECT_EQ(NLM_F_REQUEST | NLM_F_DUMP, header.nlmsg_flags);
        EXPECT_EQ(expectedSeq, header.nlmsg_seq);
        EXPECT_EQ(static_cast<uint32_t>(getpid()), header.nlmsg_pid);
        EXPECT_EQ(std::string(payload, sizeof(payload)), sent.substr(16));
    }
    EXPECT_EQ(3u, socket_->getNextSequenceNumber());
}

TEST(NetlinkSocketAccessors, LengthsAndBounds)
{
    alignas(nlmsghdr) uint8_t storage[64] = {};
    auto* header = reinterpret_cast<nlmsghdr*>(storage);
    header->nlmsg_len = 16 + 16 + 5;  // a 16-byte family header and 5 bytes
    // From a message of 37 bytes, 16 go to the netlink header and 16 to the family header, which
    // leaves 5.
    EXPECT_EQ(5, NetlinkSocket::getPayloadLength(header, 16));
    EXPECT_EQ(21, NetlinkSocket::getPayloadLength(header, 0));
    EXPECT_EQ(1, NetlinkSocket::getPayloadLength(header, 17));  // 17 + 16 rounds up to 36
    EXPECT_EQ(21u, NetlinkSocket::getMessageLength(5));
    // The message is 37 bytes long, so it exactly fills 37 bytes, does not fit into 36, and 15
    // bytes do not even hold its header.
    EXPECT_TRUE(NetlinkSocket::isLastMessageInBuffer(header, 37));
    EXPECT_FALSE(NetlinkSocket::isLastMessageInBuffer(header, 36));
    EXPECT_FALSE(NetlinkSocket::isLastMessageInBuffer(header, 15));
    // 37 rounds up to 40, where the next header would start.
    EXPECT_EQ(storage + 40, reinterpret_cast<uint8_t*>(NetlinkSocket::getNextMessage(header, 37)));
    EXPECT_EQ(storage + 16, static_cast<uint8_t*>(NetlinkSocket::getPayload(header)));
}

// The kernel itself: a link dump of this network namespace lists "lo".
class LinkNames : public NetlinkMessageHandler
{
public:
    void handleMessage(nlmsghdr* message, const void* payload, unsigned) override
    {
        // The end marker reaches the handler as a message, and this flag tells the reading loop to
        // stop.
        if (message->nlmsg_type == NLMSG_DONE) {
            done = true;
            return;
        }
        if (message->nlmsg_type != RTM_NEWLINK) {
            return;
        }
        const auto* info = static_cast<const ifinfomsg*>(payload);
        const int length = NetlinkSocket::getPayloadLength(message, sizeof(ifinfomsg));
        // RTA_OK and RTA_NEXT mix int and unsigned; the same walk, in sizes.
        std::size_t left = length > 0 ? static_cast<std::size_t>(length) : 0;
        const char* at = reinterpret_cast<const char*>(IFLA_RTA(info));
        while (left >= sizeof(rtattr)) {
            const auto* a = reinterpret_cast<const rtattr*>(at);
            // An attribute shorter than its own header would stall the walk, and one longer than
            // what is left would lead past the message.
            if (a->rta_len < sizeof(rtattr) || a->rta_len > left) {
                break;
            }
            if (a->rta_type == IFLA_IFNAME) {
                names.push_back(static_cast<const char*>(RTA_DATA(a)));
            }
            const std::size_t step = RTA_ALIGN(a->rta_len);
            // The aligned step can exceed what is left: a last attribute of 7 bytes has a step of
            // 8. Subtracting it would wrap the unsigned count, so the walk ends here.
            if (step >= left) {
                break;
            }
            left -= step;
            at += step;
        }
    }
    std::vector<std::string> names;
    bool done = false;
};

TEST(NetlinkSocketKernel, DumpsTheLinksOfThisNamespace)
{
    NetlinkSocket socket;
    ASSERT_EQ(0, socket.open(NETLINK_ROUTE, AF_NETLINK, 0)) << strerror(errno);
    LinkNames handler;
    socket.setMessageHandler(&handler);
    ifinfomsg request{};
    request.ifi_family = AF_UNSPEC;
    ASSERT_GT(
        socket.sendMessage(RTM_GETLINK, &request, sizeof(request), NLM_F_REQUEST | NLM_F_DUMP), 0);
    // A dump can arrive in several datagrams, so reading goes on until the handler has seen
    // NLMSG_DONE, for at most 100 reads.
    for (int reads = 0; !handler.done && reads < 100; ++reads) {
        ASSERT_EQ(0, socket.handleIncomingData());
    }
    EXPECT_TRUE(handler.done);
    EXPECT_NE(handler.names.end(), std::find(handler.names.begin(), handler.names.end(), "lo"));
}

TEST(NetlinkSocketKernel, AMessageFromAnotherProcessIsIgnored)
{
    NetlinkSocket socket;
    ASSERT_EQ(0, socket.open(NETLINK_ROUTE, AF_NETLINK, 0)) << strerror(errno);
    RecordingNetlinkHandler handler;
    socket.setMessageHandler(&handler);
    sockaddr_nl own{};
    socklen_t length = sizeof own;
    // The kernel chose the port id when the socket was opened, so it has to be asked for.
    ASSERT_EQ(
        0, getsockname(socket.getRawFileDescriptor(), reinterpret_cast<sockaddr*>(&own), &length));

    // A user-space sender addresses the socket's port id directly.
    const int forger = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    ASSERT_GE(forger, 0);
    const std::string forged = MessageBuffer().add(RTM_NEWLINK, "forged").bytes();
    ASSERT_EQ(static_cast<ssize_t>(forged.size()),
              sendto(forger, forged.data(), forged.size(), 0,
                     reinterpret_cast<const sockaddr*>(&own), sizeof own));
    // The datagram is read and dropped without an error. Its sender has a nonzero port id, while
    // messages from the kernel carry 0.
    EXPECT_EQ(0, socket.handleIncomingData());
    EXPECT_TRUE(handler.seen.empty());
    ::close(forger);
}

TEST(NetlinkSocketKernel, AFailedOpenKeepsNoDescriptor)
{
    NetlinkSocket socket;
    // 1000 lies beyond the protocol numbers netlink supports, so no socket can be created.
    EXPECT_EQ(-1, socket.open(1000, AF_NETLINK, 0));
    EXPECT_FALSE(socket.isValid());
}

}  // namespace
