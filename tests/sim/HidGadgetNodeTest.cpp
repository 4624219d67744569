/*
 * Drives UsbHid on a simulated /dev/hidg0 while the test plays the USB host over a Unix socket. A
 * test opens the gadget, connects the host, passes reports between the two ends and checks the
 * simulator's rx and tx log lines. Reports have a fixed size, so expected texts are padded with
 * zeros before they are compared. Reads wait for a limited time, so a report that never comes
 * fails the test instead of hanging it.
 */
#include "sim/HidGadgetNode.h"

#include "FrameDevicesFixture.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/UsbHid.h"
#include "support/WaitTimeout.h"
#include "support/WaitUntil.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The gadget as the daemon's UsbHid sees it, the test being the USB host.
class HidGadgetNodeTest : public FrameDevicesFixture
{
protected:
    void TearDown() override
    {
        if (host_ >= 0) {
            ::close(host_);
        }
        FrameDevicesFixture::TearDown();
    }

    void plugIn()
    {
        // SOCK_SEQPACKET keeps record boundaries: one send is one report, and one read returns
        // one.
        host_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zeroed address and the size minus one keep the path terminated, as strncpy adds no
        // terminator when it cuts a long path.
        strncpy(address.sun_path, (root_ + "/sim/hidg0.sock").c_str(),
                sizeof(address.sun_path) - 1);
        ASSERT_EQ(::connect(host_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    // One record from fd, "" when none came within the time.
    static std::string record(int fd, int timeoutMs = kTestWaitMs)
    {
        pollfd p{fd, POLLIN, 0};
        // A hang-up also makes poll return 1; read then gives 0 and the result is "" as for a
        // timeout.
        if (::poll(&p, 1, timeoutMs) != 1) {
            return "";
        }
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
    }
    static std::string report(const std::string& text)
    {
        std::string padded = text;
        padded.resize(sim::HidGadgetNode::kReportSize, '\0');
        return padded;
    }

    UsbHid gadget_;
    int host_ = -1;
};

TEST_F(HidGadgetNodeTest, CarriesWholeReportsBothWays)
{
    ASSERT_EQ(gadget_.open(bxr::SystemRoot::resolve("/dev/hidg0").c_str()), 0);
    plugIn();

    const std::string request = report("GET /\r\n");
    ASSERT_EQ(::send(host_, request.data(), request.size(), 0),
              static_cast<ssize_t>(request.size()));
    EXPECT_EQ(record(gadget_.getRawFileDescriptor()), request);

    // 100 bytes: two reports, the second padded with zeros.
    const std::string reply(100, 'r');
    EXPECT_EQ(gadget_.write(reply.data(), static_cast<unsigned int>(reply.size())), 128);
    EXPECT_EQ(record(host_), std::string(64, 'r'));
    EXPECT_EQ(record(host_), report(std::string(36, 'r')));

    const Lines received = newLinesOf("hid /dev/hidg0 rx");
    ASSERT_EQ(received.size(), 1u);
    // rfind with position 0 looks only at the start of the line, so this is a prefix test: the
    // seven request bytes, then the first padding zeros.
    EXPECT_EQ(received[0].rfind("hid /dev/hidg0 rx 47 45 54 20 2F 0D 0A 00 00", 0), 0u)
        << received[0];
    // Each byte is logged as a space and two hex digits, so 64 bytes add 192 characters.
    EXPECT_EQ(received[0].size(), std::string("hid /dev/hidg0 rx").size() + 3 * 64);
    EXPECT_EQ(newLinesOf("hid /dev/hidg0 tx").size(), 2u);
}

TEST_F(HidGadgetNodeTest, ReportsWithoutAHostAreLostAndAMissingGadgetDoesNotOpen)
{
    ASSERT_EQ(gadget_.open(bxr::SystemRoot::resolve("/dev/hidg0").c_str()), 0);
    EXPECT_EQ(gadget_.write("pr\r\n", 4), 64);
    // Once the relay passed it on to nobody, a host that comes later gets
    // only what is sent from then on.
    EXPECT_TRUE(waitUntil([&] { return !newLinesOf("hid /dev/hidg0 tx").empty(); }));
    ASSERT_EQ(newLinesOf("hid /dev/hidg0 tx").size(), 1u);
    plugIn();
    // connect can return before the other side has accepted. Once this request has reached the
    // gadget, the relay is known to hold the host, so the "ok" below cannot be lost like the first
    // report.
    const std::string request = report("GET /\r\n");
    ASSERT_EQ(::send(host_, request.data(), request.size(), 0),
              static_cast<ssize_t>(request.size()));
    ASSERT_EQ(record(gadget_.getRawFileDescriptor()), request);
    EXPECT_EQ(gadget_.write("ok", 2), 64);
    EXPECT_EQ(record(host_), report("ok"));
    gadget_.close();

    chassis_->faults().set("/dev/hidg0", sim::FaultKind::missing);
    UsbHid absent;
    EXPECT_EQ(absent.open(bxr::SystemRoot::resolve("/dev/hidg0").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
