/*
 * Sets up a link to an emulated board and runs a thread that passes the board's bytes to a mounted
 * device. connectLink() opens the stream, waits until the board counts the connection and only
 * then starts the reader. The reader works on a bare descriptor and a bare buffer pointer, so
 * SetUp(), TearDown(), connectLink() and disconnectLink() are ordered to stop it before its stream
 * or device goes away.
 */
#include "BoardLinkFixture.h"

#include "runtime/SocketAddress.h"
#include "runtime/TcpConnectorStream.h"

#include <poll.h>

namespace board_link_test {

TestBoardLink::TestBoardLink(const char* id) : ConnectableDevice(ConnectionStateCounted), id_(id) {}

bool TestBoardLink::connect(const char* netnsPath, const char* address, unsigned short port)
{
    SocketAddress target(address, port);
    auto stream = std::make_shared<TcpConnectorStream>(&target, netnsPath);
    bool connected = false;
    // Entering the namespace is for good: not on the test's thread.
    runOnOwnThread([&] { connected = stream->init() == 0 && stream->connect() == 0; });
    setTcpStream(stream);
    return connected;
}

void TestBoardLink::closeStream()
{
    std::shared_ptr<TcpStream> stream = getTcpStream();
    if (stream) {
        stream->close();
    }
}

void LinkReader::start(TcpStream* stream, Bx3ResponseBuffer* buffer)
{
    // Joins an earlier reader first: assigning to a std::thread that is still joinable ends the
    // process.
    stop();
    running_ = true;
    ended_ = false;
    const int fd = stream->getRawFileDescriptor();
    thread_ = std::thread([this, fd, buffer] {
        while (running_.load()) {
            pollfd ready = {fd, POLLIN, 0};
            // The 100 ms limit lets the loop see running_ go false on a silent link, so stop()
            // does not hang in join().
            if (::poll(&ready, 1, 100) <= 0) {
                continue;
            }
            char chunk[1024];
            const ssize_t n = ::read(fd, chunk, sizeof chunk - 1);
            if (n <= 0) {
                break;
            }
            // The read leaves one byte free: at most 1023 bytes arrive, and the terminator then
            // lands in chunk[1023].
            chunk[n] = '\0';
            buffer->processRawData(chunk);
        }
        // Set after stop() as well, not only when the stream ends.
        ended_ = true;
    });
}

void LinkReader::stop()
{
    running_ = false;
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool LinkReader::waitForEnd(int timeoutMs)
{
    return eventually([this] { return ended_.load(); }, timeoutMs);
}

bool eventually(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void BoardLinkTest::SetUp()
{
    ASSERT_TRUE(control_.isReady());
    ASSERT_TRUE(control_.addLoopbackAddress(kControlAddress, kControlPrefix));
    board_ = std::make_unique<sim::BoardEmulator>(sim::BoardEmulator::Kind::IB, 1, kBoardAddress,
                                                  control_.getPath());
    ASSERT_TRUE(board_->start());
    device_ = std::make_unique<MountedDevice>("MNT", &link_, &log_);
    connectLink();
}

void BoardLinkTest::TearDown()
{
    reader_.stop();
    device_.reset();
    if (board_) {
        board_->stop();
    }
}

void BoardLinkTest::connectLink()
{
    reader_.stop();
    ASSERT_TRUE(link_.connect(control_.getPath(), kBoardAddress));
    // A TCP connect can succeed before the other side has accepted it, hence the wait.
    ASSERT_TRUE(board_->waitForConnectionCount(1, kPatienceMs));
    reader_.start(link_.getTcpStream().get(), device_.get());
}

void BoardLinkTest::disconnectLink()
{
    reader_.stop();
    link_.closeStream();
}

}  // namespace board_link_test
