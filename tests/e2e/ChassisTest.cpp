// The frame's own devices as the simulated chassis sees them while the real
// daemon runs, and the settings a controller changes over BX3.
#include "Bx3Client.h"
#include "ChassisControl.h"
#include "CoreProcess.h"
#include "EventWait.h"
#include "support/FrameTransactions.h"
#include "support/UnixSocket.h"
#include "support/WaitTimeout.h"
#include "support/WaitUntil.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// The daemon on a chassis that may be given its state before the start.
class ChassisTest : public ::testing::Test
{
protected:
    // A command for the chassis, applied before the daemon touches it.
    void beforeStart(const std::string& command) { core_.addStartupCommand(command); }
    // The kernel console elsewhere, so the serial port is the protocol's.
    void freeSerialPort()
    {
        // The path lies in the sandbox, so the machine's own /proc/cmdline is not touched.
        std::filesystem::create_directories(core_.sandbox() + "/proc");
        std::ofstream(core_.sandbox() + "/proc/cmdline")
            << "root=/dev/mmcblk0p2 console rootwait\n";
    }

    void startAndConnect(const std::vector<std::string>& extra = {})
    {
        ASSERT_TRUE(core_.start(extra));
        // The client connects only once the port is open; if it never opens, the daemon's output
        // is printed with the failure.
        ASSERT_TRUE(core_.waitForPort()) << core_.output();
        client_ = std::make_unique<Bx3Client>(core_.connect());
        ASSERT_TRUE(client_->isConnected());
    }
    void restart()
    {
        // The client's connection goes before the daemon is told to end, and an exit code other
        // than 0 fails the test. core_ remains the same object, so the second start finds what the
        // first one stored; extra arguments of the first start are not repeated.
        client_.reset();
        ASSERT_EQ(core_.terminate(), 0) << core_.output();
        startAndConnect();
    }

    // The transaction lines that begin with one of the prefixes.
    Lines transactions(const std::vector<std::string>& prefixes) const
    {
        // The outer loop runs over the log, so lines of different prefixes stay in the order they
        // happened. A line that matches two of the prefixes would be added twice, so the prefixes
        // of one call must not overlap.
        Lines result;
        for (const std::string& line : core_.transactions()) {
            for (const std::string& prefix : prefixes) {
                if (line.compare(0, prefix.size(), prefix) == 0) {
                    result.push_back(line);
                }
            }
        }
        return result;
    }
    // Waits until `count` lines with the prefixes are there, then gives them.
    Lines waitForTransactions(const std::vector<std::string>& prefixes, size_t count,
                              int timeoutMs = kEventPatienceMs)
    {
        // Running out of time is not reported here: the caller then gets the shorter list of the
        // last look and has to check its size before taking elements from it.
        Lines lines;
        waitUntil(
            [&] {
                lines = transactions(prefixes);
                return lines.size() >= count;
            },
            std::chrono::milliseconds(timeoutMs));
        return lines;
    }

    // Declared before client_, so it is destroyed after it: the connection closes while the
    // daemon's object still exists.
    CoreProcess core_;
    std::unique_ptr<Bx3Client> client_;
};

TEST_F(ChassisTest, StartUpResetsTheFrameStartsTheExpanderThenPowersTheBoards)
{
    startAndConnect();

    // The order across both devices is what counts. Both prefixes go into one query, because two
    // separate lists would not show whether the expander was started before or after a pin write.
    const Lines expected =
        frame::join({frame::pinWrites(frame::kConstruction), frame::pinWrites(frame::kResetPulse),
                     frame::expanderStart(), frame::pinWrites(frame::kBoardPower)});
    // The boards' own lines follow.
    EXPECT_EQ(frame::prefix(transactions({"ioctl /dev/zarngpio", "i2c-2 20"}), expected.size()),
              expected);
}

