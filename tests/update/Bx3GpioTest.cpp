// Reset lines driven as text-protocol properties: what reaches a protocol
// server at a board address of a namespace of the test's own, and what the
// pins and the manager answer.
#include "update/Bx3Gpio.h"
#include "update/Bx3GpioBus.h"
#include "update/Bx3ResetPinControlManager.h"

#include "support/TestNetworkNamespace.h"
#include "support/WaitUntil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bx3gpio {

const char* const kBoard = "172.16.16.0";

// A protocol server on TCP 6107 of the board address: each connection's
// bytes until the client ends it, and whether it ended with a reset (the
// client closed with answer bytes unread). Answers each line with `answer`
// once `release` is set.
class LineServer
{
public:
    // Recorded once the connection has ended, so a test that sees an entry sees it complete.
    struct Connection
    {
        std::string received;
        bool reset = false;
    };

    // The socket is made on a thread inside the namespace and stays bound to that namespace
    // afterwards, so serve() can run on an ordinary thread. If entering, binding or listening
    // fails, listen_ is -1 and no thread starts.
    explicit LineServer(const TestNetworkNamespace& ns)
    {
        ns.runInside([this] {
            listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_port = htons(Bx3Gpio::kPort);
            ::inet_pton(AF_INET, kBoard, &local.sin_addr);
            const int yes = 1;
            ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            if (::bind(listen_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
                ::listen(listen_, 16) != 0) {
                ::close(listen_);
                listen_ = -1;
            }
        });
        if (listen_ >= 0) {
            thread_ = std::thread([this] { serve(); });
        }
    }
    // The join comes before the close, so that serve() never polls a descriptor already closed.
    // Its short poll time-outs let it notice stop_ even while a client stays silent.
    ~LineServer()
    {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (listen_ >= 0) {
            ::close(listen_);
        }
    }

    bool isListening() const { return listen_ >= 0; }
    // A copy, in the order the clients were accepted, since serve() finishes one before taking the
    // next.
    std::vector<Connection> connections() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return done_;
    }
    // Counts a client as soon as it is accepted, while connections() shows it only after its end:
    // the difference lets a test catch a call in progress.
    std::size_t accepted() const { return accepted_.load(); }

    // Changed while the server runs: under the mutex.
    void setAnswer(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        answer_ = text;
    }
    // While false, the answer is held back; a test flips it from its own thread, hence the atomic.
    std::atomic<bool> release{true};

private:
    std::string currentAnswer() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return answer_;
    }

    // Serves one client at a time; others wait in the listen backlog. An outer round looks for a
    // client for up to 20 ms, an inner one for data for up to 10 ms, so both loops keep looking at
    // stop_.
    void serve()
    {
        while (!stop_) {
            pollfd ready{listen_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) {
                continue;
            }
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            ++accepted_;
            Connection connection;
            // Limits a connection to one answer: once it is sent, reply stays empty.
            bool answered = false;
            for (;;) {
                const std::string reply = answered ? std::string() : currentAnswer();
                // Answers only after a complete line. With no answer set the reply is empty and
                // the server stays silent, which is how a test shows that a call does not wait.
                if (!reply.empty() && connection.received.find("\r\n") != std::string::npos &&
                    release) {
                    answered = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) > 0;
                }
                // Polls instead of blocking in recv(), so that a changed release or answer is
                // picked up within about 10 ms although the client sends nothing more.
                pollfd data{fd, POLLIN, 0};
                if (::poll(&data, 1, 10) <= 0) {
                    if (stop_) {
                        break;
                    }
                    continue;
                }
                char buffer[256];
                const ssize_t length = ::recv(fd, buffer, sizeof buffer, 0);
                if (length <= 0) {
                    // A length of 0 is the client's FIN. On Linux, closing a TCP socket with
                    // received bytes still unread sends a reset, which shows up here as
                    // ECONNRESET.
                    connection.reset = length < 0 && errno == ECONNRESET;
                    break;
                }
                connection.received.append(buffer, static_cast<std::size_t>(length));
            }
            ::close(fd);
            std::lock_guard<std::mutex> guard(mutex_);
            done_.push_back(connection);
        }
    }

    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> accepted_{0};
    mutable std::mutex mutex_;
    std::vector<Connection> done_;
    std::string answer_;
    std::thread thread_;
};

