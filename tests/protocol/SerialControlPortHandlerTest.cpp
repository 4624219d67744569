#include "protocol/SerialControlPortHandler.h"

#include "ControlPortStandIns.h"
#include "DispatchTestSupport.h"
#include "ProtocolDoubles.h"
#include "objecttree/Bx3Node.h"
#include "protocol/ControllerIdentityInterface.h"
#include "protocol/SerialProtocolClient.h"
#include "protocol/UsbHidProtocolClient.h"
#include "protocol/ZarnUsbHidSetupInterface.h"
#include "runtime/DatagramReader.h"
#include "runtime/StandInProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using protocol_test::FixedIdentity;

using control_ports::StandIns;
using dispatch_test::CoordinatorTest;
using dispatch_test::kChildrenOfT;

// Stands in for the application's SERIAL node: a plain node that, once in
// the tree, applies a "persisted" baud rate to the client.
class PlainNodeFactory : public SerialControlPortHandler::NodeFactory
{
public:
    // The client is kept because initNode() is given only the node, yet has to set the rate on the
    // client.
    std::shared_ptr<Bx3Node> createNode(const char* name, SerialProtocolClient* c) override
    {
        client = c;
        return std::make_shared<Bx3Node>(name);
    }
    // The result decides whether the handler serves the port; false leaves client and node in
    // place but the port disabled.
    bool initNode(const std::shared_ptr<Bx3Node>& node) override
    {
        inTreeAtInit = node->getParent() != nullptr;
        EXPECT_EQ(client->setBaudRate(SerialPortBaudrate::Baud9600), 0);
        return serve;
    }

    SerialProtocolClient* client = nullptr;
    bool inTreeAtInit = false;
    bool serve = true;  // the node's stored switch
};

const char* kConsoleMessage =
    "The /dev/ttymxc0 serial port is in use by Linux console. Bx3 support on the given serial "
    "port cannot be initialized.";

class SerialControlPortHandlerTest : public CoordinatorTest
{
protected:
    void SetUp() override
    {
        CoordinatorTest::SetUp();
        ControllerIdentityInterface::instance = &identity_;
        installStandIn(ZarnUsbHidSetupInterface::kSetupProgram,
                       "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.args\"");
        // A file left by an earlier test would look like a call made in this one.
        std::filesystem::remove(setupArguments());
        parent_ = std::make_shared<Bx3Node>("MANAGEMENT");
    }
    void TearDown() override
    {
        // The handler goes first, while the factory, the identity and the coordinator it was set
        // up with still exist.
        SerialControlPortHandler::destroy();
        SerialControlPortHandler::setNodeFactory(nullptr);
        ControllerIdentityInterface::instance = nullptr;
        CoordinatorTest::TearDown();
    }

    static std::string setupArguments()
    {
        return bxr::SystemRoot::resolve(std::string(ZarnUsbHidSetupInterface::kSetupProgram) +
                                        ".args");
    }

    // Writes into the sandbox, not to the real /proc, and creates the folder if needed.
    void commandLine(const std::string& text)
    {
        const std::string path = bxr::SystemRoot::resolve("/proc/cmdline");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text << "\n";
    }

    // start() has to return 0 even when init() reports false, because the other port may still be
    // usable. The result of init() is handed back for the test to judge.
    bool initAndStart()
    {
        const bool result = SerialControlPortHandler::init(parent_);
        EXPECT_EQ(SerialControlPortHandler::getInstance()->start(), 0);
        return result;
    }

    // The answer comes back in padded HID reports, so the padding is taken off before the
    // comparison. The client is checked first, as a failed ASSERT leaves this helper before
    // anything is sent.
    void expectUsbServed()
    {
        ASSERT_NE(SerialControlPortHandler::getInstance()->getUsbClient(), nullptr);
        ports_.sendUsb("GET /T\r\n");
        EXPECT_EQ(StandIns::unpadded(ports_.usbReports(1)), kChildrenOfT);
    }

    DatagramReader log_{bxr::SystemRoot::resolve("/dev/log")};
    StandIns ports_;
    FixedIdentity identity_{"ZARN-QD24K", "SN0042"};
    std::shared_ptr<Bx3Node> parent_;
};