TEST_F(ChassisTest, SkipResetLeavesOutOnlyTheResetPulse)
{
    startAndConnect({"--skipreset"});

    // The same sequence as in the test above without the reset pulse. Comparing the whole list
    // also shows that the other steps kept their places.
    const Lines expected =
        frame::join({frame::pinWrites(frame::kConstruction), frame::expanderStart(),
                     frame::pinWrites(frame::kBoardPower)});
    EXPECT_EQ(frame::prefix(transactions({"ioctl /dev/zarngpio", "i2c-2 20"}), expected.size()),
              expected);
}

TEST_F(ChassisTest, AnExpanderThatDoesNotAnswerEndsTheBootWithoutService)
{
    // The fault has to be in place before the start, since the expander is set up during the boot.
    beforeStart("fault i2c-2:20 nack");
    ASSERT_TRUE(core_.start());

    // The exit code is 0 although the boot failed, so only the log line tells this end from an
    // ordinary one.
    EXPECT_EQ(core_.waitForExit(CoreProcess::kStartPatienceMs), 0) << core_.output();
    EXPECT_TRUE(core_.awaitLoggedTimes("4;HW;0x00000000;BOOT: Cannot init GPIO expander", 1));
    // A short wait will do, as the process has already ended.
    EXPECT_FALSE(core_.waitForPort(CoreProcess::kBx3Port, 500));
    EXPECT_EQ(transactions({"ioctl /dev/zarngpio 0000029D = 1"}), Lines{});
}

TEST_F(ChassisTest, DebugNodeShowsAndDrivesTheBoardLines)
{
    startAndConnect();

    EXPECT_EQ(client_->ask("GET /SYS/DEBUG.PowerEnable"), "pw /SYS/DEBUG.PowerEnable=true");
    // The 1 is taken as a boolean and answered as true.
    EXPECT_EQ(client_->ask("SET /SYS/DEBUG.BootRs=1"), "pw /SYS/DEBUG.BootRs=true");
    // back() is the newest pin write, which has to be the one the SET caused.
    EXPECT_EQ(transactions({"ioctl /dev/zarngpio"}).back(), "ioctl /dev/zarngpio 0000029B = 1");
    EXPECT_EQ(client_->ask("GET /SYS/DEBUG.BootRs"), "pw /SYS/DEBUG.BootRs=true");

    // The DEBUG node answers when asked by its path, but its parent's listing does not name it.
    // CECU is looked for first, because the loop below would also pass on an empty listing.
    const Lines system = client_->request("GET /SYS");
    EXPECT_NE(std::find(system.begin(), system.end(), "n- /SYS/CECU"), system.end())
        << ::testing::PrintToString(system);
    for (const std::string& line : system) {
        EXPECT_EQ(line.find("DEBUG"), std::string::npos) << line;
    }
}

TEST_F(ChassisTest, LiveLedBlinksOnTheExpanderAndInSysfs)
{
    // Taken before the start, so the measured time includes the boot. It is only held against a
    // lower bound, which a slow machine cannot miss.
    const Clock::time_point begin = Clock::now();
    startAndConnect();

    const Lines setUp = transactions({"i2c-1 41"});
    // Stops the test before the copy of five elements below could run past the end.
    ASSERT_GE(setUp.size(), 5u);
    EXPECT_EQ(Lines(setUp.begin(), setUp.begin() + 5),
              (Lines{"i2c-1 41 W 04 0B", "i2c-1 41 W 17 90", "i2c-1 41 W 13 90", "i2c-1 41 W 10 80",
                     "i2c-1 41 W 10 10"}));

    // Lit, dark, lit: two periods of 2000 ms between the first and the third.
    const Lines toggles = waitForTransactions({"i2c-1 41 W 11 80", "i2c-1 41 W 10 80"}, 4);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    ASSERT_GE(toggles.size(), 4u);
    // The first "10 80" is the set-up's own write, the fourth line of the list above, so waiting
    // for four lines means waiting for three changes after it. The set-up's "10 10" matches
    // neither prefix and is not counted.
    EXPECT_EQ(
        Lines(toggles.begin(), toggles.begin() + 4),
        (Lines{"i2c-1 41 W 10 80", "i2c-1 41 W 11 80", "i2c-1 41 W 10 80", "i2c-1 41 W 11 80"}));
    EXPECT_GE(seconds, 3.0);
    // The sequence starts with 0 here; in the next test, where the expander does not answer, it
    // starts with 1.
    const Lines sysfs = transactions({"sysfs /sys/class/leds/live-v12/brightness"});
    ASSERT_GE(sysfs.size(), 3u);
    EXPECT_EQ(Lines(sysfs.begin(), sysfs.begin() + 3),
              (Lines{"sysfs /sys/class/leds/live-v12/brightness 0",
                     "sysfs /sys/class/leds/live-v12/brightness 1",
                     "sysfs /sys/class/leds/live-v12/brightness 0"}));
}

