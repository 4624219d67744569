// The front panel beside the daemon, as on the device: what it asks for
// when it connects, what the daemon then tells it, and how it follows a
// restart of core.
#include "Bx3Client.h"
#include "CoreProcess.h"
#include "EventWait.h"
#include "FrontPanelProcess.h"
#include "support/TcpTestPeer.h"
#include "support/TestNetworkNamespace.h"
#include "support/UnixSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The daemon has no /MEDIA yet: it refuses the crosspoint's node (as it
// refuses /SYS/UPDATE, /MANAGEMENT/BOOTLOADER and /MANAGEMENT/POWER, which
// it does not have either). Switch this on when /MEDIA lands.
constexpr bool kDaemonServesMedia = true;

const std::string kReceived = "zarn.bx3.wire: < ";

// The health screens ask first, as they are built before the panel logic
// is wired.
const Lines kFirstRequests = {"OPEN /HEALTH/HSMB", "0000#GET /HEALTH/HSMB.*", "OPEN /HEALTH/CECU",
                              "0001#GET /HEALTH/CECU.*"};

// What the panel logic and the pool send on every connection, in this
// order, signatures aside; the menus' requests come between them.
const Lines kConnectionRequests = {
    "GET /.PartNumber",
    "OPEN /SYS/CECU/LCD",
    "OPEN /MEDIA/XP/VIDEO",
    "GET /MEDIA/XP/VIDEO.DestinationConnectionStatus",
    "GET /MEDIA/XP/VIDEO.DestinationPortStatus",
    "OPEN /SYS/UPDATE",
    "OPEN /MANAGEMENT/BOOTLOADER",
    "GET /SYS/UPDATE.BoardUpdateInProgress",
    "GET /MANAGEMENT/BOOTLOADER.Progress",
    "OPEN /MANAGEMENT/POWER",
    "GET /MANAGEMENT/POWER.Operation",
    "GET /SYS/CECU/LCD.ControlLock",
    "GET /SYS/CECU/LCD.AutoTake",
    // Once the part number's answer has identified the frame.
    "GET /MEDIA/PRESET.*",
    "OPEN /MEDIA/PRESET",
    "GET /MEDIA/PRESET",
};

// Whether the lines hold the wanted ones in their order, others between.
bool holdsInOrder(const Lines& lines, const Lines& wanted)
{
    size_t next = 0;
    for (const std::string& line : lines) {
        if (next < wanted.size() && line == wanted[next]) {
            ++next;
        }
    }
    return next == wanted.size();
}

std::string joined(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + " | ";
    }
    return text;
}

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
        ASSERT_TRUE(core_.start());
        ASSERT_TRUE(core_.waitForPort()) << core_.output();
        ASSERT_TRUE(panel_.start(core_));
    }

    // The daemon tells the panel about a change of the LCD settings, which
    // it sends only to connections that opened /SYS/CECU/LCD.
    void expectLcdSubscription(const std::string& value, int times)
    {
        Bx3Client controller(core_.connect());
        ASSERT_TRUE(controller.isConnected());
        EXPECT_EQ(controller.ask("SET /SYS/CECU/LCD.AutoTake=" + value),
                  "pw /SYS/CECU/LCD.AutoTake=" + value);
        EXPECT_TRUE(panel_.waitForLine(kReceived + "CHG /SYS/CECU/LCD.AutoTake=" + value, times));
    }

    // The daemon's own word on each subscription it holds for the panel:
    // its answer to the panel's OPEN.
    void expectSubscriptions(int times)
    {
        EXPECT_TRUE(panel_.waitForLine(kReceived + "o- /SYS/CECU/LCD", times));
        EXPECT_TRUE(panel_.waitForLine(kReceived + "o- /MEDIA/PRESET", times));
        if (kDaemonServesMedia) {
            EXPECT_TRUE(panel_.waitForLine(kReceived + "o- /MEDIA/XP/VIDEO", times));
        } else {
            EXPECT_TRUE(
                panel_.waitForLine(kReceived + "nE /MEDIA/XP/VIDEO %E002: Not exists", times))
                << "the daemon serves /MEDIA now: switch kDaemonServesMedia on";
        }
    }

    CoreProcess core_;
    FrontPanelProcess panel_;
};