class Bx3GpioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ns_.isReady());
        ASSERT_TRUE(ns_.addLoopbackAddress("172.16.255.254", 16));
    }

    // The connection moves its thread into the namespace: never the test's.
    static unsigned int onOwnThread(const std::function<ErrorCode()>& call)
    {
        // Starts away from 0, so that a call which never stored its result cannot pass for a
        // success.
        unsigned int result = 99;
        runOnOwnThread([&] { result = call().getLastError(); });
        return result;
    }

    // Waits for ended connections, not accepted ones, so their bytes and reset flag are final when
    // it returns true.
    bool waitForConnections(const LineServer& server, std::size_t count)
    {
        return waitUntil([&] { return server.connections().size() >= count; });
    }

    TestNetworkNamespace ns_;
};

// The server has no answer set, so set() returning 0 shows that it does not wait for one.
// configureOutput(true) must put the same line on the wire.
TEST_F(Bx3GpioTest, SetSendsOneLineAndClosesWithoutReading)
{
    LineServer server(ns_);
    ASSERT_TRUE(server.isListening());
    Bx3Gpio pin(IpV4Address(kBoard), "/SYS/IB1/DEBUG.reset", ns_.getPath());

    EXPECT_EQ(onOwnThread([&] { return pin.set(); }), 0u);
    ASSERT_TRUE(waitForConnections(server, 1));
    EXPECT_EQ(server.connections()[0].received, "SET /SYS/IB1/DEBUG.reset=true\r\n");
    EXPECT_FALSE(server.connections()[0].reset);

    EXPECT_EQ(onOwnThread([&] { return pin.configureOutput(true); }), 0u);
    ASSERT_TRUE(waitForConnections(server, 2));
    EXPECT_EQ(server.connections()[1].received, "SET /SYS/IB1/DEBUG.reset=true\r\n");
}

TEST_F(Bx3GpioTest, ClearWaitsForTheAnswerAndReadsAtMostTenBytes)
{
    LineServer server(ns_);
    ASSERT_TRUE(server.isListening());
    // This answer is 31 bytes long. A client that reads at most ten leaves at least 21 unread, so
    // its close must arrive as a reset.
    server.setAnswer("pw /SYS/IB1/DEBUG.reset=false\r\n");
    server.release = false;
    Bx3Gpio pin(IpV4Address(kBoard), "/SYS/IB1/DEBUG.reset", ns_.getPath());

    // Atomic because it is looked at while the caller still runs; result is a plain variable and
    // is read only after the join.
    std::atomic<bool> returned{false};
    unsigned int result = 99;
    std::thread caller([&] {
        result = pin.clear().getLastError();
        returned = true;
    });
    // Once the server has accepted, the call is under way and can be waiting for nothing but the
    // held answer.
    ASSERT_TRUE(waitUntil([&] { return server.accepted() == 1; }));
    // Looks over 50 ms for a return before the answer, which must not come.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load());
    server.release = true;
    caller.join();

    EXPECT_EQ(result, 0u);
    ASSERT_TRUE(waitForConnections(server, 1));
    EXPECT_EQ(server.connections()[0].received, "SET /SYS/IB1/DEBUG.reset=false\r\n");
    // Closed with the rest of the answer unread.
    EXPECT_TRUE(server.connections()[0].reset);
}

// The answer a clear waits for is judged: an error says the line was not
// driven, as the daemon answers when its expander refuses.
TEST_F(Bx3GpioTest, AClearTheServerRefusesIsNotDriven)
{
    // The first ten bytes of the second answer are "pE /SYS/IB", which end before the error text,
    // so the leading word has to tell the cases apart.
    const struct
    {
        const char* answer;
        unsigned int expected;
    } cases[] = {
        {"pw /SYS/IB1/DEBUG.reset=false\r\n", 0},
        {"pE /SYS/IB1/DEBUG.reset %E010: Internal error\r\n", 2},
        {"nE /SYS/IB1/DEBUG %E002: Not exists\r\n", 2},
    };
    LineServer server(ns_);
    ASSERT_TRUE(server.isListening());
    Bx3Gpio pin(IpV4Address(kBoard), "/SYS/IB1/DEBUG.reset", ns_.getPath());
    for (const auto& c : cases) {
        // If the server is still busy with the previous client, that one already has its single
        // answer, so the new text goes to the next connection.
        server.setAnswer(c.answer);
        EXPECT_EQ(onOwnThread([&] { return pin.clear(); }), c.expected) << c.answer;
    }
}

