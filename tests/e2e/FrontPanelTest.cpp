// The front panel beside the daemon, as on the device: what it asks for
// when it connects, what the daemon then tells it, and how it follows a
// restart of core.
#include "Bx3Client.h"
#include "CoreProcess.h"
#include "FrontPanelProcess.h"
#include "support/TcpTestPeer.h"
#include "support/TestNetworkNamespace.h"
#include "support/UnixSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The daemon has no /MEDIA yet: it refuses the crosspoint's node (as it
// refuses /SYS/UPDATE, /MANAGEMENT/BOOTLOADER and /MANAGEMENT/POWER, which
// it does not have either). Switch this on when /MEDIA lands.
constexpr bool kDaemonServesMedia = true;

const std::string kReceived = "zarn.bx3.wire: < ";

// What the panel sends on every connection, signatures aside.
const Lines kConnectionRequests = {
    "GET /.PartNumber",
    "OPEN /MEDIA/XP/VIDEO",
    "GET /MEDIA/XP/VIDEO.DestinationConnectionStatus",
    "GET /MEDIA/XP/VIDEO.DestinationPortStatus",
    "OPEN /SYS/UPDATE",
    "OPEN /MANAGEMENT/BOOTLOADER",
    "GET /SYS/UPDATE.UpdateInProgress",
    "GET /MANAGEMENT/BOOTLOADER.Progress",
    "OPEN /MANAGEMENT/POWER",
    "GET /MANAGEMENT/POWER.Operation",
    "OPEN /SYS/CECU/LCD",
    "GET /SYS/CECU/LCD.ControlLock",
    "GET /SYS/CECU/LCD.AutoTake",
    // Once the part number's answer has identified the frame.
    "GET /MEDIA/PRESET.*",
    "OPEN /MEDIA/PRESET",
    "GET /MEDIA/PRESET",
};

Lines withoutSignatures(Lines lines)
{
    for (std::string& line : lines) {
        if (line.size() > 5 && line[4] == '#') {
            line.erase(0, 5);
        }
    }
    return lines;
}

class FrontPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core.start());
        ASSERT_TRUE(core.waitForPort()) << core.output();
        ASSERT_TRUE(panel.start(core));
    }

    // The daemon tells the panel about a change of the LCD settings, which
    // it sends only to connections that opened /SYS/CECU/LCD.
    void expectLcdSubscription(const std::string& value, int times)
    {
        Bx3Client controller(core.connect());
        ASSERT_TRUE(controller.isConnected());
        EXPECT_EQ(controller.ask("SET /SYS/CECU/LCD.AutoTake=" + value),
                  "pw /SYS/CECU/LCD.AutoTake=" + value);
        EXPECT_TRUE(panel.waitForLine(kReceived + "CHG /SYS/CECU/LCD.AutoTake=" + value, times));
    }

    // The daemon's own word on each subscription it holds for the panel:
    // its answer to the panel's OPEN.
    void expectSubscriptions(int times)
    {
        EXPECT_TRUE(panel.waitForLine(kReceived + "o- /SYS/CECU/LCD", times));
        EXPECT_TRUE(panel.waitForLine(kReceived + "o- /MEDIA/PRESET", times));
        if (kDaemonServesMedia) {
            EXPECT_TRUE(panel.waitForLine(kReceived + "o- /MEDIA/XP/VIDEO", times));
        } else {
            EXPECT_TRUE(
                panel.waitForLine(kReceived + "nE /MEDIA/XP/VIDEO %E002: Not exists", times))
                << "the daemon serves /MEDIA now: switch kDaemonServesMedia on";
        }
    }

    CoreProcess core;
    FrontPanelProcess panel;
};

