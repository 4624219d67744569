#include "runtime/hw/SerialPort.h"

#include "SandboxPath.h"
#include "runtime/SystemRoot.h"
#include "support/StandInDevices.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

// Takes the raw enum numbers, so that values outside the enums can be built too. The tests below
// show the codes: baud 8, 11 and 12 are 9600, 57600 and 115200; data 0 to 3 are 5 to 8 bits;
// parity 0 to 4 are none, odd, even, mark and space; stop 0 is one bit and 2 is two.
SerialPortSettings settings(int baud, int data, int parity, int stop)
{
    return {static_cast<SerialPortBaudrate>(baud), static_cast<SerialPortDataBits>(data),
            static_cast<SerialPortParity>(parity), static_cast<SerialPortStopBits>(stop)};
}

// The system root is set when the test program starts, after static set-up.
std::string portPath()
{
    return bxr::SystemRoot::resolve("/dev/ttymxc0");
}

// The port on a real pseudo-terminal: what the kernel keeps is what the
// port asked for.
class SerialPortOnPtyTest : public ::testing::Test
{
protected:
    void SetUp() override { devices_.addNode(portPath(), pty_.slave()); }

    termios kernelAttributes()
    {
        termios t;
        EXPECT_EQ(tcgetattr(pty_.slave(), &t), 0);
        return t;
    }

    // Members are destroyed in reverse order, so the port goes first, while the terminal and the
    // path mapping still exist.
    StandInDevices devices_;
    PseudoTerminal pty_;
    SerialPort port_;
};

TEST_F(SerialPortOnPtyTest, OpensRawAt115200EightNoneOne)
{
    SerialPortSettings s = settings(12, 3, 0, 0);
    ASSERT_EQ(port_.open(portPath().c_str(), &s), 0);
    EXPECT_TRUE(port_.isValid());

    const termios t = kernelAttributes();
    EXPECT_EQ(cfgetispeed(&t), B115200);
    EXPECT_EQ(cfgetospeed(&t), B115200);
    // CSIZE covers several bits, so the whole field is compared and not a single flag.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(t.c_oflag, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    // VMIN 1 with VTIME 0 makes a read wait without a timer until at least one byte is there.
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST_F(SerialPortOnPtyTest, BytesPassUntranslatedBothWays)
{
    SerialPortSettings s = settings(12, 3, 0, 0);
    ASSERT_EQ(port_.open(portPath().c_str(), &s), 0);

    ASSERT_EQ(::write(pty_.master(), "GET /\r\n", 7), 7);
    char in[16] = {};
    ASSERT_EQ(port_.read(in, sizeof in), 7);  // raw: no wait for a line, no CR mapping
    EXPECT_EQ(std::string(in, 7), "GET /\r\n");

    ASSERT_EQ(port_.writeAll("pr /\n", 5), 5);
    EXPECT_EQ(pty_.readMaster(5), "pr /\n");  // no echo of the input, no CR added
}

TEST_F(SerialPortOnPtyTest, SettingTheDriverChangesIsAFailureAndClosesThePort)
{
    // A pty forces 8 data bits: the read-back differs from the request.
    SerialPortSettings s = settings(12, 2, 0, 0);
    // Opening also applies the settings, so a mismatch found at that point must not leave an open
    // port behind.
    EXPECT_EQ(port_.open(portPath().c_str(), &s), -1);
    EXPECT_FALSE(port_.isValid());
}

TEST_F(SerialPortOnPtyTest, TwoStopBitsAndOtherSpeedsAreKept)
{
    SerialPortSettings s = settings(8, 3, 0, 2);
    ASSERT_EQ(port_.open(portPath().c_str(), &s), 0);
    termios t = kernelAttributes();
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);

    // Changes the port while it is open. Going from two stop bits back to one shows that CSTOPB is
    // cleared as well as set.
    s = settings(11, 3, 0, 0);
    EXPECT_EQ(port_.configureSerialPort(&s), 0);
    t = kernelAttributes();
    EXPECT_EQ(cfgetospeed(&t), B57600);
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
}

TEST(SerialPortOpen, MissingDeviceFails)
{
    StandInDevices devices;
    SerialPort port;
    SerialPortSettings s = settings(12, 3, 0, 0);
    EXPECT_EQ(port.open(portPath().c_str(), &s), -1);
    // The reason for the failed open must still be in errno when the caller gets control back.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(port.isValid());
}

// Settings a pseudo-terminal cannot hold, through a driver stand-in.
class SerialPortSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ordinary file supplies a real descriptor to open; the terminal attributes come from
        // the fake.
        fd_ = ::open(sandboxPath("uart").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd_, 0);
        devices_.addNode(portPath(), fd_);
        SerialPortSettings s = settings(12, 3, 0, 0);
        ASSERT_EQ(port_.open(portPath().c_str(), &s), 0);
        // Opening has already applied settings once, so the counter restarts and a test sees only
        // its own changes.
        terminal_.sets = 0;
    }
    void TearDown() override { ::close(fd_); }

    tcflag_t cflag() const { return terminal_.attributes.c_cflag; }

    StandInDevices devices_;
    FakeTerminalIo terminal_;
    SerialPort port_;
    int fd_ = -1;
};

// One row of the frame table: the first three fields are codes for the request, the others the
// flags expected in c_cflag.
struct FrameCase
{
    int dataBits;
    int parity;
    int stopBits;
    tcflag_t size;
    tcflag_t parityBits;  // of PARENB | PARODD | CMSPAR
    bool twoStopBits;
};