TEST_F(Bx3GpioTest, ARemotePinCannotBeReadAndAnUnreachableOneIsNotDriven)
{
    Bx3Gpio pin(IpV4Address(kBoard), "/SYS/IB1/DEBUG.reset", ns_.getPath());
    // Starts as true so that the check below shows that the refused reads left it alone.
    bool level = true;
    EXPECT_EQ(pin.getState(&level).getLastError(), 2u);
    EXPECT_EQ(pin.getOutputState(&level).getLastError(), 2u);
    EXPECT_TRUE(level);
    EXPECT_EQ(pin.configureInput().getLastError(), 2u);
    // Starts as the opposite of what is expected, so the call must really have written it.
    Gpio::Direction_t direction = Gpio::input;
    EXPECT_EQ(pin.getDirection(&direction).getLastError(), 0u);
    EXPECT_EQ(direction, Gpio::output);
    EXPECT_EQ(pin.configureOutputMode(Gpio::pushPull).getLastError(), 1u);

    // Nobody listens: the line was not driven.
    EXPECT_EQ(onOwnThread([&] { return pin.set(); }), 2u);
    EXPECT_EQ(onOwnThread([&] { return pin.clear(); }), 2u);
    Bx3GpioBus bus(IpV4Address(kBoard), ns_.getPath());
    EXPECT_EQ(onOwnThread([&] { return bus.setStatePin(5, false); }), 2u);
}

TEST_F(Bx3GpioTest, TheBusSendsEachSlotsSetResetLine)
{
    LineServer server(ns_);
    ASSERT_TRUE(server.isListening());
    Bx3GpioBus bus(IpV4Address(kBoard), ns_.getPath());
    // Covers pins 0 to 15 once each, listed by slot and not by number, since the numbers follow no
    // order along the slots.
    const struct
    {
        uint8_t pin;
        const char* slot;
    } table[] = {
        {5, "IB1"},  {10, "IB2"}, {3, "IB3"},  {12, "IB4"}, {1, "IB5"},  {14, "IB6"},
        {9, "OB1"},  {6, "OB2"},  {11, "OB3"}, {4, "OB4"},  {13, "OB5"}, {2, "OB6"},
        {15, "LS1"}, {0, "LS2"},  {7, "LS3"},  {8, "LS4"},
    };
    std::vector<std::string> expected;
    for (const auto& entry : table) {
        // Odd pins are driven false and even ones true, so both values appear: pin 5 gives "SET
        // /SYS/IB1/DEBUG.setReset=false", pin 10 gives "SET /SYS/IB2/DEBUG.setReset=true".
        const bool level = entry.pin % 2 == 0;
        EXPECT_EQ(onOwnThread([&] { return bus.setStatePin(entry.pin, level); }), 0u);
        expected.push_back(std::string("SET /SYS/") + entry.slot +
                           "/DEBUG.setReset=" + (level ? "true" : "false") + "\r\n");
        // One at a time, so the server's order is the calls'.
        ASSERT_TRUE(waitForConnections(server, expected.size()));
    }
    EXPECT_EQ(onOwnThread([&] { return bus.configureOutputPin(5, true); }), 0u);
    expected.push_back("SET /SYS/IB1/DEBUG.setReset=true\r\n");
    ASSERT_TRUE(waitForConnections(server, expected.size()));

    // The first number past the table. No line is added to the expected list, so the accepted
    // count at the end must still be 17: sixteen pins and the one configureOutputPin().
    EXPECT_EQ(onOwnThread([&] { return bus.setStatePin(16, true); }), Bx3GpioBus::kUnknownPin);
    std::vector<std::string> received;
    for (const LineServer::Connection& connection : server.connections()) {
        received.push_back(connection.received);
    }
    EXPECT_EQ(received, expected);
    EXPECT_EQ(server.accepted(), expected.size());
}

