#include "protocol/SerialProtocolClient.h"

#include "ControlPortStandIns.h"
#include "DispatchTestSupport.h"
#include "ProtocolDoubles.h"
#include "objecttree/ChildNodeNameList.h"
#include "protocol/FdProtocolClientServerThread.h"
#include "runtime/DatagramReader.h"
#include "runtime/SandboxPath.h"
#include "runtime/hw/SerialPort.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using protocol_test::subscriptionsOf;

using control_ports::StandIns;
using dispatch_test::CoordinatorTest;
using dispatch_test::kChildrenOfT;
using dispatch_test::RecordingClient;

// A serial control port on a pseudo-terminal, served by the real
// coordinator and command processor.
class SerialProtocolClientTest : public CoordinatorTest
{
protected:
    // The port is open and enabled before the thread starts, so the first request of a test
    // already finds it served.
    void SetUp() override
    {
        CoordinatorTest::SetUp();
        ASSERT_EQ(client_.open(), 0);
        ASSERT_EQ(client_.enable(), 0);
        ASSERT_EQ(thread_.start(), 0);
    }
    void TearDown() override
    {
        // The thread stops first, so it serves no request while the base fixture is being taken
        // down.
        thread_.stop();
        CoordinatorTest::TearDown();
    }

    // Whatever the port writes within a short while.
    std::string quietOutput() { return ports_.serialOutput(1, 300); }

    StandIns ports_;
    FdProtocolClientServerThread thread_{"FdClientHandler", 0, 500};
    SerialProtocolClient client_{&thread_, "/dev/ttymxc0"};
};

TEST_F(SerialProtocolClientTest, AnswersRequestsOnThePort)
{
    EXPECT_EQ(client_.getName().data(), std::string("/dev/ttymxc0"));
    EXPECT_EQ(client_.getInterfaceType(), 1u);
    EXPECT_EQ(client_.getProtocolType(), ProtocolType::BX3);

    ports_.sendSerial("GET /T\r\n");
    EXPECT_EQ(ports_.serialOutput(std::string(kChildrenOfT).size()), kChildrenOfT);

    // A request in pieces, and two in one write.
    ports_.sendSerial("GET /T");
    // This write completes "GET /T/A.x" and brings a second request that ends in a bare "\n". Both
    // give the same 13-byte reply, so 26 bytes are expected.
    ports_.sendSerial("/A.x\r\nGET /T/A.x\n");
    const std::string reply = "pw /T/A.x=1\r\n";
    EXPECT_EQ(ports_.serialOutput(2 * reply.size()), reply + reply);
}

TEST_F(SerialProtocolClientTest, ALineHoldingANulIsRefusedAndTheNextLineRunsOnItsOwn)
{
    // The length must be given, as a string built from the literal alone would end at the NUL
    // after 14 characters. The first line takes 19 bytes with its NUL and line end, the second 12,
    // together 31.
    ports_.sendSerial(std::string("SET /T.Text=ab\0cd\r\nGET /T/A.x\r\n", 31));
    const std::string expected = "-E SET /T.Text=ab %E001: Syntax error\r\npw /T/A.x=1\r\n";
    EXPECT_EQ(ports_.serialOutput(expected.size()), expected);
    char stored[64] = {};
    ASSERT_EQ(tree_.text->getValue(stored, sizeof stored), BX3_OK);
    // The refused SET stored nothing, not even the "ab" in front of the NUL.
    EXPECT_STREQ(stored, "");
}

TEST_F(SerialProtocolClientTest, DisabledPortIsNotServedAndLosesItsSubscriptions)
{
    ports_.sendSerial("OPEN /T\r\n");
    // Taking the 7 bytes of this reply proves that the subscription exists, and leaves no output
    // behind that would disturb the quiet checks below.
    ASSERT_EQ(ports_.serialOutput(7), "o- /T\r\n");

    ASSERT_EQ(client_.disable(), 0);
    EXPECT_FALSE(client_.isEnabled());
    EXPECT_TRUE(subscriptionsOf(&client_).empty());
    // This changes a property of the node the port had subscribed to, so a subscription left over
    // would show up as output.
    dispatch_test::FixtureTree::set(*tree_.text, "unseen");
    ports_.sendSerial("GET /T\r\n");
    EXPECT_EQ(quietOutput(), "");

    // Input that arrived while disabled is dropped on enabling.
    ASSERT_EQ(client_.enable(), 0);
    EXPECT_EQ(quietOutput(), "");
    ports_.sendSerial("GET /T\r\n");
    EXPECT_EQ(ports_.serialOutput(std::string(kChildrenOfT).size()), kChildrenOfT);
}

