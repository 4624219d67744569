#include "protocol/UsbHidProtocolClient.h"

#include "ControlPortStandIns.h"
#include "DispatchTestSupport.h"
#include "protocol/FdProtocolClientServerThread.h"
#include "runtime/DatagramReader.h"
#include "runtime/UsbHidSetupInterface.h"
#include "runtime/hw/UsbHid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using control_ports::StandIns;
using dispatch_test::CoordinatorTest;
using dispatch_test::kChildrenOfT;

class CountingSetup : public UsbHidSetupInterface
{
public:
    int setup() override
    {
        ++setups;
        return result;
    }
    int kill() override { return 0; }

    // Counts setup calls, while result is what each call returns: 0 lets open() go on, 1 makes it
    // fail.
    int setups = 0;
    int result = 0;
};

class UsbHidProtocolClientTest : public CoordinatorTest
{
protected:
    void SetUp() override
    {
        CoordinatorTest::SetUp();
        // Made once the coordinator is there: a client registers as it is made.
        client_ = std::make_unique<UsbHidProtocolClient>(&thread_, "/dev/hidg0", &setup_);
        ASSERT_EQ(client_->open(), 0);
        ASSERT_EQ(client_->enable(), 0);
        ASSERT_EQ(thread_.start(), 0);
    }
    void TearDown() override
    {
        // The thread stops before the client it serves is destroyed, and the client goes while the
        // coordinator it registered with still exists.
        thread_.stop();
        client_.reset();
        CoordinatorTest::TearDown();
    }

    StandIns ports_;
    CountingSetup setup_;
    FdProtocolClientServerThread thread_{"FdClientHandler", 0, 500};
    std::unique_ptr<UsbHidProtocolClient> client_;
};

TEST_F(UsbHidProtocolClientTest, AnswersInReports)
{
    EXPECT_EQ(setup_.setups, 1);
    EXPECT_EQ(client_->getInterfaceType(), 3u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string(client_->getName().data()).rfind("ProtocolClient_", 0), 0u);

    ports_.sendUsb("GET /T\r\n");
    const std::vector<std::string> reports = ports_.usbReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].size(), UsbHid::kReportSize);
    EXPECT_EQ(StandIns::unpadded(reports), kChildrenOfT);
}

TEST_F(UsbHidProtocolClientTest, ThePaddingEndsAReportButANulBeforeOtherBytesIsData)
{
    auto report = [](const std::string& text) {
        std::string padded = text;
        padded.resize(UsbHid::kReportSize, '\0');
        return padded;
    };
    // A line in two padded reports is one line.
    ports_.sendUsb(report("GET /T"));
    ports_.sendUsb(report("/A.x\r\n"));
    // The explicit length 31 keeps the bytes after the NUL; without it the string would end at
    // "ab".
    ports_.sendUsb(report(std::string("SET /T.Text=ab\0cd\r\nGET /T/A.x\r\n", 31)));
    const std::string expected =
        "pw /T/A.x=1\r\n-E SET /T.Text=ab %E001: Syntax error\r\npw /T/A.x=1\r\n";
    std::string text;
    for (const std::string& reply : ports_.usbReports(3)) {
        text += StandIns::unpadded({reply});
    }
    EXPECT_EQ(text, expected);
}

TEST_F(UsbHidProtocolClientTest, HundredByteReplyIsTwoReportsThePaddedOneLast)
{
    // "pw /T.Text=" is 11 bytes, so 11 + 87 + 2 for the line end gives 100: one full report of 64,
    // then 36 bytes and 28 NULs.
    const std::string value(87, 'v');
    ports_.sendUsb("SET /T.Text=" + value + "\r\n");
    const std::string reply = "pw /T.Text=" + value + "\r\n";
    ASSERT_EQ(reply.size(), 100u);
    const std::vector<std::string> reports = ports_.usbReports(2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], reply.substr(0, 64));
    EXPECT_EQ(reports[1], reply.substr(64) + std::string(28, '\0'));
}

TEST_F(UsbHidProtocolClientTest, DisabledClientIsNotRead)
{
    ASSERT_EQ(client_->disable(), 0);
    ports_.sendUsb("GET /T\r\n");
    EXPECT_TRUE(ports_.usbReports(1, 800).empty());
    ASSERT_EQ(client_->enable(), 0);
    // No second request is sent: the one that arrived while the client was disabled is answered
    // now.
    EXPECT_EQ(StandIns::unpadded(ports_.usbReports(1)), kChildrenOfT);
}

TEST_F(UsbHidProtocolClientTest, EmptyResponseSendsNoReportAndIsNoError)
{
    // The reader exists before the response is sent, so an error logged by sendResponse() would be
    // seen.
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    client_->setResponse(String(""));
    client_->sendResponse();
    EXPECT_TRUE(ports_.usbReports(1, 300).empty());
    EXPECT_TRUE(log.nothingArrives(200));
}

TEST_F(UsbHidProtocolClientTest, HostThatTakesNothingIsAWriteError)
{
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    const std::string report(UsbHid::kReportSize, 'x');
    // Fills the queue until send() fails; MSG_DONTWAIT makes a full queue return an error instead
    // of blocking the test.
    while (::send(ports_.gadget[0], report.data(), report.size(), MSG_DONTWAIT) > 0) {
    }
    client_->setResponse(String("pr /T.x=1\r\n"));
    client_->sendResponse();
    std::string line = log.receive();
    EXPECT_NE(line.find("USB;0x0000006E;Write error"), std::string::npos) << line;
    // The response is cleared even though its write failed.
    EXPECT_EQ(client_->getResponse().size(), 0u);
}

TEST(UsbHidProtocolClientOpen, FailedSetupOpensNothing)
{
    StandIns ports;
    CountingSetup setup;
    setup.result = 1;
    UsbHidProtocolClient client(nullptr, "/dev/hidg0", &setup);
    EXPECT_EQ(client.open(), -1);
    EXPECT_TRUE(ports.devices.opened().empty());
}

}  // namespace
