/*
 * Drives the HID gadget device against a socket pair that stands in for the gadget node: the
 * device opens one end by its path, and the test plays the USB host on the other. The tests cover
 * padding, reading, a host that stops taking reports, and failing writes. A recording setup
 * program shows how gadget setup and removal are ordered around open and close; tests that pass
 * nullptr run without one.
 */
#include "runtime/hw/UsbHid.h"

#include "SandboxPath.h"
#include "runtime/SystemRoot.h"
#include "runtime/UsbHidSetupInterface.h"
#include "support/StandInDevices.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string gadgetPath()
{
    return bxr::SystemRoot::resolve("/dev/hidg0");
}

class RecordingSetup : public UsbHidSetupInterface
{
public:
    explicit RecordingSetup(StandInDevices& devices) : devices_(devices) {}

    int setup() override
    {
        // What the device side had opened when the gadget was set up.
        openedAtSetup = devices_.opened().size();
        calls.push_back("setup");
        return setupResult;
    }
    int kill() override
    {
        calls.push_back("kill");
        return killResult;
    }

    std::vector<std::string> calls;
    // Starts at a value no test reaches, so that a 0 proves setup() ran and found nothing opened.
    size_t openedAtSetup = 99;
    int setupResult = 0;
    int killResult = 0;

private:
    StandInDevices& devices_;
};

// The gadget is one end of a record socket pair: every report the device
// writes arrives as one record on the host end.
class UsbHidTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends_), 0);
        devices_.addNode(gadgetPath(), ends_[0]);
    }
    void TearDown() override
    {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }

    // Takes the records queued so far without waiting, since poll gets a time-out of 0. A local
    // socket queues a record before the write returns, so nothing sent is missed. Each call
    // empties the queue, and the next one sees only later reports.
    std::vector<std::string> hostReports()
    {
        std::vector<std::string> reports;
        pollfd ready = {ends_[1], POLLIN, 0};
        while (::poll(&ready, 1, 0) > 0) {
            char record[256];
            const ssize_t got = ::recv(ends_[1], record, sizeof record, 0);
            if (got <= 0) {
                break;
            }
            reports.emplace_back(record, static_cast<size_t>(got));
        }
        return reports;
    }

    StandInDevices devices_;
    // Declared after devices_, whose reference it keeps, so it is destroyed first.
    RecordingSetup setupProgram_{devices_};
    int ends_[2] = {-1, -1};
};

TEST_F(UsbHidTest, WritesPaddedReports)
{
    UsbHid hid(nullptr);
    ASSERT_EQ(hid.open(gadgetPath().c_str()), 0);

    std::string data;
    for (int i = 0; i < 130; ++i) {
        data += static_cast<char>('A' + i % 26);
    }
    // 130 bytes make reports of 64, 64 and 2 bytes. The last is filled up with 62 zero bytes, and
    // the result counts the padding: 3 * 64 = 192.
    EXPECT_EQ(hid.writeAll(data.data(), 130), 192);
    const std::vector<std::string> reports = hostReports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], data.substr(0, 64));
    EXPECT_EQ(reports[1], data.substr(64, 64));
    EXPECT_EQ(reports[2], data.substr(128, 2) + std::string(62, '\0'));

    EXPECT_EQ(hid.write(data.data(), 64), 64);
    EXPECT_EQ(hostReports().size(), 1u);
    // Zero bytes send no report at all, not one made of padding.
    EXPECT_EQ(hid.write(data.data(), 0), 0);
    EXPECT_TRUE(hostReports().empty());
}

TEST_F(UsbHidTest, ReadsWhatTheHostSends)
{
    UsbHid hid(nullptr);
    ASSERT_EQ(hid.open(gadgetPath().c_str()), 0);
    ASSERT_EQ(::send(ends_[1], "GET /\n", 6, 0), 6);
    // Zeroed, so the 6 bytes read are followed by a terminator for the string comparison.
    char in[64] = {};
    EXPECT_EQ(hid.read(in, sizeof in), 6);
    EXPECT_STREQ(in, "GET /\n");
}

TEST_F(UsbHidTest, HostThatTakesNothingTimesOutInsteadOfBlocking)
{
    UsbHid hid(nullptr);
    ASSERT_EQ(hid.open(gadgetPath().c_str()), 0);
    // Fill the device's send queue without blocking.
    const std::string report(UsbHid::kReportSize, 'x');
    // Nobody reads the host end, so the queue fills until send fails. MSG_DONTWAIT applies to this
    // call alone and leaves the descriptor's own mode unchanged.
    while (::send(ends_[0], report.data(), report.size(), MSG_DONTWAIT) > 0) {
    }
    EXPECT_EQ(hid.write("abc", 3), UsbHid::kNotWritable);
}

TEST_F(UsbHidTest, FailingWriteIsAnError)
{
    UsbHid closed(nullptr);
    EXPECT_EQ(closed.write("abc", 3), -1);

    const int readOnly =
        ::open(sandboxPath("read-only").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(readOnly, 0);
    // Takes the socket's place under the same path. A regular file always polls as ready, so the
    // failure has to come from the write itself, which a read-only descriptor refuses.
    devices_.addNode(gadgetPath(), readOnly);
    UsbHid hid(nullptr);
    ASSERT_EQ(hid.open(gadgetPath().c_str()), 0);
    EXPECT_EQ(hid.write("abc", 3), -1);
    ::close(readOnly);
}

TEST_F(UsbHidTest, SetsTheGadgetUpBeforeOpeningAndRemovesItAfterClosing)
{
    UsbHid hid(&setupProgram_);
    ASSERT_EQ(hid.open(gadgetPath().c_str()), 0);
    EXPECT_EQ(setupProgram_.openedAtSetup, 0u);
    EXPECT_EQ(devices_.opened().size(), 1u);
    EXPECT_EQ(hid.close(), 0);
    EXPECT_FALSE(hid.isValid());
    EXPECT_EQ(setupProgram_.calls, (std::vector<std::string>{"setup", "kill"}));
}

TEST_F(UsbHidTest, FailedSetupOpensNothing)
{
    // Any result but 0 would do as a failure; open() must then stop before it touches the device
    // node.
    setupProgram_.setupResult = 1;
    UsbHid hid(&setupProgram_);
    EXPECT_EQ(hid.open(gadgetPath().c_str()), -1);
    EXPECT_FALSE(hid.isValid());
    EXPECT_TRUE(devices_.opened().empty());
}

TEST_F(UsbHidTest, FailedRemovalIsReportedAndDestructionLeavesTheGadget)
{
    {
        UsbHid hid(&setupProgram_);
        ASSERT_EQ(hid.open(gadgetPath().c_str()), 0);
        // Set only after open(), and kept for the second block, where no removal may be tried.
        setupProgram_.killResult = 1;
        EXPECT_EQ(hid.close(), -1);
    }
    {
        UsbHid hid(&setupProgram_);
        ASSERT_EQ(hid.open(gadgetPath().c_str()), 0);
    }
    // The list spans both blocks: the one "kill" is from the explicit close(), and a removal by
    // the second destructor would add a fourth entry.
    EXPECT_EQ(setupProgram_.calls, (std::vector<std::string>{"setup", "kill", "setup"}));
}

}  // namespace
