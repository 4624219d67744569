/*
 * Drives the simulated chassis through its text command interface, over a real Unix socket, by
 * direct calls and from a startup file. Each command gives one reply that begins with ok or error,
 * and the tests then look at the chassis itself to see whether the command took effect. The
 * fixture starts a control socket on a fresh chassis for every test. Commands sent in one session
 * run in order, so later lines can read back what earlier ones set.
 */
#include "sim/ControlSocket.h"

#include "ChassisFixture.h"
#include "runtime/hw/Eeprom24xx.h"
#include "sim/RegisterChip.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

class ControlSocketTest : public ChassisFixture
{
protected:
    void SetUp() override
    {
        ChassisFixture::SetUp();
        control_ = std::make_unique<sim::ControlSocket>(*chassis_);
        ASSERT_TRUE(control_->start(sim::ControlSocket::defaultPath(*chassis_)));
    }
    void TearDown() override
    {
        // The control socket works on the chassis by reference, so it has to be gone before the
        // base class destroys the chassis.
        control_.reset();
        ChassisFixture::TearDown();
    }

    // What an outside test does: connect, send lines, read one reply per line.
    std::vector<std::string> session(const std::string& lines)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and one byte is held back, so the path stays terminated even when
        // it fills the field; a longer path would be cut.
        std::strncpy(address.sun_path, control_->getPath().c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(lines.size()));
        ::shutdown(fd, SHUT_WR);
        std::string text;
        char buffer[256];
        ssize_t n;
        // Shutting down the sending side tells the server that no more commands will come, while
        // replies can still arrive. The loop then collects them until the server closes; one read
        // may hold part of a line or several lines, so splitting waits until the end.
        while ((n = ::read(fd, buffer, sizeof(buffer))) > 0) {
            text.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        std::vector<std::string> replies;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            replies.push_back(line);
        }
        return replies;
    }

    std::unique_ptr<sim::ControlSocket> control_;
};

TEST_F(ControlSocketTest, ChangesPinsRegistersAndFaultsOfTheRunningChassis)
{
    sim::SimGpioBank& bank = chassis_->addGpioBank("frame", 16);
    auto expander = std::make_shared<sim::RegisterChip>();
    chassis_->findI2cBus("i2c-2")->attach(0x20, expander);

    // Addresses, registers and values are hexadecimal. The second line ends in CR LF to show that
    // the carriage return is not taken as part of the value.
    const auto replies = session(
        "pin frame 3 1\n"
        "reg i2c-2 20 0F 3C\r\n"
        "peek i2c-2 20 0F\n"
        "reg smi 1C 19 1234\n"
        "peek smi 1C 19\n"
        "fault i2c-2:50 nack 1\n");
    ASSERT_EQ(replies.size(), 6u);
    for (size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i].substr(0, 2), "ok") << i << ": " << replies[i];
    }
    EXPECT_EQ(replies[2], "ok 3C");
    EXPECT_EQ(replies[4], "ok 1234");

    bool level = false;
    ASSERT_FALSE(bank.getStatePin(3, &level).hasError());
    EXPECT_TRUE(level);
    uint8_t value = 0;
    expander->peek(0x0F, &value);
    EXPECT_EQ(value, 0x3C);
    // The driver takes the address in its eight-bit form: 0xA0 shifted right by one is 0x50, the
    // chip named in the fault. The fault was set for one access, so the first read fails and the
    // second succeeds.
    Eeprom24xx eeprom(chassis_->findI2cBus("i2c-2"), 0xA0, Eeprom24xx::type24xx512, 0);
    uint8_t byte = 0;
    EXPECT_EQ(eeprom.read(0, &byte, 1).getValue(), 0x12u);
    EXPECT_FALSE(eeprom.read(0, &byte, 1).hasError());
    EXPECT_NE(std::find(logLines().begin(), logLines().end(), "control pin frame 3 1"),
              logLines().end());
}