TEST_F(FrontPanelTest, ThePanelSubscribesAndFollowsTheDaemonAcrossARestart)
{
    ASSERT_TRUE(panel_.waitForLine("Connected.")) << core_.output();
    // Its LCD goes to its sandbox, where a person or a test looks at it.
    EXPECT_EQ(panel_.count("Simulated LCD: " + panel_.sandbox() + "/sim/lcd.png"), 1);
    EXPECT_EQ(panel_.count("Connecting to 127.0.0.1:6107 ..."), 1);
    ASSERT_TRUE(panel_.waitForLine(kReceived + "o- /MEDIA/PRESET"));
    const Lines first = panel_.sent();
    ASSERT_GE(first.size(), kFirstRequests.size());
    EXPECT_EQ(Lines(first.begin(), first.begin() + 4), kFirstRequests);
    EXPECT_TRUE(holdsInOrder(withoutSignatures(first), kConnectionRequests)) << joined(first);
    expectSubscriptions(1);
    expectLcdSubscription("true", 1);
    // The console key lists the subscriptions, but the daemon prints only
    // the heading: what it holds for the panel shows in its answers above.
    ASSERT_TRUE(core_.typeKeys("o"));
    EXPECT_TRUE(awaitCondition("the daemon's list of subscriptions", [&] {
        return core_.output().find("  Active subscriptions:") != std::string::npos;
    })) << core_.output();

    ASSERT_EQ(core_.terminate(), 0);
    ASSERT_TRUE(panel_.waitForLine("Disonnected."));
    ASSERT_TRUE(core_.start());
    ASSERT_TRUE(core_.waitForPort()) << core_.output();
    ASSERT_TRUE(panel_.waitForLine("Connected.", 2));
    EXPECT_EQ(panel_.count("Disonnected."), 1);
    EXPECT_EQ(panel_.count("Reconnecting to 127.0.0.1:6107 ..."), 1) << panel_.output();
    // The subscriptions are back.
    expectSubscriptions(2);
    expectLcdSubscription("false", 1);
    ASSERT_TRUE(panel_.waitForLine(kReceived + "o- /MEDIA/PRESET", 2));
    const Lines sent = withoutSignatures(panel_.sent());
    ASSERT_GT(sent.size(), first.size());
    EXPECT_TRUE(holdsInOrder(Lines(sent.begin() + static_cast<long>(first.size()), sent.end()),
                             kConnectionRequests))
        << joined(sent);
    EXPECT_TRUE(panel_.isRunning());
}

// The panel's first button panel, as its simulated device: the LED records
// the program writes, decoded as "led <number> <state>".
class PanelDevice
{
public:
    explicit PanelDevice(const std::string& socketPath)
    {
        // The program makes the socket when it starts.
        waitUntil(
            [&] {
                fd_ = connectUnixSocket(socketPath, SOCK_SEQPACKET);
                return fd_ >= 0;
            },
            std::chrono::milliseconds(kEventPatienceMs));
    }
    ~PanelDevice() { ::close(fd_); }
    bool isConnected() const { return fd_ >= 0; }
    // Until that LED record came; a miss counts the records that did.
    ::testing::AssertionResult waitForLed(int led, int state, int timeoutMs = kEventPatienceMs)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int others = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10) != 1) {
                continue;
            }
            uint8_t record[16];
            if (::recv(fd_, record, sizeof(record), 0) == 16 && record[8] == 17 &&
                record[10] + 256 * record[11] == led && record[12] == state) {
                return ::testing::AssertionSuccess();
            }
            ++others;
        }
        return ::testing::AssertionFailure()
               << "waited " << timeoutMs << " ms for LED " << led << " to go " << state << "; "
               << others << " other records came";
    }

private:
    int fd_ = -1;
};

TEST_F(FrontPanelTest, AControllerLockingThePanelLightsItsLockLed)
{
    PanelDevice panel0(panel_.sandbox() + "/sim/event3.sock");
    ASSERT_TRUE(panel0.isConnected());
    ASSERT_TRUE(panel_.waitForLine(kReceived + "o- /SYS/CECU/LCD")) << panel_.output();
    Bx3Client controller(core_.connect());
    ASSERT_TRUE(controller.isConnected());
    EXPECT_EQ(controller.ask("SET /SYS/CECU/LCD.ControlLock=true"),
              "pw /SYS/CECU/LCD.ControlLock=true");
    EXPECT_TRUE(panel0.waitForLed(39, 1)) << panel_.output();
    EXPECT_EQ(controller.ask("SET /SYS/CECU/LCD.ControlLock=false"),
              "pw /SYS/CECU/LCD.ControlLock=false");
    EXPECT_TRUE(panel0.waitForLed(39, 0));
}

// The panel's keys as a person presses them: the keyboard relay (Linux key
// codes), the encoder and the button panels, each a record socket of the
// program's sandbox.
class PanelKeys
{
public:
    // Linux key codes.
    static constexpr uint16_t kEnter = 28;
    static constexpr uint16_t kEscape = 1;
    static constexpr uint16_t kDown = 108;
    static constexpr uint16_t kUp = 103;