TEST_F(SerialPortSettingsTest, AppliesDataBitsParityAndStopBits)
{
    const FrameCase cases[] = {
        {0, 0, 0, CS5, 0, false},
        {1, 0, 0, CS6, 0, false},
        {2, 2, 0, CS7, PARENB, false},
        {2, 1, 2, CS7, PARENB | PARODD, true},
        {3, 3, 0, CS8, PARENB | PARODD | CMSPAR, false},
        {3, 4, 2, CS8, PARENB | CMSPAR, true},
        {3, 0, 0, CS8, 0, false},
    };
    // The rows run on one port without a reset, so each also checks that the bits of the row
    // before are gone. The fourth sets CSTOPB, for example, and the fifth must clear it.
    for (const FrameCase& c : cases) {
        SerialPortSettings s = settings(12, c.dataBits, c.parity, c.stopBits);
        ASSERT_EQ(port_.configureSerialPort(&s), 0);
        const std::string label = std::to_string(c.dataBits) + "/" + std::to_string(c.parity) +
                                  "/" + std::to_string(c.stopBits);
        EXPECT_EQ(cflag() & CSIZE, c.size) << label;
        // Without PARENB the other two parity flags have no effect, so they are not checked.
        if (c.parity == 0) {
            EXPECT_EQ(cflag() & PARENB, 0u) << label;
        } else {
            EXPECT_EQ(cflag() & (PARENB | PARODD | CMSPAR), c.parityBits) << label;
        }
        EXPECT_EQ((cflag() & CSTOPB) != 0, c.twoStopBits) << label;
    }
}

// Mark and odd parity differ only in CMSPAR. A change that merely sets bits would leave it on, and
// the port would go on sending mark parity.
TEST_F(SerialPortSettingsTest, OddAfterMarkClearsStickParity)
{
    SerialPortSettings s = settings(12, 3, 3, 0);
    ASSERT_EQ(port_.configureSerialPort(&s), 0);
    ASSERT_NE(cflag() & CMSPAR, 0u);
    s = settings(12, 3, 1, 0);
    ASSERT_EQ(port_.configureSerialPort(&s), 0);
    EXPECT_EQ(cflag() & (PARENB | PARODD | CMSPAR), static_cast<tcflag_t>(PARENB | PARODD));
}

TEST_F(SerialPortSettingsTest, RefusedValueLeavesThePortUntouched)
{
    // Each entry has exactly one value out of range: stop bits 1 and 3, baud 13 and -1, data bits
    // 4, parity 5.
    const SerialPortSettings cases[] = {
        settings(12, 3, 0, 1),  // one and a half stop bits
        settings(12, 3, 0, 3), settings(13, 3, 0, 0), settings(-1, 3, 0, 0),
        settings(12, 4, 0, 0), settings(12, 3, 5, 0),
    };
    const termios before = terminal_.attributes;
    for (SerialPortSettings s : cases) {
        EXPECT_EQ(port_.configureSerialPort(&s), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    // No change was made at all, so the values are checked before anything reaches the driver.
    EXPECT_EQ(terminal_.sets, 0);
    EXPECT_EQ(SerialPort::compareAttributes(&before, &terminal_.attributes), 0);
    EXPECT_EQ(port_.configureSerialPort(nullptr), -1);
}

TEST_F(SerialPortSettingsTest, KeepsFlagsItDoesNotOwn)
{
    // HUPCL is the driver's; raw mode does not clear it.
    EXPECT_NE(cflag() & HUPCL, 0u);
    // Raw mode clears ECHO but not ECHOE, so this flag must survive.
    EXPECT_EQ(terminal_.attributes.c_lflag & ECHOE, static_cast<tcflag_t>(ECHOE));
}

TEST_F(SerialPortSettingsTest, DriverThatDropsPartOfTheRequestIsAFailure)
{
    // Space parity is PARENB with CMSPAR. Without CMSPAR it becomes even parity, which still works
    // as a frame but is not what was asked for.
    terminal_.adjust = [](termios* t) { t->c_cflag &= ~static_cast<tcflag_t>(CMSPAR); };
    SerialPortSettings s = settings(12, 3, 4, 0);
    EXPECT_EQ(port_.configureSerialPort(&s), -1);

    // The adjustment is removed first, so the next failure can come only from reading the
    // attributes.
    terminal_.adjust = nullptr;
    terminal_.failGet = EIO;
    EXPECT_EQ(port_.configureSerialPort(&s), -1);
    EXPECT_EQ(errno, EIO);
}

TEST_F(SerialPortSettingsTest, ControlCharactersAreNotCompared)
{
    // Changes one control character and no flag, so the comparison must still find the settings
    // equal.
    terminal_.adjust = [](termios* t) { t->c_cc[VINTR] = 0; };
    SerialPortSettings s = settings(12, 3, 0, 0);
    EXPECT_EQ(port_.configureSerialPort(&s), 0);
}

TEST_F(SerialPortSettingsTest, FlushDropsBothDirections)
{
    EXPECT_EQ(port_.flush(), 0);
    // TCIOFLUSH covers input not yet read and output not yet sent; the one-element list also shows
    // that a single call is made.
    EXPECT_EQ(terminal_.flushes, std::vector<int>{TCIOFLUSH});
}

}  // namespace