// The stand-in AV-over-IP server's table and faults, set from outside; it
// does not listen in this test.
TEST_F(ControlSocketTest, AvxCommandsKeepTheServersDeviceTable)
{
    sim::AvOverIpServer& server = chassis_->avOverIpServer();
    EXPECT_EQ(control_->execute("avx device 02:00:00:03:00:01 peer=02-00-00-03-01-01 active=1 "
                                "sample=24 vendor=7 claimed=1 transmitter=1"),
              "ok");
    // The identifier may be written with colons, dashes or no separators, and this command reaches
    // the same device as the one before. It names only the sample size, so the other settings have
    // to survive; none is kept as -1.
    EXPECT_EQ(control_->execute("avx device 020000030001 sample=none"), "ok");
    sim::AvOverIpServer::Device device;
    ASSERT_TRUE(server.findDevice("020000030001", &device));
    EXPECT_EQ(device.peer, "020000030101");
    EXPECT_TRUE(device.active);
    EXPECT_TRUE(device.transmitter);
    EXPECT_FALSE(device.receiver);
    EXPECT_EQ(device.vendorId, 7u);
    EXPECT_EQ(device.claimed, 1);
    EXPECT_EQ(device.sampleSize, -1);  // the earlier values stay

    // The rows run in order on one server. The device exists until the first remove, so the second
    // remove of the same identifier is refused.
    struct Case
    {
        const char* command;
        const char* reply;
    } cases[] = {
        {"avx", "error unknown avx command"},
        {"avx device 0a1b", "error bad device id 0a1b"},
        {"avx device 020000030001 active=2", "error bad setting active=2"},
        {"avx device 020000030001 colour=red", "error bad setting colour=red"},
        {"avx device 020000030001 sample=-1", "error bad setting sample=-1"},
        {"avx event reboot 020000030001", "error unknown event reboot"},
        {"avx event info 0a1b2c3d4e5f", "error no device 0a1b2c3d4e5f"},
        {"avx property 020000030001 a.b", "error no value"},
        {"avx fault melt", "error unknown fault melt"},
        {"avx fault silence 0", "error bad count"},
        {"avx refuse 1", "error not listening"},
        {"avx fault processing 2", "ok"},
        {"avx complete", "ok 0"},
        {"avx connections", "ok 0"},
        {"avx event disconnected 020000030001", "ok"},
        {"avx remove 020000030001", "ok"},
        {"avx remove 020000030001", "error no device 020000030001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(control_->execute(c.command), c.reply) << c.command;
    }
    EXPECT_NE(std::find(logLines().begin(), logLines().end(), "control avx remove 020000030001"),
              logLines().end());
}

TEST_F(ControlSocketTest, BadCommandsAreRefusedAndChangeNothing)
{
    chassis_->addGpioBank("frame", 4);
    // Several rows lie just past a limit. A bank of 4 has pins 0 to 3, so pin 4 is refused; 80 is
    // one above the highest seven-bit address 7F; register 10000 is one above FFFF; and 100 does
    // not fit in a byte.
    struct Case
    {
        const char* command;
        const char* reply;
    } cases[] = {
        {"", "error empty command"},
        {"jump", "error unknown command"},
        {"pin nobank 1 1", "error no bank nobank"},
        {"pin frame 4 1", "error bad pin or level"},
        {"pin frame 1 2", "error bad pin or level"},
        {"reg i2c-2 80 00 00", "error bad number"},
        {"reg i2c-2 21 00 00", "error no chip"},  // 20 holds the frame expander
        {"reg i2c-2 50 10000 00", "error no register"},
        {"reg i2c-2 50 0 100", "error bad number"},
        {"reg spi9 1 1 1", "error no bus spi9"},
        {"fault i2c-2:50 melt", "error unknown fault melt"},
        {"fault i2c-2:50 nack 0", "error bad count"},
        {"fault i2c-2:50 nack x", "error bad count"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(control_->execute(c.command), c.reply) << c.command;
    }
    // The 300 characters carry no newline, so the server has to give up on the length alone
    // instead of waiting for the line to end.
    const auto replies = session(std::string(300, 'x'));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], "error line too long");
    // The server still serves the next client.
    EXPECT_EQ(session("pin frame 1 1\n").at(0), "ok");
}

}  // namespace

namespace {

TEST_F(ControlSocketTest, StartupFileRunsItsCommandsInOrderAndCountsTheRefusedOnes)
{
    const std::string path = sim::ControlSocket::startupPath(*chassis_);
    EXPECT_EQ(path, root_ + "/sim/startup.commands");
    EXPECT_EQ(control_->executeFile(path), 0);  // no file: nothing to do

    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before executeFile reads it. The comment and the blank line do not count as refused; only
    // jump does, and the register write after it still has to run.
    std::ofstream(path) << "# the expander does not answer\r\n"
                           "fault i2c-2:20 nack\n"
                           "\n"
                           "jump\n"
                           "reg i2c-1 41 13 90\n";
    EXPECT_EQ(control_->executeFile(path), 1);

    EXPECT_EQ(chassis_->faults().peek("i2c-2:20"), sim::FaultKind::nack);
    uint8_t value = 0;
    ASSERT_TRUE(chassis_->findI2cBus("i2c-1")->chipAt(0x41)->peek(0x13, &value));
    EXPECT_EQ(value, 0x90);
}

}  // namespace
