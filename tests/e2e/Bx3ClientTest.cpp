// The test controller itself: a line that arrives in pieces across a
// time-out is still read whole.
#include "Bx3Client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A daemon's side that writes exactly the bytes it is given.
class LineSource
{
public:
    // Binds to port 0, which lets the kernel pick a free port, and getsockname then tells which
    // one. If a step fails, port_ stays 0, which the test checks before it connects.
    LineSource()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ~LineSource()
    {
        if (peer_ >= 0) {
            ::close(peer_);
        }
        if (listener_ >= 0) {
            ::close(listener_);
        }
    }
    // A copy would own the same descriptors and close them a second time.
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;

    unsigned short port() const { return port_; }
    bool accept()
    {
        peer_ = ::accept(listener_, nullptr, nullptr);
        return peer_ >= 0;
    }
    bool write(const std::string& bytes)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into a failed send; otherwise SIGPIPE
        // would end the test process.
        return ::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

private:
    int listener_ = -1;
    int peer_ = -1;
    unsigned short port_ = 0;
};

TEST(Bx3ClientTest, ALineCutByATimeOutIsReadWholeOnceTheRestComes)
{
    LineSource source;
    ASSERT_NE(source.port(), 0);
    auto peer = std::make_unique<TcpTestPeer>();
    // Connecting before accept() works on a single thread: the kernel completes the connection in
    // the listen queue, and accept() then picks it up.
    ASSERT_TRUE(peer->connectTo(source.port()));
    ASSERT_TRUE(source.accept());
    Bx3Client client(std::move(peer));

    // Cut inside the text and between the line end's two bytes.
    ASSERT_TRUE(source.write("NEW /SYS/OB3/AV"));
    // No line end has come, so the 50 ms run out and the 15 characters stay in the client's
    // pending_.
    EXPECT_TRUE(client.notifications(1, 50).empty());
    ASSERT_TRUE(source.write("XPORT1\r"));
    // pending_ now ends in "\r" alone. Searching only newly received bytes for "\r\n" would miss
    // the pair once the "\n" follows by itself.
    EXPECT_TRUE(client.notifications(1, 50).empty());
    ASSERT_TRUE(source.write("\nCHG /SYS/OB3.Status=Operational\r\n"));
    // The leading "\n" completes the first line and the rest of the same write is the second, so
    // both must come out, in order and unbroken.
    EXPECT_EQ(
        client.notifications(2),
        (std::vector<std::string>{"NEW /SYS/OB3/AVXPORT1", "CHG /SYS/OB3.Status=Operational"}));
}

}  // namespace