TEST_F(ChassisTest, LiveLedWithoutItsExpanderIsGivenUpOnceAndStillBlinksInSysfs)
{
    beforeStart("fault i2c-1:41 nack");
    startAndConnect();

    const Lines sysfs = waitForTransactions({"sysfs /sys/class/leds/live-v12/brightness"}, 3);
    ASSERT_GE(sysfs.size(), 3u);
    EXPECT_EQ(Lines(sysfs.begin(), sysfs.begin() + 3),
              (Lines{"sysfs /sys/class/leds/live-v12/brightness 1",
                     "sysfs /sys/class/leds/live-v12/brightness 0",
                     "sysfs /sys/class/leds/live-v12/brightness 1"}));
    EXPECT_TRUE(
        core_.awaitLoggedTimes("I2C initialization failed. Giving up STMPE live LED control.", 1));
    // Sysfs has seen at least three changes by now, so a blink that still went to the expander
    // would have had time to show up here.
    EXPECT_EQ(transactions({"i2c-1 41 W 11"}), Lines{});
}

TEST_F(ChassisTest, LcdBrightnessIsKeptWithinItsRangeAndReachesTheBacklight)
{
    startAndConnect();

    EXPECT_EQ(client_->ask("GET /SYS/CECU/LCD.Brightness"), "pw /SYS/CECU/LCD.Brightness=10");
    // The file holds ten times the setting: 10 gives 100 here, and 2 gives 20 further down.
    EXPECT_EQ(core_.readFile("/sys/class/backlight/backlight/brightness"), "100");
    // A value past the range is refused with an error and not cut down to 10.
    EXPECT_EQ(client_->ask("SET /SYS/CECU/LCD.Brightness=11"),
              "pE /SYS/CECU/LCD.Brightness %E004: Invalid value");
    EXPECT_EQ(client_->ask("SET /SYS/CECU/LCD.Brightness=5"), "pw /SYS/CECU/LCD.Brightness=5");
    // The argument is a difference, so 5 - 3 leaves 2. The reply carries no value, which is why a
    // GET follows.
    EXPECT_EQ(client_->ask("CALL /SYS/CECU/LCD:changeBrightness(-3)"),
              "mO /SYS/CECU/LCD:changeBrightness=");
    EXPECT_EQ(client_->ask("GET /SYS/CECU/LCD.Brightness"), "pw /SYS/CECU/LCD.Brightness=2");
    EXPECT_EQ(core_.readFile("/sys/class/backlight/backlight/brightness"), "20");

    // The second start must come up with the stored 2 and not with the 10 seen at first.
    restart();
    EXPECT_EQ(client_->ask("GET /SYS/CECU/LCD.Brightness"), "pw /SYS/CECU/LCD.Brightness=2");
}

