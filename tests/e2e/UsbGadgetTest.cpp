// A host computer on the controller's USB HID gadget: requests go in as
// 64-byte reports, replies come back as reports padded with zeros.
#include "Bx3Client.h"
#include "CoreProcess.h"
#include "EventWait.h"
#include "support/UnixSocket.h"
#include "support/WaitUntil.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

constexpr size_t kReportSize = 64;
constexpr const char* kNoIdentity = "No controller identity for the HID gadget.";

// The host end of the simulated gadget: one record per report.
class UsbHost
{
public:
    explicit UsbHost(const std::string& sandbox)
    {
        fd_ = connectUnixSocket(sandbox + "/sim/hidg0.sock", SOCK_SEQPACKET);
        connected_ = fd_ >= 0;
    }
    ~UsbHost() { ::close(fd_); }

    bool isConnected() const { return connected_; }
    // The text in as many reports as it takes, the last padded with zeros.
    bool send(const std::string& text)
    {
        for (size_t offset = 0; offset < text.size(); offset += kReportSize) {
            std::string report = text.substr(offset, kReportSize);
            report.resize(kReportSize, '\0');
            if (::send(fd_, report.data(), report.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(kReportSize)) {
                return false;
            }
        }
        return true;
    }
    // Reports as they come, until their text holds `text` or the time is up.
    Lines reportsUntil(const std::string& text, int timeoutMs)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (textOf(reports_).find(text) == std::string::npos && Clock::now() < deadline) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 50) != 1) {
                continue;
            }
            char record[512];
            const ssize_t n = ::recv(fd_, record, sizeof(record), 0);
            if (n <= 0) {
                break;
            }
            reports_.emplace_back(record, static_cast<size_t>(n));
        }
        return reports_;
    }
    // The reports' bytes with the padding behind the last one taken off.
    static std::string textOf(const Lines& reports)
    {
        std::string text;
        for (const std::string& report : reports) {
            text += report;
        }
        return text.substr(0, text.find_last_not_of('\0') + 1);
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    Lines reports_;
};

class UsbGadgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core_.start());
        ASSERT_TRUE(core_.waitForPort()) << core_.output();
        client_ = std::make_unique<Bx3Client>(core_.connect());
        ASSERT_TRUE(client_->isConnected());
    }

    Lines transactions(const std::string& prefix) const { return core_.transactions(prefix); }

    CoreProcess core_;
    std::unique_ptr<Bx3Client> client_;
};

// The gadget introduces itself with the controller's identity record (a
// fresh sandbox holds a shipped controller's) and then serves BX3.
TEST_F(UsbGadgetTest, AHostGetsItsRepliesAsZeroPaddedReports)
{
    EXPECT_EQ(core_.countLogged(kNoIdentity), 0);
    // The product name, then the serial number.
    EXPECT_EQ(transactions("run /usr/bin/setup-usbhid"),
              Lines{"run /usr/bin/setup-usbhid ZARN-QD24K A1B2C3"});

    // The same request over TCP says what the reply must be.
    const std::string request = "GET /MANAGEMENT/SERIAL.*";
    std::string expected;
    for (const std::string& line : client_->request(request)) {
        expected += line + "\r\n";
    }
    ASSERT_GT(expected.size(), kReportSize) << "the reply must take more than one report";

    UsbHost host(core_.sandbox());
    ASSERT_TRUE(host.isConnected());
    ASSERT_TRUE(host.send(request + "\r\n"));
    const Lines reports = host.reportsUntil(expected, kEventPatienceMs);
    EXPECT_EQ(UsbHost::textOf(reports), expected);
    EXPECT_EQ(reports.size(), (expected.size() + kReportSize - 1) / kReportSize);
    for (const std::string& report : reports) {
        EXPECT_EQ(report.size(), kReportSize);
    }
}

}  // namespace