TEST_F(FrontPanelTest, ThePanelSubscribesAndFollowsTheDaemonAcrossARestart)
{
    ASSERT_TRUE(panel.waitForLine("Connected.")) << core.output();
    // Its LCD goes to its sandbox, where a person or a test looks at it.
    EXPECT_EQ(panel.count("Simulated LCD: " + panel.sandbox() + "/sim/lcd.png"), 1);
    EXPECT_EQ(panel.count("Connecting to 127.0.0.1:6107 ..."), 1);
    ASSERT_TRUE(panel.waitForLine(kReceived + "o- /MEDIA/PRESET"));
    EXPECT_EQ(withoutSignatures(panel.sent()), kConnectionRequests);
    expectSubscriptions(1);
    expectLcdSubscription("true", 1);
    // The console key lists the subscriptions, but the daemon prints only
    // the heading: what it holds for the panel shows in its answers above.
    ASSERT_TRUE(core.typeKeys("o"));
    for (int i = 0; i < 200 && core.output().find("Active subscriptions:") == std::string::npos;
         ++i) {
        usleep(10000);
    }
    EXPECT_NE(core.output().find("  Active subscriptions:"), std::string::npos);

    ASSERT_EQ(core.terminate(), 0);
    ASSERT_TRUE(panel.waitForLine("Disonnected."));
    ASSERT_TRUE(core.start());
    ASSERT_TRUE(core.waitForPort()) << core.output();
    ASSERT_TRUE(panel.waitForLine("Connected.", 2));
    EXPECT_EQ(panel.count("Disonnected."), 1);
    EXPECT_EQ(panel.count("Reconnecting to 127.0.0.1:6107 ..."), 1) << panel.output();
    // The subscriptions are back.
    expectSubscriptions(2);
    expectLcdSubscription("false", 1);
    const Lines sent = withoutSignatures(panel.sent());
    ASSERT_GE(sent.size(), 2 * kConnectionRequests.size());
    EXPECT_EQ(Lines(sent.end() - static_cast<long>(kConnectionRequests.size()), sent.end()),
              kConnectionRequests);
    EXPECT_TRUE(panel.isRunning());
}

// The panel's first button panel, as its simulated device: the LED records
// the program writes, decoded as "led <number> <state>".
class PanelDevice
{
public:
    explicit PanelDevice(const std::string& socketPath)
    {
        // The program makes the socket when it starts.
        for (int i = 0; i < 500 && fd_ < 0; ++i) {
            fd_ = connectUnixSocket(socketPath, SOCK_SEQPACKET);
            if (fd_ < 0) {
                usleep(10000);
            }
        }
    }
    ~PanelDevice() { ::close(fd_); }
    bool isConnected() const { return fd_ >= 0; }
    // Until that LED record came; false after the time.
    bool waitForLed(int led, int state, int timeoutMs = 10000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10) != 1) {
                continue;
            }
            uint8_t record[16];
            if (::recv(fd_, record, sizeof(record), 0) == 16 && record[8] == 17 &&
                record[10] + 256 * record[11] == led && record[12] == state) {
                return true;
            }
        }
        return false;
    }

private:
    int fd_ = -1;
};

TEST_F(FrontPanelTest, AControllerLockingThePanelLightsItsLockLed)
{
    PanelDevice panel0(panel.sandbox() + "/sim/event3.sock");
    ASSERT_TRUE(panel0.isConnected());
    ASSERT_TRUE(panel.waitForLine(kReceived + "o- /SYS/CECU/LCD")) << panel.output();
    Bx3Client controller(core.connect());
    ASSERT_TRUE(controller.isConnected());
    EXPECT_EQ(controller.ask("SET /SYS/CECU/LCD.ControlLock=true"),
              "pw /SYS/CECU/LCD.ControlLock=true");
    EXPECT_TRUE(panel0.waitForLed(39, 1)) << panel.output();
    EXPECT_EQ(controller.ask("SET /SYS/CECU/LCD.ControlLock=false"),
              "pw /SYS/CECU/LCD.ControlLock=false");
    EXPECT_TRUE(panel0.waitForLed(39, 0));
}

TEST(CoreBridgeTest, TheBx3PortIsReachableInTheTestsNamespaceAcrossARestart)
{
    CoreProcess core;
    ASSERT_TRUE(core.start());
    ASSERT_TRUE(core.waitForPort()) << core.output();
    TestNetworkNamespace testNetwork;
    ASSERT_TRUE(testNetwork.isReady());
    auto askThroughBridge = [&] {
        std::string answer;
        testNetwork.runInside([&] {
            auto peer = std::make_unique<TcpTestPeer>();
            if (peer->connectTo(CoreProcess::kBx3Port)) {
                answer = Bx3Client(std::move(peer)).ask("GET /SYS/CECU/LCD.Brightness");
            }
        });
        return answer;
    };
    bool bridged = false;
    ASSERT_TRUE(testNetwork.runInside([&] { bridged = core.bridgeBx3Port(); }));
    ASSERT_TRUE(bridged);
    EXPECT_EQ(askThroughBridge(), "pw /SYS/CECU/LCD.Brightness=10");
    ASSERT_EQ(core.terminate(), 0);
    ASSERT_TRUE(core.start());
    ASSERT_TRUE(core.waitForPort()) << core.output();
    EXPECT_EQ(askThroughBridge(), "pw /SYS/CECU/LCD.Brightness=10");
}

}  // namespace
