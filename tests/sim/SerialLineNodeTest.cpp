/*
 * Runs the simulated serial line from both of its ends: SerialPort opens the device path, and a
 * Unix stream socket stands for whatever is plugged in outside. The fixture installs the chassis's
 * terminal layer before a test body runs and takes it out afterwards. The tests compare what the
 * port or the socket returns with what the node holds and what the chassis logged.
 */
#include "sim/SerialLineNode.h"

#include "FrameDevicesFixture.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/SerialPort.h"
#include "runtime/hw/TerminalIo.h"
#include "support/WaitUntil.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

class SerialLineNodeTest : public FrameDevicesFixture
{
protected:
    void SetUp() override
    {
        FrameDevicesFixture::SetUp();
        bxr::TerminalIo::install(&chassis_->terminalIo());
        line_ = chassis_->findNode<sim::SerialLineNode>("/dev/ttymxc0");
        ASSERT_NE(line_, nullptr);
    }
    void TearDown() override
    {
        // peer_ stays -1 in a test that never called plugIn, so there is then nothing to close.
        if (peer_ >= 0) {
            ::close(peer_);
        }
        // The node and the installed terminal layer both come from the chassis, so they are let go
        // before the base fixture tears down.
        line_.reset();
        bxr::TerminalIo::install(nullptr);
        FrameDevicesFixture::TearDown();
    }

    // Connects to the outside end of the line. The relay takes the peer over
    // before it passes on what the peer sends, so a test that speaks first
    // finds the line connected when the answer comes.
    void plugIn()
    {
        peer_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zeroed structure and the limit of one byte less than the array leave a terminating
        // zero, however long root_ is.
        strncpy(address.sun_path, (root_ + "/sim/ttymxc0.sock").c_str(),
                sizeof(address.sun_path) - 1);
        ASSERT_EQ(::connect(peer_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }

    // What arrives on fd within the time, up to `expected` bytes.
    static std::string receive(int fd, size_t expected)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
        // A stream may hand over the text in pieces, so reads are collected until enough has come.
        // Polling in steps of 100 ms keeps the deadline checked even when nothing arrives.
        while (text.size() < expected && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) == 1) {
                char buffer[256];
                const ssize_t n = ::read(fd, buffer, sizeof(buffer));
                // Zero is the end of the stream and a negative count an error; what came before is
                // still returned.
                if (n <= 0) {
                    break;
                }
                text.append(buffer, static_cast<size_t>(n));
            }
        }
        return text;
    }

    std::shared_ptr<sim::SerialLineNode> line_;
    int peer_ = -1;
};

TEST_F(SerialLineNodeTest, KeepsEverySettingThePortAsksForAndLogsIt)
{
    SerialPort port;
    SerialPortSettings settings{SerialPortBaudrate::Baud9600, SerialPortDataBits::Seven,
                                SerialPortParity::Even, SerialPortStopBits::Two};
    ASSERT_EQ(port.open(bxr::SystemRoot::resolve("/dev/ttymxc0").c_str(), &settings), 0);

    // Data bits and stop bits stay as opened, so the second line reads 7M2: only the rate and the
    // parity letter differ from 7E2.
    settings.parity = SerialPortParity::Mark;
    settings.baudrate = SerialPortBaudrate::Baud115200;
    EXPECT_EQ(port.configureSerialPort(&settings), 0);

    EXPECT_EQ(newLinesOf("serial"),
              (Lines{"serial /dev/ttymxc0 9600 7E2", "serial /dev/ttymxc0 115200 7M2"}));
    EXPECT_EQ(sim::SerialLineNode::describe(line_->getAttributes()), "115200 7M2");
}

TEST_F(SerialLineNodeTest, CarriesBytesBothWaysToThePeerOfTheLine)
{
    SerialPort port;
    SerialPortSettings settings{SerialPortBaudrate::Baud115200, SerialPortDataBits::Eight,
                                SerialPortParity::None, SerialPortStopBits::One};
    ASSERT_EQ(port.open(bxr::SystemRoot::resolve("/dev/ttymxc0").c_str(), &settings), 0);
    plugIn();

    ASSERT_EQ(::write(peer_, "GET /\r\n", 7), 7);
    EXPECT_EQ(receive(port.getRawFileDescriptor(), 7), "GET /\r\n");
    ASSERT_EQ(port.write("pr\r\n", 4), 4);
    EXPECT_EQ(receive(peer_, 4), "pr\r\n");

    EXPECT_EQ(newLinesOf("serial /dev/ttymxc0 rx"),
              Lines{"serial /dev/ttymxc0 rx 47 45 54 20 2F 0D 0A"});
    EXPECT_EQ(newLinesOf("serial /dev/ttymxc0 tx"), Lines{"serial /dev/ttymxc0 tx 70 72 0D 0A"});
}

TEST_F(SerialLineNodeTest, FaultsFailTheOpenOrTheSettings)
{
    SerialPort port;
    SerialPortSettings settings{SerialPortBaudrate::Baud115200, SerialPortDataBits::Eight,
                                SerialPortParity::None, SerialPortStopBits::One};
    // Without a count the fault holds until it is replaced. With a count of 1, as below, it fails
    // one open and the next on the same port succeeds.
    chassis_->faults().set("/dev/ttymxc0", sim::FaultKind::missing);
    EXPECT_EQ(port.open(bxr::SystemRoot::resolve("/dev/ttymxc0").c_str(), &settings), -1);
    EXPECT_EQ(errno, ENOENT);

    chassis_->faults().set("/dev/ttymxc0", sim::FaultKind::error, 1);
    EXPECT_EQ(port.open(bxr::SystemRoot::resolve("/dev/ttymxc0").c_str(), &settings), -1);
    EXPECT_EQ(port.open(bxr::SystemRoot::resolve("/dev/ttymxc0").c_str(), &settings), 0);
}

}  // namespace