TEST_F(ChassisTest, BuzzerBeepSwitchesTheToneOnAndOff)
{
    startAndConnect();
    // Lines the device may already have from the boot are left out by counting from here.
    const size_t before = transactions({"input /dev/input/event0"}).size();

    const Clock::time_point begin = Clock::now();
    EXPECT_EQ(client_->ask("CALL /SYS/CECU/BUZZER:beep()"), "mO /SYS/CECU/BUZZER:beep=");
    const auto took = Clock::now() - begin;

    // Read without waiting, because the call is answered only after the tone has ended. Each of
    // the two switches writes an event and a syn, which makes four lines.
    const Lines beeper = transactions({"input /dev/input/event0"});
    ASSERT_EQ(beeper.size(), before + 4);
    EXPECT_EQ(Lines(beeper.begin() + static_cast<long>(before), beeper.end()),
              (Lines{"input /dev/input/event0 snd bell 1", "input /dev/input/event0 syn",
                     "input /dev/input/event0 snd bell 0", "input /dev/input/event0 syn"}));
    // As long as the tone, and it ends.
    EXPECT_GE(took, std::chrono::milliseconds(200));
    EXPECT_LT(took, kWaitTimeout);
}

// The chassis changed under the running daemon: the clock chip goes away,
// then fails one transfer, and each request in between answers for it.
TEST_F(ChassisTest, ClockChipFaultsSetWhileRunningFailTheRequestsThatNeedIt)
{
    startAndConnect();
    // beforeStart() only reaches the chassis ahead of the daemon; this control socket changes it
    // while the daemon runs.
    const ChassisControl chassis(core_.sandbox());
    const std::string setTime = "CALL /MANAGEMENT/DATETIME:setTime(2025-02-05T15:21:16)";
    const std::string done = "mO /MANAGEMENT/DATETIME:setTime=";
    const std::string failed = "mE /MANAGEMENT/DATETIME:setTime %E010: Internal error";
    const std::string chipSet = "rtc /dev/rtc0 set 2025-02-05 15:21:16";

    EXPECT_EQ(client_->ask(setTime), done);

    // Each fault must be confirmed before the next request, or a failure below would not say
    // whether the daemon or the chassis was at fault.
    ASSERT_EQ(chassis.send("fault /dev/rtc0 missing"), "ok");
    EXPECT_EQ(client_->ask(setTime), failed);
    EXPECT_TRUE(core_.awaitLoggedTimes("Failed to open /dev/rtc0", 1));

    // This takes the place of the "missing" fault: the device opens again, and the 1 limits the
    // error to a single transfer.
    ASSERT_EQ(chassis.send("fault /dev/rtc0 error 1"), "ok");
    EXPECT_EQ(client_->ask(setTime), failed);
    EXPECT_TRUE(core_.awaitLoggedTimes("Failed to set RTC", 1));
    // The fault was for one transfer only.
    EXPECT_EQ(client_->ask(setTime), done);

    // Control commands and the daemon's transfers share one log, which makes their order
    // checkable. The request made while the device was missing leaves no line, as it already
    // failed at the open; the one that met the error leaves "ERROR" in place of the set time.
    EXPECT_EQ(transactions({chipSet, "control fault /dev/rtc0", "ioctl /dev/rtc0"}),
              (Lines{chipSet, "control fault /dev/rtc0 missing", "control fault /dev/rtc0 error 1",
                     "ioctl /dev/rtc0 ERROR", chipSet}));
    EXPECT_EQ(chassis.send("fault /dev/rtc0 sometimes"), "error unknown fault sometimes")
        << "a refused command changes nothing";
    EXPECT_EQ(client_->ask(setTime), done);
}

// The device at the other end of the serial line.
class SerialPeer
{
public:
    explicit SerialPeer(const std::string& path)
    {
        fd_ = connectUnixSocket(path, SOCK_STREAM);
        // The relay takes the line over before it passes on what the peer
        // sends, so the peer speaks first.
        connected_ = fd_ >= 0;
    }
    ~SerialPeer() { ::close(fd_); }