TEST_F(Bx3GpioTest, TheBusReadsAndBankWideOperationsAreRefused)
{
    Bx3GpioBus bus(IpV4Address(kBoard), nullptr);
    bool level = false;
    uint32_t values = 0;
    Gpio::Direction_t direction = Gpio::input;
    // The calls run in this order while the table is being filled; the loop below only judges the
    // results they left.
    const struct
    {
        const char* name;
        ErrorCode result;
        unsigned int expected;
    } cases[] = {
        {"configureInputPin", bus.configureInputPin(5), 1},
        {"configureInputMask", bus.configureInputMask(1), 1},
        {"configureOutputMask", bus.configureOutputMask(1, 1), 0},
        {"getDirectionPin", bus.getDirectionPin(5, &direction), 1},
        {"configureOutputModePin", bus.configureOutputModePin(5, Gpio::pushPull), 1},
        {"configurePushPullModeMask", bus.configurePushPullModeMask(1, Gpio::noPull), 1},
        {"getStatePin", bus.getStatePin(5, &level), 0},
        {"getStateBus", bus.getStateBus(&values), 1},
        {"getOutputStatePin", bus.getOutputStatePin(5, &level), 0},
        {"getOutputStateBus", bus.getOutputStateBus(&values), 1},
        {"setStateBus", bus.setStateBus(1), 1},
        {"setStateMask", bus.setStateMask(1, 1), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.getLastError(), c.expected) << c.name;
    }
    // The two single-pin reads return 0, yet level must still be false after them; direction keeps
    // its starting value because its call is refused.
    EXPECT_FALSE(level);
    EXPECT_EQ(direction, Gpio::input);
}

TEST_F(Bx3GpioTest, TheManagerGivesOnePinPerBoardOfItsTable)
{
    Bx3ResetPinControlManager manager;
    const struct
    {
        const char* address;
        const char* path;
    } table[] = {
        {"172.16.16.0", "/SYS/IB1/DEBUG.reset"}, {"172.16.16.5", "/SYS/IB6/DEBUG.reset"},
        {"172.16.8.0", "/SYS/OB1/DEBUG.reset"},  {"172.16.8.3", "/SYS/OB4/DEBUG.reset"},
        {"172.16.24.1", "/SYS/LS2/DEBUG.reset"}, {"172.16.24.2", "/SYS/LS3/DEBUG.reset"},
    };
    for (const auto& entry : table) {
        const auto pair = manager.getResetPinSemaphorePair(IpV4Address(entry.address));
        ASSERT_NE(pair.first, nullptr) << entry.address;
        ASSERT_NE(pair.second, nullptr);
        // The manager hands out the base type; the cast proves which pin class is behind it and
        // gives access to the property path.
        auto* pin = dynamic_cast<Bx3Gpio*>(pair.first);
        ASSERT_NE(pin, nullptr);
        EXPECT_STREQ(pin->getPropertyPath(), entry.path);
        // Asking again must give the same two pointers, not a new pin or semaphore for the same
        // board.
        EXPECT_EQ(manager.getResetPinSemaphorePair(IpV4Address(entry.address)), pair);
    }
    // An address outside the table gives a pair of nulls here and a null pointer from
    // acquireResetPin(), so callers have to check before use.
    EXPECT_EQ(manager.getResetPinSemaphorePair(IpV4Address("172.16.16.100")),
              ResetPinControlManagerBase::PinSemaphorePair(nullptr, nullptr));
    EXPECT_EQ(manager.acquireResetPin(IpV4Address("172.16.99.9")), nullptr);
    std::shared_ptr<Gpio> held = manager.acquireResetPin(IpV4Address(kBoard));
    // The acquired pin is the very object the pair names, not a copy.
    EXPECT_EQ(held.get(), manager.getResetPinSemaphorePair(IpV4Address(kBoard)).first);
}

}  // namespace bx3gpio
