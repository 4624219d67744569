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
    void SetUp() override
    {
        CoordinatorTest::SetUp();
        ASSERT_EQ(client.open(), 0);
        ASSERT_EQ(client.enable(), 0);
        ASSERT_EQ(thread.start(), 0);
    }
    void TearDown() override
    {
        thread.stop();
        CoordinatorTest::TearDown();
    }

    // Whatever the port writes within a short while.
    std::string quietOutput() { return ports.serialOutput(1, 300); }

    StandIns ports;
    FdProtocolClientServerThread thread{"FdClientHandler", 0, 500};
    SerialProtocolClient client{&thread, "/dev/ttymxc0"};
};

TEST_F(SerialProtocolClientTest, AnswersRequestsOnThePort)
{
    EXPECT_EQ(client.getName().data(), std::string("/dev/ttymxc0"));
    EXPECT_EQ(client.getInterfaceType(), 1u);
    EXPECT_EQ(client.getProtocolType(), ProtocolType::BX3);

    ports.sendSerial("GET /T\r\n");
    EXPECT_EQ(ports.serialOutput(std::string(kChildrenOfT).size()), kChildrenOfT);

    // A request in pieces, and two in one write.
    ports.sendSerial("GET /T");
    ports.sendSerial("/A.x\r\nGET /T/A.x\n");
    const std::string reply = "pw /T/A.x=1\r\n";
    EXPECT_EQ(ports.serialOutput(2 * reply.size()), reply + reply);
}

TEST_F(SerialProtocolClientTest, ALineHoldingANulIsRefusedAndTheNextLineRunsOnItsOwn)
{
    ports.sendSerial(std::string("SET /T.Text=ab\0cd\r\nGET /T/A.x\r\n", 31));
    const std::string expected = "-E SET /T.Text=ab %E001: Syntax error\r\npw /T/A.x=1\r\n";
    EXPECT_EQ(ports.serialOutput(expected.size()), expected);
    char stored[64] = {};
    ASSERT_EQ(tree.text->getValue(stored, sizeof stored), BX3_OK);
    EXPECT_STREQ(stored, "");
}

TEST_F(SerialProtocolClientTest, DisabledPortIsNotServedAndLosesItsSubscriptions)
{
    ports.sendSerial("OPEN /T\r\n");
    ASSERT_EQ(ports.serialOutput(7), "o- /T\r\n");

    ASSERT_EQ(client.disable(), 0);
    EXPECT_FALSE(client.isEnabled());
    EXPECT_TRUE(subscriptionsOf(&client).empty());
    dispatch_test::FixtureTree::set(*tree.text, "unseen");
    ports.sendSerial("GET /T\r\n");
    EXPECT_EQ(quietOutput(), "");

    // Input that arrived while disabled is dropped on enabling.
    ASSERT_EQ(client.enable(), 0);
    EXPECT_EQ(quietOutput(), "");
    ports.sendSerial("GET /T\r\n");
    EXPECT_EQ(ports.serialOutput(std::string(kChildrenOfT).size()), kChildrenOfT);
}

TEST_F(SerialProtocolClientTest, RequestOnThePortCanDisableThePortItself)
{
    tree.hook->setAction([this] { client.disable(); });
    ports.sendSerial("CALL /HOOK:run()\r\n");
    EXPECT_EQ(quietOutput(), "");  // its own reply is not written any more
    ports.sendSerial("GET /T\r\n");
    EXPECT_EQ(quietOutput(), "");

    // Another controller enables it again.
    RecordingClient other("other");
    tree.hook->setAction([this] { client.enable(); });
    ASSERT_TRUE(exchange(other, "CALL /HOOK:run()\r\n", "mO /HOOK:run=\r\n"));
    ports.sendSerial("GET /T\r\n");
    EXPECT_EQ(ports.serialOutput(std::string(kChildrenOfT).size()), kChildrenOfT);
}

TEST_F(SerialProtocolClientTest, SubscribedPortReceivesNotifications)
{
    ports.sendSerial("OPEN /T\r\n");
    ASSERT_EQ(ports.serialOutput(7), "o- /T\r\n");
    RecordingClient other("other");
    ASSERT_TRUE(exchange(other, "SET /T.Text=new\r\n", "pw /T.Text=new\r\n"));
    const std::string change = "CHG /T.Text=new\r\n";
    EXPECT_EQ(ports.serialOutput(change.size()), change);

    client.clearSubscriptions();
    EXPECT_TRUE(subscriptionsOf(&client).empty());
}

TEST_F(SerialProtocolClientTest, EmptyResponseWritesNothingAndIsNoError)
{
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    client.setResponse(String(""));
    client.sendResponse();
    EXPECT_EQ(quietOutput(), "");
    EXPECT_TRUE(log.nothingArrives(200));
}