    bool isConnected() const { return connected_; }
    bool send(const std::string& text)
    {
        // With MSG_NOSIGNAL a closed other end gives false and not a SIGPIPE that would end the
        // whole test program. A write of only part of the text counts as failed too.
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }
    // What arrives until the text is there or the time is up.
    std::string receiveUntil(const std::string& text, int timeoutMs)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // received_ is kept from call to call and searched from its start. A text that came
        // earlier therefore ends the wait at once, and the result is everything since the connect,
        // not just the newest part. After a time-out it is whatever has come so far.
        while (received_.find(text) == std::string::npos && Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) == 1) {
                char buffer[512];
                const ssize_t n = ::read(fd_, buffer, sizeof(buffer));
                // 0 means the other end has closed and a negative value is an error; neither will
                // bring more, so the wait ends early.
                if (n <= 0) {
                    break;
                }
                received_.append(buffer, static_cast<size_t>(n));
            }
        }
        return received_;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};

// Root listings the slow line is asked for at once: at 1200 baud (120 bytes
// a second) their replies would take minutes.
constexpr int kSlowLineListings = 200;
constexpr const char* kSerialSent = "serial /dev/ttymxc0 tx";

// The bytes the relay passed on, from its lines "<prefix> 70 72 ...".
size_t relayedBytes(const std::vector<std::string>& lines)
{
    size_t bytes = 0;
    for (const std::string& line : lines) {
        // Each byte is a space and two hex digits. "serial /dev/ttymxc0 tx 70 72" has 28
        // characters, 22 of them prefix, and (28 - 22) / 3 = 2 bytes. The lines must begin with
        // kSerialSent, or the unsigned subtraction could wrap.
        bytes += (line.size() - std::strlen(kSerialSent)) / 3;
    }
    return bytes;
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Going on at at + 1 also counts overlapping matches: "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(ChassisTest, SerialSettingsApplyAtOnceSurviveARestartAndServeTheLine)
{
    freeSerialPort();
    startAndConnect();

    EXPECT_EQ(client_->ask("GET /MANAGEMENT/SERIAL.Baudrate"),
              "pw /MANAGEMENT/SERIAL.Baudrate=115200");
    EXPECT_EQ(client_->ask("SET /MANAGEMENT/SERIAL.Parity=even"),
              "pw /MANAGEMENT/SERIAL.Parity=Even");
    EXPECT_EQ(client_->ask("SET /MANAGEMENT/SERIAL.Baudrate=9600"),
              "pw /MANAGEMENT/SERIAL.Baudrate=9600");
    // Parity was set first, so the one line for 9600 already carries the E of 8E1.
    EXPECT_EQ(transactions({"serial /dev/ttymxc0 9600"}), Lines{"serial /dev/ttymxc0 9600 8E1"});

    SerialPeer line(core_.sandbox() + "/sim/ttymxc0.sock");
    ASSERT_TRUE(line.isConnected());
    ASSERT_TRUE(line.send("GET /MANAGEMENT/SERIAL.Parity\r\n"));
    EXPECT_NE(line.receiveUntil("Parity=Even", kEventPatienceMs)
                  .find("pw /MANAGEMENT/SERIAL.Parity=Even"),
              std::string::npos);

    restart();
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/SERIAL.Baudrate"),
              "pw /MANAGEMENT/SERIAL.Baudrate=9600");
    // The port starts with the stored settings.
    const Lines settings = transactions({"serial /dev/ttymxc0 9600 8E1"});
    // The log runs on across the restart: one line comes from the SET above and at least one more
    // from the second start.
    EXPECT_GE(settings.size(), 2u);
}

