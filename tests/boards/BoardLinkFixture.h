#pragma once

// A board link as the daemon has one, inside a test's own control network:
// an emulated board at a slot address, a connectable device holding the TCP
// stream to it, a mounted device over that stream and a reader thread that
// hands the board's bytes to the device, as the link reader does.

#include "boards/ConnectableDevice.h"
#include "boards/MountedDevice.h"
#include "objecttree/RecordingLog.h"
#include "sim/BoardEmulator.h"
#include "support/TestNetworkNamespace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace board_link_test {

// The control network's own address: every 172.16.x.y is local then.
constexpr const char* kControlAddress = "172.16.255.254";
constexpr unsigned int kControlPrefix = 16;
// IB1 with board emulation (its slot address plus 100).
constexpr const char* kBoardAddress = "172.16.16.100";
// Generous: a loaded 2-core machine stretches a board's start to many
// seconds; a passing test never waits this long.
constexpr int kPatienceMs = 60000;

// The board's side of the connection as a Board holds it.
class TestBoardLink : public ConnectableDevice
{
public:
    explicit TestBoardLink(const char* id = "IB1");

    const char* getId() const override { return id_.c_str(); }
    // A board allows every OPEN and CLOSE while it initialises.
    bool areAllOpenCloseCommandsAllowed() override { return initializing_.load(); }
    void setInitializing(bool initializing) { initializing_ = initializing; }

    // A fresh stream connected from inside the namespace; false when the
    // board did not accept it.
    bool connect(const char* netnsPath, const char* address,
                 unsigned short port = sim::BoardEmulator::kBoardPort);
    // Keeps the stream object, closed, as a board does between connections.
    void closeStream();
    void dropStream() { setTcpStream(nullptr); }

private:
    std::string id_;
    std::atomic<bool> initializing_{false};
};

// Reads the stream and feeds the device until the stream ends.
class LinkReader
{
public:
    LinkReader() = default;
    ~LinkReader() { stop(); }
    void start(TcpStream* stream, Bx3ResponseBuffer* buffer);
    void stop();
    bool waitForEnd(int timeoutMs);

private:
    std::atomic<bool> running_{false};
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

// Waits on a condition with a deadline.
bool eventually(const std::function<bool()>& condition, int timeoutMs = kPatienceMs);

class BoardLinkTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects the link (again) and starts reading it.
    void connectLink();
    void disconnectLink();

    TestNetworkNamespace control_;
    std::unique_ptr<sim::BoardEmulator> board_;
    TestBoardLink link_;
    RecordingLog log_;
    std::unique_ptr<MountedDevice> device_;
    LinkReader reader_;
};

}  // namespace board_link_test