TEST_F(SerialProtocolClientTest, RequestOnThePortCanDisableThePortItself)
{
    // The action runs while the port's own request is in work, so the client is disabled from
    // within the command it sent.
    tree_.hook->setAction([this] { client_.disable(); });
    ports_.sendSerial("CALL /HOOK:run()\r\n");
    EXPECT_EQ(quietOutput(), "");  // its own reply is not written any more
    ports_.sendSerial("GET /T\r\n");
    EXPECT_EQ(quietOutput(), "");

    // Another controller enables it again.
    RecordingClient other("other");
    // The disabled port cannot carry the request that enables it, so the hook gets a new action
    // and a second client calls it.
    tree_.hook->setAction([this] { EXPECT_EQ(client_.enable(), 0); });
    ASSERT_TRUE(exchange(other, "CALL /HOOK:run()\r\n", "mO /HOOK:run=\r\n"));
    ports_.sendSerial("GET /T\r\n");
    EXPECT_EQ(ports_.serialOutput(std::string(kChildrenOfT).size()), kChildrenOfT);
}

TEST_F(SerialProtocolClientTest, SubscribedPortReceivesNotifications)
{
    ports_.sendSerial("OPEN /T\r\n");
    ASSERT_EQ(ports_.serialOutput(7), "o- /T\r\n");
    RecordingClient other("other");
    ASSERT_TRUE(exchange(other, "SET /T.Text=new\r\n", "pw /T.Text=new\r\n"));
    const std::string change = "CHG /T.Text=new\r\n";
    EXPECT_EQ(ports_.serialOutput(change.size()), change);

    // Drops the subscriptions directly on the client, without a request from the port.
    client_.clearSubscriptions();
    EXPECT_TRUE(subscriptionsOf(&client_).empty());
}

TEST_F(SerialProtocolClientTest, EmptyResponseWritesNothingAndIsNoError)
{
    // The reader is opened before the response is sent, so that a logged write error would reach
    // it.
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    client_.setResponse(String(""));
    client_.sendResponse();
    EXPECT_EQ(quietOutput(), "");
    EXPECT_TRUE(log.nothingArrives(200));
}

TEST_F(SerialProtocolClientTest, SettingThePortRefusesIsNotKept)
{
    // A pseudo-terminal holds only 8 data bits.
    EXPECT_EQ(client_.setDataBits(SerialPortDataBits::Seven), -1);
    EXPECT_EQ(client_.getDataBits(), SerialPortDataBits::Eight);
    // True means that a setting was refused, unlike the single setters, which return 0 or -1. The
    // refused data bits discard the whole set: the 9600 baud of the same call is not kept either.
    EXPECT_TRUE(
        client_.configureSerialPort({SerialPortBaudrate::Baud9600, SerialPortDataBits::Seven,
                                     SerialPortParity::Even, SerialPortStopBits::One}));
    EXPECT_EQ(client_.getBaudRate(), SerialPortBaudrate::Baud115200);

    EXPECT_EQ(client_.setBaudRate(SerialPortBaudrate::Baud9600), 0);
    termios t;
    // Asks the terminal itself, as the client's getter would only show what the client remembers.
    ASSERT_EQ(tcgetattr(ports_.pty.slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    ports_.sendSerial("GET /T\r\n");
    EXPECT_EQ(ports_.serialOutput(std::string(kChildrenOfT).size()), kChildrenOfT);
}

// Settings a pseudo-terminal cannot hold, through a terminal stand-in.
class SerialSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fd_ = ::open(sandboxPath("uart").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd_, 0);
        // Opening the serial path now yields the plain file; the line settings go to the fake
        // terminal instead.
        devices_.addNode(control_ports::serialPath(), fd_);
        ASSERT_EQ(client_.open(), 0);
    }
    void TearDown() override { ::close(fd_); }

    tcflag_t cflag() const { return terminal_.attributes.c_cflag; }

    StandInDevices devices_;
    FakeTerminalIo terminal_;
    // Without a server thread nothing is read from the port, and the tests call the client
    // directly.
    SerialProtocolClient client_{nullptr, "/dev/ttymxc0"};
    int fd_ = -1;
};

// Keeps each call as "name=value/result", so one comparison checks order, values and results. For
// example, "baud=8/0" is value 8 with result 0.
class RecordingCallback : public SerialProtocolClient::ChangeCallback
{
public:
    void baudRateChanged(int value, int result) override { add("baud", value, result); }
    void dataBitsChanged(int value, int result) override { add("data", value, result); }
    void stopBitsChanged(int value, int result) override { add("stop", value, result); }
    void parityChanged(int value, int result) override { add("parity", value, result); }