TEST_F(SerialProtocolClientTest, SettingThePortRefusesIsNotKept)
{
    // A pseudo-terminal holds only 8 data bits.
    EXPECT_EQ(client.setDataBits(SerialPortDataBits::Seven), -1);
    EXPECT_EQ(client.getDataBits(), SerialPortDataBits::Eight);
    EXPECT_TRUE(client.configureSerialPort({SerialPortBaudrate::Baud9600, SerialPortDataBits::Seven,
                                            SerialPortParity::Even, SerialPortStopBits::One}));
    EXPECT_EQ(client.getBaudRate(), SerialPortBaudrate::Baud115200);

    EXPECT_EQ(client.setBaudRate(SerialPortBaudrate::Baud9600), 0);
    termios t;
    ASSERT_EQ(tcgetattr(ports.pty.slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    ports.sendSerial("GET /T\r\n");
    EXPECT_EQ(ports.serialOutput(std::string(kChildrenOfT).size()), kChildrenOfT);
}

// Settings a pseudo-terminal cannot hold, through a terminal stand-in.
class SerialSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fd = ::open(sandboxPath("uart").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        devices.addNode(control_ports::serialPath(), fd);
        ASSERT_EQ(client.open(), 0);
    }
    void TearDown() override { ::close(fd); }

    tcflag_t cflag() const { return terminal.attributes.c_cflag; }

    StandInDevices devices;
    FakeTerminalIo terminal;
    SerialProtocolClient client{nullptr, "/dev/ttymxc0"};
    int fd = -1;
};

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
        client.configureSerialPort({SerialPortBaudrate::Baud9600, SerialPortDataBits::Seven,
                                    SerialPortParity::None, SerialPortStopBits::Two}));
    ASSERT_EQ(client.setParity(SerialPortParity::Even), 0);
    EXPECT_EQ(cfgetospeed(&terminal.attributes), B9600);
    EXPECT_EQ(cflag() & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_NE(cflag() & CSTOPB, 0u);
    EXPECT_EQ(cflag() & (PARENB | PARODD), static_cast<tcflag_t>(PARENB));
    EXPECT_EQ(client.getBaudRate(), SerialPortBaudrate::Baud9600);
    EXPECT_EQ(client.getParity(), SerialPortParity::Even);
}

TEST_F(SerialSettingsTest, ReportsEachChangedValueInOrder)
{
    RecordingCallback callback;
    client.setCallback(&callback);
    ASSERT_FALSE(
        client.configureSerialPort({SerialPortBaudrate::Baud9600, SerialPortDataBits::Seven,
                                    SerialPortParity::Odd, SerialPortStopBits::Two}));
    EXPECT_EQ(callback.calls,
              (std::vector<std::string>{"baud=8/0", "data=2/0", "stop=2/0", "parity=1/0"}));

    callback.calls.clear();
    EXPECT_EQ(client.setStopBits(static_cast<SerialPortStopBits>(1)), -1);
    EXPECT_EQ(client.getStopBits(), SerialPortStopBits::Two);
    EXPECT_EQ(client.setParity(SerialPortParity::Space), 0);
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"parity=4/0"}));

    callback.calls.clear();
    EXPECT_EQ(client.factoryDefault(), 0);
    EXPECT_TRUE(callback.calls.empty());
    EXPECT_EQ(client.getBaudRate(), SerialPortBaudrate::Baud115200);
    EXPECT_EQ(client.getDataBits(), SerialPortDataBits::Eight);
    EXPECT_EQ(client.getParity(), SerialPortParity::None);
    EXPECT_EQ(client.getStopBits(), SerialPortStopBits::One);
    EXPECT_EQ(cfgetospeed(&terminal.attributes), B115200);
    EXPECT_EQ(cflag() & (CSIZE | CSTOPB | PARENB), static_cast<tcflag_t>(CS8));
}

TEST_F(SerialSettingsTest, EnableFlushesThePortOnce)
{
    EXPECT_EQ(client.enable(), 0);
    EXPECT_EQ(client.enable(), 0);
    EXPECT_EQ(terminal.flushes, std::vector<int>{TCIOFLUSH});
    EXPECT_TRUE(client.isEnabled());
}

TEST(SerialWriteFailure, IsLoggedWithThePortName)
{
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    StandInDevices devices;
    FakeTerminalIo terminal;
    const int readOnly =
        ::open(sandboxPath("read-only-uart").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(readOnly, 0);
    devices.addNode(control_ports::serialPath(), readOnly);
    SerialProtocolClient client(nullptr, "/dev/ttymxc0");
    ASSERT_EQ(client.open(), 0);
    client.setResponse(String("pr /T.x=1\r\n"));
    client.sendResponse();
    EXPECT_TRUE(log.waitFor("Serial;0x00000009;/dev/ttymxc0: Write error: Bad file descriptor"));
    EXPECT_EQ(client.getResponse().size(), 0u);
    ::close(readOnly);
}

}  // namespace
