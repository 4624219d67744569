#include "protocol/FdProtocolClientServerThread.h"

#include "DispatchTestSupport.h"
#include "protocol/FdProtocolClient.h"
#include "runtime/DatagramReader.h"
#include "runtime/FileDescriptorReadWrite.h"
#include "runtime/SandboxPath.h"
#include "support/ReturnsInTime.h"
#include "support/ThreadState.h"
#include "support/WaitUntil.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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
        ProtocolClient::messageCoordinatorInstance = &coordinator_;
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends_), 0);
        client_ = std::make_unique<DescriptorClient>("port", ends_[0]);
        ASSERT_EQ(thread_.start(), 0);
    }
    void TearDown() override
    {
        thread_.stop();
        client_.reset();
        ::close(ends_[1]);
        ProtocolClient::messageCoordinatorInstance = nullptr;
    }

    void send(const std::string& bytes)
    {
        ASSERT_EQ(::send(ends_[1], bytes.data(), bytes.size(), 0),
                  static_cast<ssize_t>(bytes.size()));
    }

    // The lines the client handed to the coordinator, once `count` came or
    // the time is up.
    std::vector<std::string> lines(size_t count, std::chrono::milliseconds timeout = kWaitTimeout)
    {
        std::vector<std::string> out;
        waitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(coordinator_.mutex);
                out.clear();
                for (auto& entry : coordinator_.lines) {
                    out.push_back(entry.second);
                }
                return out.size() >= count;
            },
            timeout);
        return out;
    }

    FakeCoordinator coordinator_;
    FdProtocolClientServerThread thread_{"FdClientHandler", 0, 500};
    int ends_[2] = {-1, -1};
    std::unique_ptr<DescriptorClient> client_;
};

TEST_F(FdProtocolClientServerThreadTest, HandsReceivedLinesToTheClient)
{
    thread_.addProtocolClient(client_.get());
    thread_.addProtocolClient(client_.get());  // served once
    EXPECT_TRUE(thread_.isServed(client_.get()));
    send("GET /T\r\nGET ");
    send("/T/A\n");
    EXPECT_EQ(lines(2), (std::vector<std::string>{"GET /T\r\n", "GET /T/A\n"}));
}

TEST_F(FdProtocolClientServerThreadTest, RemovedClientIsNoLongerRead)
{
    thread_.addProtocolClient(client_.get());
    thread_.removeProtocolClient(client_.get());
    EXPECT_FALSE(thread_.isServed(client_.get()));
    send("GET /T\r\n");
    EXPECT_TRUE(lines(1, std::chrono::milliseconds(800)).empty());

    thread_.addProtocolClient(client_.get());
    EXPECT_EQ(lines(1), std::vector<std::string>{"GET /T\r\n"});
}

// A device with too many requests in work is read no more until one of
// them ends; what it sends meanwhile waits in the device.
TEST_F(FdProtocolClientServerThreadTest, ADeviceWithTooManyRequestsInWorkIsReadOnceOneEnds)
{
    // A wait longer than the test: only the end of a request ends it.
    FdProtocolClientServerThread slow{"FdClientHandler", 0, 3600 * 1000};
    slow.addProtocolClient(client_.get());
    ASSERT_EQ(slow.start(), 0);
    std::string burst;
    for (int i = 0; i < ProtocolClient::kMaxPendingCommands; ++i) {
        burst += "GET /T\r\n";
    }
    send(burst);
    ASSERT_EQ(lines(ProtocolClient::kMaxPendingCommands).size(),
              static_cast<std::size_t>(ProtocolClient::kMaxPendingCommands));
    ASSERT_TRUE(waitUntil([&] { return !client_->mayRead(); }));

    send("GET /T/A\r\n");
    // Not read meanwhile, looked at for 300 ms.
    EXPECT_EQ(lines(ProtocolClient::kMaxPendingCommands + 1, std::chrono::milliseconds(300)).size(),
              static_cast<std::size_t>(ProtocolClient::kMaxPendingCommands));
    client_->setRemoveable(true);
    const std::vector<std::string> all = lines(ProtocolClient::kMaxPendingCommands + 1);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(ProtocolClient::kMaxPendingCommands + 1));
    EXPECT_EQ(all.back(), "GET /T/A\r\n");
    slow.removeProtocolClient(client_.get());
    EXPECT_EQ(slow.stop(), 0);
}