    std::vector<std::string> calls;

private:
    void add(const char* what, int value, int result)
    {
        calls.push_back(std::string(what) + "=" + std::to_string(value) + "/" +
                        std::to_string(result));
    }
};

TEST_F(SerialSettingsTest, ParityChangeKeepsTheOtherSettings)
{
    ASSERT_FALSE(
        client_.configureSerialPort({SerialPortBaudrate::Baud9600, SerialPortDataBits::Seven,
                                     SerialPortParity::None, SerialPortStopBits::Two}));
    ASSERT_EQ(client_.setParity(SerialPortParity::Even), 0);
    EXPECT_EQ(cfgetospeed(&terminal_.attributes), B9600);
    EXPECT_EQ(cflag() & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_NE(cflag() & CSTOPB, 0u);
    // Even parity is PARENB without PARODD, so both bits are masked to prove that the odd bit is
    // clear.
    EXPECT_EQ(cflag() & (PARENB | PARODD), static_cast<tcflag_t>(PARENB));
    EXPECT_EQ(client_.getBaudRate(), SerialPortBaudrate::Baud9600);
    EXPECT_EQ(client_.getParity(), SerialPortParity::Even);
}

TEST_F(SerialSettingsTest, ReportsEachChangedValueInOrder)
{
    RecordingCallback callback;
    client_.setCallback(&callback);
    ASSERT_FALSE(
        client_.configureSerialPort({SerialPortBaudrate::Baud9600, SerialPortDataBits::Seven,
                                     SerialPortParity::Odd, SerialPortStopBits::Two}));
    // Stop bits are reported before parity, although the settings are passed with parity first.
    EXPECT_EQ(callback.calls,
              (std::vector<std::string>{"baud=8/0", "data=2/0", "stop=2/0", "parity=1/0"}));

    callback.calls.clear();
    // A refused value returns -1, leaves the old setting and calls nothing back: the list checked
    // below holds just the parity entry.
    EXPECT_EQ(client_.setStopBits(static_cast<SerialPortStopBits>(1)), -1);
    EXPECT_EQ(client_.getStopBits(), SerialPortStopBits::Two);
    EXPECT_EQ(client_.setParity(SerialPortParity::Space), 0);
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"parity=4/0"}));

    callback.calls.clear();
    // Resets all four settings, in the client and on the terminal, without a callback.
    EXPECT_EQ(client_.factoryDefault(), 0);
    EXPECT_TRUE(callback.calls.empty());
    EXPECT_EQ(client_.getBaudRate(), SerialPortBaudrate::Baud115200);
    EXPECT_EQ(client_.getDataBits(), SerialPortDataBits::Eight);
    EXPECT_EQ(client_.getParity(), SerialPortParity::None);
    EXPECT_EQ(client_.getStopBits(), SerialPortStopBits::One);
    EXPECT_EQ(cfgetospeed(&terminal_.attributes), B115200);
    EXPECT_EQ(cflag() & (CSIZE | CSTOPB | PARENB), static_cast<tcflag_t>(CS8));
}

TEST_F(SerialSettingsTest, EnableFlushesThePortOnce)
{
    EXPECT_EQ(client_.enable(), 0);
    EXPECT_EQ(client_.enable(), 0);
    // The second enable also succeeds but must not flush again, as TCIOFLUSH discards both unread
    // input and unsent output.
    EXPECT_EQ(terminal_.flushes, std::vector<int>{TCIOFLUSH});
    EXPECT_TRUE(client_.isEnabled());
}

TEST(SerialWriteFailure, IsLoggedWithThePortName)
{
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    StandInDevices devices;
    FakeTerminalIo terminal;
    // Opening works, but a write to a read-only descriptor fails with EBADF, which is the error 9
    // in the log line.
    const int readOnly =
        ::open(sandboxPath("read-only-uart").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(readOnly, 0);
    devices.addNode(control_ports::serialPath(), readOnly);
    SerialProtocolClient client(nullptr, "/dev/ttymxc0");
    ASSERT_EQ(client.open(), 0);
    client.setResponse(String("pr /T.x=1\r\n"));
    client.sendResponse();
    EXPECT_TRUE(log.waitFor("Serial;0x00000009;/dev/ttymxc0: Write error: Bad file descriptor"));
    // The response is emptied even though the write failed, so the next send does not repeat it.
    EXPECT_EQ(client.getResponse().size(), 0u);
    ::close(readOnly);
}

}  // namespace