TEST_F(ChassisTest, SlowSerialLineDelaysOnlyItself)
{
    freeSerialPort();
    startAndConnect();
    EXPECT_EQ(client_->ask("SET /MANAGEMENT/SERIAL.Baudrate=1200"),
              "pw /MANAGEMENT/SERIAL.Baudrate=1200");
    const std::string hash = client_->ask("GET /SYS.GitHash");
    // The answer is compared with a later one, so the build's hash need not be known. Without this
    // check two equal error replies would pass.
    ASSERT_EQ(hash.rfind("pr /SYS.GitHash=", 0), 0u) << hash;

    // A label follows the listings: one command processor serves both ports
    // in arrival order, so once the TCP controller reads the label, every
    // listing is answered and waits for the line.
    SerialPeer line(core_.sandbox() + "/sim/ttymxc0.sock");
    ASSERT_TRUE(line.isConnected());
    std::string requests;
    for (int i = 0; i < kSlowLineListings; ++i) {
        requests += "GET /\r\n";
    }
    ASSERT_TRUE(line.send(requests + "SET /MANAGEMENT/LABEL.DeviceLabel=behind the listings\r\n"));
    const std::string label = "pw /MANAGEMENT/LABEL.DeviceLabel=behind the listings";
    ASSERT_TRUE(awaitValue(
        "the label set behind the listings",
        [&] { return client_->ask("GET /MANAGEMENT/LABEL.DeviceLabel"); },
        [&](const std::string& answer) { return answer == label; }));
    // The TCP client still gets its answer while the serial replies are queued.
    EXPECT_EQ(client_->ask("GET /SYS.GitHash"), hash);
    // Meanwhile the line has carried only a little of it, at its own pace.
    const size_t relayed = relayedBytes(transactions({kSerialSent}));

    // Faster, the line then carries the rest, in order.
    EXPECT_EQ(client_->ask("SET /MANAGEMENT/SERIAL.Baudrate=115200"),
              "pw /MANAGEMENT/SERIAL.Baudrate=115200");
    // The 60 seconds are an upper limit; the wait ends as soon as the label's answer has arrived.
    const std::string received = line.receiveUntil(label + "\r\n", 60000);
    // Shows that the replies really were held up at 1200 baud. If 40000 bytes arrive in all, fewer
    // than 10000 may have been passed on before the speed was raised.
    EXPECT_LT(relayed, received.size() / 4) << "of " << received.size() << " bytes";
    // Each listing names this node once, so 200 matches mean that no listing was lost or sent
    // twice.
    EXPECT_EQ(countOf(received, "n- /MANAGEMENT\r\n"), static_cast<size_t>(kSlowLineListings));
    // Keeps the subtraction below from wrapping. The 2 stands for the "\r\n" after the label's
    // answer, which has to be the very end of what arrived: nothing queued before it may come
    // later.
    ASSERT_GE(received.size(), label.size() + 2);
    EXPECT_EQ(received.compare(received.size() - label.size() - 2, label.size(), label), 0);
}

TEST_F(ChassisTest, SerialPortSwitchedOffStaysOffAfterARestart)
{
    freeSerialPort();
    startAndConnect();
    EXPECT_EQ(client_->ask("SET /MANAGEMENT/SERIAL.Enabled=false"),
              "pw /MANAGEMENT/SERIAL.Enabled=false");

    // The setting is checked on a fresh start, where the port would be opened if the stored value
    // were ignored.
    restart();

    EXPECT_EQ(client_->ask("GET /MANAGEMENT/SERIAL.Enabled"),
              "pw /MANAGEMENT/SERIAL.Enabled=false");
    // The chassis still accepts a peer on its end of the line; it is the daemon that must stay
    // silent.
    SerialPeer line(core_.sandbox() + "/sim/ttymxc0.sock");
    ASSERT_TRUE(line.isConnected());
    ASSERT_TRUE(line.send("GET /MANAGEMENT/SERIAL.Enabled\r\n"));
    // Silence can only be waited out, so a pass takes the full 1500 ms while the line stays open.
    // The result must be empty, so a single stray byte fails the test, not just an answer with
    // "Enabled=".
    EXPECT_EQ(line.receiveUntil("Enabled=", 1500), "");
}

}  // namespace
