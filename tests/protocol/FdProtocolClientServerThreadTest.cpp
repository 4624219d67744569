#include "protocol/FdProtocolClientServerThread.h"

#include "DispatchTestSupport.h"
#include "protocol/FdProtocolClient.h"
#include "runtime/DatagramReader.h"
#include "runtime/FileDescriptorReadWrite.h"
#include "runtime/SandboxPath.h"
#include "support/WaitUntil.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace {

using dispatch_test::FakeCoordinator;

// A client on a descriptor the test made.
class DescriptorClient : public FdProtocolClient
{
public:
    DescriptorClient(const char* clientName, int fd)
        : FdProtocolClient(ProtocolType::BX3, clientName)
    {
        device_ = std::make_unique<FileDescriptorReadWrite>(fd);
    }
    ~DescriptorClient() override { leaveCoordinator(); }
};

class FdProtocolClientServerThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProtocolClient::messageCoordinatorInstance = &coordinator;
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
        client = std::make_unique<DescriptorClient>("port", ends[0]);
        ASSERT_EQ(thread.start(), 0);
    }
    void TearDown() override
    {
        thread.stop();
        client.reset();
        ::close(ends[1]);
        ProtocolClient::messageCoordinatorInstance = nullptr;
    }

    void send(const std::string& bytes)
    {
        ASSERT_EQ(::send(ends[1], bytes.data(), bytes.size(), 0),
                  static_cast<ssize_t>(bytes.size()));
    }

    // The lines the client handed to the coordinator, once `count` came or
    // the time is up.
    std::vector<std::string> lines(size_t count, std::chrono::milliseconds timeout = kWaitTimeout)
    {
        std::vector<std::string> out;
        waitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(coordinator.mutex);
                out.clear();
                for (auto& entry : coordinator.lines) {
                    out.push_back(entry.second);
                }
                return out.size() >= count;
            },
            timeout);
        return out;
    }

    FakeCoordinator coordinator;
    FdProtocolClientServerThread thread{"FdClientHandler", 0, 500};
    int ends[2] = {-1, -1};
    std::unique_ptr<DescriptorClient> client;
};

TEST_F(FdProtocolClientServerThreadTest, HandsReceivedLinesToTheClient)
{
    thread.addProtocolClient(client.get());
    thread.addProtocolClient(client.get());  // served once
    EXPECT_TRUE(thread.isServed(client.get()));
    send("GET /T\r\nGET ");
    send("/T/A\n");
    EXPECT_EQ(lines(2), (std::vector<std::string>{"GET /T\r\n", "GET /T/A\n"}));
}

TEST_F(FdProtocolClientServerThreadTest, RemovedClientIsNoLongerRead)
{
    thread.addProtocolClient(client.get());
    thread.removeProtocolClient(client.get());
    EXPECT_FALSE(thread.isServed(client.get()));
    send("GET /T\r\n");
    EXPECT_TRUE(lines(1, std::chrono::milliseconds(800)).empty());

    thread.addProtocolClient(client.get());
    EXPECT_EQ(lines(1), std::vector<std::string>{"GET /T\r\n"});
}

// The coordinator busy, as when it waits for a request that disables a
// port: the client's line is taken, and its handling waits.
class HeldUpHandlingTest : public FdProtocolClientServerThreadTest
{
protected:
    void holdUpTheNextLine()
    {
        busy = std::unique_lock<std::mutex>(coordinator.mutex);
        thread.addProtocolClient(client.get());
        send("GET /T\r\n");
        // Read from the device once nothing is waiting there any more.
        ASSERT_TRUE(waitUntil([this] {
            char byte;
            return ::recv(ends[0], &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
        }));
    }

    std::unique_lock<std::mutex> busy;
};

TEST_F(HeldUpHandlingTest, ChangesToTheOtherClientsGoOnMeanwhile)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    DescriptorClient other("other", pair[0]);  // (it joins the coordinator)
    ASSERT_NO_FATAL_FAILURE(holdUpTheNextLine());
    auto changes = std::async(std::launch::async, [&] {
        thread.addProtocolClient(&other);
        const bool served = thread.isServed(&other);
        thread.removeProtocolClient(&other);
        return served;
    });
    const bool done = changes.wait_for(kWaitTimeout) == std::future_status::ready;
    busy.unlock();
    EXPECT_TRUE(done) << "the table was held while a client was handled";
    EXPECT_TRUE(changes.get());
    ::close(pair[1]);
    EXPECT_EQ(lines(1), std::vector<std::string>{"GET /T\r\n"});
}

TEST_F(HeldUpHandlingTest, RemovingTheClientInWorkWaitsForItsHandling)
{
    ASSERT_NO_FATAL_FAILURE(holdUpTheNextLine());
    auto removal =
        std::async(std::launch::async, [&] { thread.removeProtocolClient(client.get()); });
    // Room for a removal that wrongly returns at once to do so.
    EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    busy.unlock();
    EXPECT_EQ(removal.wait_for(kWaitTimeout), std::future_status::ready);
    EXPECT_FALSE(thread.isServed(client.get()));
    EXPECT_EQ(lines(1), std::vector<std::string>{"GET /T\r\n"});
}

TEST_F(FdProtocolClientServerThreadTest, EmptyReadChangesNothingAndTheDeviceIsServedAfterwards)
{
    thread.addProtocolClient(client.get());
    send("");  // an empty record: the read gives 0 bytes
    send("GET /T\n");
    EXPECT_EQ(lines(1), std::vector<std::string>{"GET /T\n"});
}

TEST_F(FdProtocolClientServerThreadTest, FailingReadsAreLoggedWithoutSpinning)
{
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    // A regular file is always ready; opened write-only, every read fails.
    const int fd = ::open(sandboxPath("write-only").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    DescriptorClient failing("failing", fd);
    thread.addProtocolClient(&failing);

    int errors = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        const std::string line = log.receive(100);
        if (line.find("failing: Read error: Bad file descriptor") != std::string::npos) {
            ++errors;
        }
    }
    thread.removeProtocolClient(&failing);
    // One failed read per rest of 500 ms, where a spinning loop would make
    // thousands.
    EXPECT_GE(errors, 1);
    EXPECT_LE(errors, 10);
}

TEST(FdProtocolClientServerThreadStop, StopCutsAnIdleWaitShort)
{
    constexpr unsigned int kSelectTimeoutMs = 5000;
    FdProtocolClientServerThread thread("FdClientHandler", 0, kSelectTimeoutMs);
    ASSERT_EQ(thread.start(), 0);
    // Time for the thread to settle into its wait, which stop must cut short.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(thread.stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(kSelectTimeoutMs / 2));
    EXPECT_EQ(thread.stop(), -1);
}

}  // namespace