    explicit PanelKeys(const std::string& sandbox)
    {
        // The program makes the sockets when it starts.
        for (const char* name : {"keyboard", "event3", "event4"}) {
            int fd = -1;
            waitUntil(
                [&] {
                    fd = connectUnixSocket(sandbox + "/sim/" + name + ".sock", SOCK_SEQPACKET);
                    return fd >= 0;
                },
                std::chrono::milliseconds(kEventPatienceMs));
            fds_.push_back(fd);
        }
    }
    ~PanelKeys()
    {
        for (int fd : fds_) {
            ::close(fd);
        }
    }
    bool isConnected() const { return fds_[0] >= 0 && fds_[1] >= 0 && fds_[2] >= 0; }
    void key(uint16_t code) { pressAndRelease(fds_[0], code); }
    // Button b of panel p is key 703 + b + 40 p; each panel reports 703 + b.
    void button(int key)
    {
        const int panel = (key - 704) / 40;
        pressAndRelease(fds_[1 + static_cast<size_t>(panel)],
                        static_cast<uint16_t>(key - 40 * panel));
    }

private:
    static void pressAndRelease(int fd, uint16_t code)
    {
        for (const uint8_t value : {uint8_t{1}, uint8_t{0}}) {
            uint8_t records[32] = {};
            records[8] = 1;  // a key
            records[10] = static_cast<uint8_t>(code & 0xff);
            records[11] = static_cast<uint8_t>(code >> 8);
            records[12] = value;
            (void)::send(fd, records, sizeof(records), MSG_NOSIGNAL);
            // A person's press: 50 ms down, then 50 ms up before the next.
            usleep(50000);
        }
    }

    std::vector<int> fds_;
};

// What the LCD shows, one text per line.
Lines lcdTexts(const FrontPanelProcess& panel)
{
    Lines texts;
    std::ifstream file(panel.sandbox() + "/sim/lcd.txt");
    for (std::string line; std::getline(file, line);) {
        texts.push_back(line);
    }
    return texts;
}

::testing::AssertionResult lcdShows(const FrontPanelProcess& panel, const std::string& text)
{
    return awaitValue(
        "the LCD to show \"" + text + "\"", [&] { return lcdTexts(panel); },
        [&](const Lines& texts) {
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        });
}

TEST_F(FrontPanelTest, APersonWalksTheMenusAndSwitchesWithTheButtons)
{
    ASSERT_TRUE(lcdShows(panel_, "MAIN MENU")) << joined(lcdTexts(panel_));
    for (const char* row :
         {"System Settings", "Input Ports", "Output Ports", "EDID", "Presets", "Health"}) {
        EXPECT_TRUE(lcdShows(panel_, row)) << row << ": " << joined(lcdTexts(panel_));
    }
    PanelKeys keys(panel_.sandbox());
    ASSERT_TRUE(keys.isConnected());
    Bx3Client controller(core_.connect());
    ASSERT_TRUE(controller.isConnected());
    const std::string brightness = controller.ask("GET /SYS/CECU/LCD.Brightness");
    ASSERT_EQ(brightness, "pw /SYS/CECU/LCD.Brightness=10");

    // System Settings, then Display Brightness, one step down.
    keys.key(PanelKeys::kEnter);
    ASSERT_TRUE(lcdShows(panel_, "SYSTEM SETTINGS")) << joined(lcdTexts(panel_));
    for (int i = 0; i < 3; ++i) {
        keys.key(PanelKeys::kDown);
    }
    keys.key(PanelKeys::kEnter);
    ASSERT_TRUE(lcdShows(panel_, "DISPLAY BRIGHTNESS")) << joined(lcdTexts(panel_));
    keys.key(PanelKeys::kDown);
    EXPECT_TRUE(awaitValue(
        "the brightness one step down",
        [&] { return controller.ask("GET /SYS/CECU/LCD.Brightness"); },
        [](const std::string& answer) { return answer == "pw /SYS/CECU/LCD.Brightness=9"; }));

    // Back, and Time and Date shows the chassis's clock.
    keys.key(PanelKeys::kEscape);
    ASSERT_TRUE(lcdShows(panel_, "SYSTEM SETTINGS"));
    keys.key(PanelKeys::kUp);
    keys.key(PanelKeys::kUp);
    keys.key(PanelKeys::kEnter);
    ASSERT_TRUE(lcdShows(panel_, "TIME AND DATE")) << joined(lcdTexts(panel_));
    const std::string now = controller.ask("GET /MANAGEMENT/DATETIME.CurrentTime");
    const size_t equals = now.find('=');
    const size_t t = now.find('T', equals);
    ASSERT_NE(t, std::string::npos) << now;
    EXPECT_TRUE(lcdShows(panel_, now.substr(equals + 1, t - equals - 1)))
        << joined(lcdTexts(panel_));

    // Source 1, destination 2, TAKE.
    keys.button(704);
    keys.button(761);
    keys.button(736);
    // The second destination's source, in "<d1>;<d2>;...".
    const auto secondSource = [&controller] {
        const std::string answer =
            controller.ask("GET /MEDIA/XP/VIDEO.DestinationConnectionStatus");
        const size_t first = answer.find(';', answer.find('='));
        return first == std::string::npos ? answer : answer.substr(first + 1, 3);
    };
    EXPECT_TRUE(awaitValue("the second destination's source to be I1", secondSource,
                           [](const std::string& source) { return source == "I1;"; }));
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