// "console" without a value names no device, so the serial port is free and runs at 115200 unless
// a node sets another rate.
TEST_F(SerialControlPortHandlerTest, BareConsoleItemLeavesThePortToTheProtocol)
{
    commandLine("root=/dev/mmcblk0p2 console rootwait");
    EXPECT_TRUE(initAndStart());

    ports_.sendSerial("GET /T\r\n");
    EXPECT_EQ(ports_.serialOutput(std::string(kChildrenOfT).size()), kChildrenOfT);
    SerialProtocolClient* serial = SerialControlPortHandler::getInstance()->getSerialClient();
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->getBaudRate(), SerialPortBaudrate::Baud115200);
    EXPECT_TRUE(serial->isEnabled());
    // Without the application's node factory there is no settings node.
    EXPECT_EQ(parent_->getChildNode("SERIAL"), nullptr);
    expectUsbServed();
}

// The order is createNode(), placing the node under the parent, then initNode(). A node that
// applied its settings earlier would do so outside the tree.
TEST_F(SerialControlPortHandlerTest, SettingsNodeIsPlacedBeforeItAppliesItsSettings)
{
    PlainNodeFactory factory;
    SerialControlPortHandler::setNodeFactory(&factory);
    commandLine("console");
    EXPECT_TRUE(initAndStart());

    EXPECT_NE(parent_->getChildNode("SERIAL"), nullptr);
    EXPECT_TRUE(factory.inTreeAtInit);
    EXPECT_EQ(factory.client, SerialControlPortHandler::getInstance()->getSerialClient());
    // Read from the device itself, to show that the rate reached the port and not only the client.
    termios t;
    ASSERT_EQ(tcgetattr(ports_.pty.slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    ports_.sendSerial("GET /T\r\n");
    EXPECT_EQ(ports_.serialOutput(std::string(kChildrenOfT).size()), kChildrenOfT);
}

TEST_F(SerialControlPortHandlerTest, PortSwitchedOffInItsSettingsIsNotServed)
{
    PlainNodeFactory factory;
    factory.serve = false;
    SerialControlPortHandler::setNodeFactory(&factory);
    commandLine("console");
    EXPECT_TRUE(initAndStart());

    SerialProtocolClient* serial = SerialControlPortHandler::getInstance()->getSerialClient();
    ASSERT_NE(serial, nullptr);
    EXPECT_FALSE(serial->isEnabled());
    EXPECT_NE(parent_->getChildNode("SERIAL"), nullptr);
    ports_.sendSerial("GET /T\r\n");
    // Asks for a single byte, so that any answer at all would fail the test.
    EXPECT_EQ(ports_.serialOutput(1, 500), "");
}

// Here the console item names ttymxc0 itself, so the port stays with Linux: no client, no node and
// an error in the log. init() still returns true.
TEST_F(SerialControlPortHandlerTest, KernelConsoleKeepsThePortButUsbIsServed)
{
    PlainNodeFactory factory;
    SerialControlPortHandler::setNodeFactory(&factory);
    commandLine("console=ttymxc0,115200 root=/dev/mmcblk0p2");
    // Raw, so that the terminal's own echo does not pass for an answer.
    termios raw;
    ASSERT_EQ(tcgetattr(ports_.pty.slave(), &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(ports_.pty.slave(), TCSANOW, &raw), 0);
    EXPECT_TRUE(initAndStart());
    EXPECT_TRUE(log_.waitFor(std::string("2;Bx3Serial;0x00000000;") + kConsoleMessage));

    EXPECT_EQ(SerialControlPortHandler::getInstance()->getSerialClient(), nullptr);
    EXPECT_EQ(parent_->getChildNode("SERIAL"), nullptr);
    ports_.sendSerial("GET /T\r\n");
    EXPECT_EQ(ports_.serialOutput(1, 500), "");
    expectUsbServed();
}

// The item is found by its content, not by its exact name: "earlyconsole=x" contains "console" and
// carries a value, so it keeps the protocol off the port like a real console item.
TEST_F(SerialControlPortHandlerTest, AnItemThatContainsConsoleIsTheConsoleItem)
{
    PlainNodeFactory factory;
    SerialControlPortHandler::setNodeFactory(&factory);
    commandLine("earlyconsole=x root=/dev/mmcblk0p2");
    EXPECT_TRUE(initAndStart());
    EXPECT_TRUE(log_.waitFor(std::string("2;Bx3Serial;0x00000000;") + kConsoleMessage));
    EXPECT_EQ(SerialControlPortHandler::getInstance()->getSerialClient(), nullptr);
    expectUsbServed();
}

// Without a console item the serial port is not opened and init() returns false, unlike the case
// where the console holds the port.
TEST_F(SerialControlPortHandlerTest, UsbIsServedWithoutAnyConsoleItem)
{
    commandLine("root=/dev/mmcblk0p2 quiet");
    EXPECT_FALSE(initAndStart());
    EXPECT_TRUE(log_.waitFor("3;Bx3Serial;0x00000000;Failed to get console boot arg."));
    EXPECT_EQ(SerialControlPortHandler::getInstance()->getSerialClient(), nullptr);
    expectUsbServed();
}

TEST_F(SerialControlPortHandlerTest, UnreadableCommandLineIsNoConsoleItem)
{
    std::filesystem::remove(bxr::SystemRoot::resolve("/proc/cmdline"));
    EXPECT_FALSE(initAndStart());
    EXPECT_TRUE(log_.waitFor("Failed to get console boot arg."));
    expectUsbServed();
}

TEST_F(SerialControlPortHandlerTest, SetupProgramGetsTheIdentityBeforeTheGadgetOpens)
{
    // The starting text would remain if the gadget were never opened, and an empty one would mean
    // that it was opened before the setup program had run.
    std::string argumentsAtOpen = "not opened";
    // The arguments are read at the moment of opening; looking after init() could not tell which
    // came first.
    ports_.devices.onOpen([&](const std::string& path) {
        if (path == control_ports::usbPath()) {
            std::ifstream in(setupArguments());
            argumentsAtOpen.assign(std::istreambuf_iterator<char>(in), {});
        }
    });
    commandLine("console=ttymxc0,115200");
    EXPECT_TRUE(initAndStart());
    EXPECT_EQ(argumentsAtOpen, "[ZARN-QD24K][SN0042]");
}

// Both ports fail here, the serial one through its device node and the USB one through a setup
// program that exits with 1. Each is logged by name, neither leaves a client, and no open is
// counted.
TEST_F(SerialControlPortHandlerTest, PortsThatCannotBeOpenedAreLogged)
{
    commandLine("console");
    installStandIn(ZarnUsbHidSetupInterface::kSetupProgram, "exit 1");
    ports_.devices.addNode(control_ports::serialPath(), -1);
    EXPECT_FALSE(initAndStart());
    EXPECT_TRUE(log_.waitFor("2;Bx3Serial;0x00000000;Failed to open serial device /dev/ttymxc0"));
    EXPECT_TRUE(log_.waitFor("2;Bx3Usb;0x00000000;Failed to open HID device /dev/hidg0"));
    EXPECT_EQ(SerialControlPortHandler::getInstance()->getSerialClient(), nullptr);
    EXPECT_EQ(SerialControlPortHandler::getInstance()->getUsbClient(), nullptr);
    EXPECT_EQ(ports_.devices.opened().size(), 0u);
}

TEST_F(SerialControlPortHandlerTest, WithoutIdentityTheGadgetIsNotSetUp)
{
    ControllerIdentityInterface::instance = nullptr;
    commandLine("console");
    EXPECT_FALSE(initAndStart());
    EXPECT_TRUE(log_.waitFor("Bx3Usb;0x00000000;No controller identity for the HID gadget."));
    // SetUp() removed any older file, so its absence proves that the setup program was not run.
    EXPECT_FALSE(std::filesystem::exists(setupArguments()));
    // The serial port does not depend on the gadget.
    ports_.sendSerial("GET /T\r\n");
    EXPECT_EQ(ports_.serialOutput(std::string(kChildrenOfT).size()), kChildrenOfT);
}

// Uses no fixture, as the handler must not exist yet. Each EXPECT_DEATH body runs in a child
// process, so the init() calls made there leave no instance behind in the test program.
TEST(SerialControlPortHandlerDeathTest, SecondInitAndEarlyUseStopTheProcess)
{
    auto parent = std::make_shared<Bx3Node>("MANAGEMENT");
    EXPECT_DEATH(SerialControlPortHandler::getInstance(),
                 "SerialControlPortHandler must be initialized first!");
    EXPECT_DEATH(
        {
            (void)SerialControlPortHandler::init(parent);
            (void)SerialControlPortHandler::init(parent);
        },
        "Double initialized SerialControlPortHandler!");
}

}  // namespace