// A device cut off for the bytes it left unread has no connection to drop:
// once nothing of it is in work, it is registered again and its lines are
// taken again.
TEST_F(FdProtocolClientServerThreadTest, ADeviceCutOffIsServedAgainOnceNothingOfItIsInWork)
{
    client_->setRemoveable(false);
    client_->setCutOff(true);
    FdProtocolClientServerThread thread{"FdClientHandler", 0, 500};
    thread.addProtocolClient(client_.get());
    ASSERT_EQ(thread.start(), 0);
    send("GET /T\r\n");
    // Read and dropped: one of its requests is still in work.
    ASSERT_TRUE(waitUntil([&] {
        char byte = 0;
        return ::recv(ends_[0], &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
    }));
    EXPECT_TRUE(lines(0).empty());

    client_->setRemoveable(true);
    send("GET /T/A\r\n");
    EXPECT_EQ(lines(1), std::vector<std::string>{"GET /T/A\r\n"});
    EXPECT_FALSE(client_->isCutOff());
    {
        std::lock_guard<std::mutex> lock(coordinator_.mutex);
        EXPECT_EQ(std::count(coordinator_.added.begin(), coordinator_.added.end(), client_.get()),
                  2);
    }
    thread.removeProtocolClient(client_.get());
    EXPECT_EQ(thread.stop(), 0);
}

// The coordinator busy, as when it waits for a request that disables a
// port: the client's line is taken, and its handling waits.
class HeldUpHandlingTest : public FdProtocolClientServerThreadTest
{
protected:
    void holdUpTheNextLine()
    {
        busy_ = std::unique_lock<std::mutex>(coordinator_.mutex);
        thread_.addProtocolClient(client_.get());
        send("GET /T\r\n");
        // Read from the device once nothing is waiting there any more.
        ASSERT_TRUE(waitUntil([this] {
            char byte;
            return ::recv(ends_[0], &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
        }));
    }

    std::unique_lock<std::mutex> busy_;
};

TEST_F(HeldUpHandlingTest, ChangesToTheOtherClientsGoOnMeanwhile)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    DescriptorClient other("other", pair[0]);  // (it joins the coordinator)
    ASSERT_NO_FATAL_FAILURE(holdUpTheNextLine());
    auto changes = std::async(std::launch::async, [&] {
        thread_.addProtocolClient(&other);
        const bool served = thread_.isServed(&other);
        thread_.removeProtocolClient(&other);
        return served;
    });
    const bool done = changes.wait_for(kWaitTimeout) == std::future_status::ready;
    busy_.unlock();
    EXPECT_TRUE(done) << "the table was held while a client was handled";
    EXPECT_TRUE(changes.get());
    ::close(pair[1]);
    EXPECT_EQ(lines(1), std::vector<std::string>{"GET /T\r\n"});
}

TEST_F(HeldUpHandlingTest, RemovingTheClientInWorkWaitsForItsHandling)
{
    ASSERT_NO_FATAL_FAILURE(holdUpTheNextLine());
    std::atomic<pid_t> removing{0};
    auto removal = std::async(std::launch::async, [&] {
        removing = currentThreadId();
        thread_.removeProtocolClient(client_.get());
    });
    const auto returned = [&] {
        return removal.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    // Waiting for the handling, or (wrongly) back at once.
    EXPECT_TRUE(waitUntil([&] { return isBlocked(removing) || returned(); }));
    EXPECT_FALSE(returned()) << "the removal did not wait for the handling";
    busy_.unlock();
    EXPECT_EQ(removal.wait_for(kWaitTimeout), std::future_status::ready);
    EXPECT_FALSE(thread_.isServed(client_.get()));
    EXPECT_EQ(lines(1), std::vector<std::string>{"GET /T\r\n"});
}

TEST_F(FdProtocolClientServerThreadTest, EmptyReadChangesNothingAndTheDeviceIsServedAfterwards)
{
    thread_.addProtocolClient(client_.get());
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
    thread_.addProtocolClient(&failing);

    const auto isError = [](const std::string& line) {
        return line.find("failing: Read error: Bad file descriptor") != std::string::npos;
    };
    const auto firstBy = std::chrono::steady_clock::now() + kWaitTimeout;
    bool first = false;
    while (!first && std::chrono::steady_clock::now() < firstBy) {
        first = isError(log.receive(100));
    }
    ASSERT_TRUE(first) << "no read error was logged";
    // Counted for 1.5 s after the first: one failed read per rest of 500 ms,
    // where a spinning loop would make thousands.
    int errors = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        if (isError(log.receive(100))) {
            ++errors;
        }
    }
    thread_.removeProtocolClient(&failing);
    EXPECT_LE(errors, 10);
}

TEST(FdProtocolClientServerThreadStop, StopCutsAnIdleWaitShort)
{
    // Longer than any test waits: only a wake-up can end it.
    constexpr unsigned int kSelectTimeoutMs = 3600 * 1000;
    FdProtocolClientServerThread thread("IdleFdHandler", 0, kSelectTimeoutMs);
    ASSERT_EQ(thread.start(), 0);
    ASSERT_TRUE(waitUntil([] { return isBlocked(threadNamed("IdleFdHandler")); }))
        << "the thread never waited";
    EXPECT_TRUE(returnsInTime("stop of a waiting thread", [&] { EXPECT_EQ(thread.stop(), 0); }));
    EXPECT_EQ(thread.stop(), -1);
}

}  // namespace
