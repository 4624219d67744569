// A controller's session with an extender output board in OB3: its four
// AV-over-IP chips appear as AVXPORT nodes that follow the chips' server,
// the board's audio source reaches the chips, and the ports go with the
// board.
#include "DaemonSession.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

constexpr const char* kSeatExtender = "seat OB3 OB ZARN-VYR-4OB 2401-0301 73418806 v1.4.0b17";
constexpr const char* kChip1 = "020000030001";
constexpr const char* kReceiver1 = "020000030101";
constexpr const char* kRemoveAudio = "streams[HDMI:0].configuration.remove_audio";
constexpr const char* kSource = "nodes[HDMI_ENCODER:0].inputs[audio:0].configuration.source.value";

std::string pulled(const std::string& id)
{
    return "avx rx get " + id + " settings";
}

std::string setOn(const std::string& id, const std::string& path, const std::string& value)
{
    return "avx rx set " + id + " property " + path + " " + value;
}

class ExtenderBoardTest : public DaemonSession
{
protected:
    static constexpr size_t kShownFrames = 60;
    size_t frames(const std::string& line) const
    {
        const Lines all = core_.transactions("avx ");
        return static_cast<size_t>(std::count(all.begin(), all.end(), line));
    }
    // Once the chassis logged the line `times` times; a miss shows the
    // server's last frames.
    ::testing::AssertionResult waitForFrame(const std::string& line, size_t times = 1) const
    {
        ::testing::AssertionResult logged = awaitCount(
            "\"" + line + "\"", [&] { return frames(line); }, times);
        if (!logged) {
            Lines server;
            for (const std::string& entry : core_.transactions()) {
                if (entry.compare(0, 4, "avx ") == 0 || entry.compare(0, 12, "control avx ") == 0) {
                    server.push_back(entry);
                }
            }
            logged << "; the server's last frames and commands:\n"
                   << lastLines(server, kShownFrames);
        }
        return logged;
    }
    // Where the line first stands among the server's frames (their count
    // when it is not there).
    size_t firstFrame(const std::string& line) const
    {
        const Lines all = core_.transactions("avx ");
        return static_cast<size_t>(std::find(all.begin(), all.end(), line) - all.begin());
    }
    // Once output n applied the HDMI audio its board reports at the start:
    // the chip keeps its audio, then its receiver takes HDMI (2).
    ::testing::AssertionResult waitForHdmiAudio(int n) const
    {
        const std::string chip = "02000003000" + std::to_string(n);
        const std::string receiver = "02000003010" + std::to_string(n);
        return awaitCondition("output " + std::to_string(n) + " to apply its HDMI audio", [&] {
            const Lines all = core_.transactions("avx ");
            const auto kept = std::find(all.begin(), all.end(), setOn(chip, kRemoveAudio, "false"));
            return std::find(kept, all.end(), setOn(receiver, kSource, "2")) != all.end();
        });
    }
    // The server's answer to the frame's occurrence after the first
    // `earlier` ones (its thread answers each frame before it reads the
    // next); "" when there is none.
    std::string answerTo(const std::string& line, size_t earlier) const
    {
        const Lines all = core_.transactions("avx ");
        size_t seen = 0;
        for (size_t i = 0; i + 1 < all.size(); ++i) {
            if (all[i] == line && seen++ == earlier) {
                return all[i + 1];
            }
        }
        return "";
    }
    bool boardReceived(const std::string& command) const
    {
        for (const std::string& line : core_.transactions("board OB3 rx ")) {
            if (line.find(command) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::string port(int n, const std::string& property) const
    {
        return "/SYS/OB3/AVXPORT" + std::to_string(n) + "." + property;
    }
    bool waitForValue(int n, const std::string& property, const std::string& value)
    {
        return waitFor("GET " + port(n, property), "pr " + port(n, property) + "=" + value);
    }
    void seatAndSettle()
    {
        ASSERT_EQ(chassis().send(kSeatExtender), "ok");
        ASSERT_TRUE(waitFor("GET /SYS/OB3.Status", "pr /SYS/OB3.Status=Operational"));
        for (int n = 1; n <= 4; ++n) {
            ASSERT_TRUE(waitForValue(n, "RemoteConnected", "true")) << n;
        }
    }
};

TEST_F(ExtenderBoardTest, TheChipsOfAnExtenderBoardAreItsAvxPorts)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_EQ(client_->ask("OPEN /SYS/OB3"), "o- /SYS/OB3");
    // The NEW comes after the board's start, which a loaded machine slows.
    ASSERT_EQ(chassis().send(kSeatExtender), "ok");
    // The board reports this one when the daemon opens the output's node.
    ASSERT_EQ(chassis().send("board OB3 set /SYS/AVX/O2 MacAddress A1B2C3D4E5F6"), "ok");

    EXPECT_TRUE(heard("NEW /SYS/OB3/AVXPORT1"));
    ASSERT_TRUE(waitFor("GET " + port(1, "DeviceId"), "pr " + port(1, "DeviceId") + "=" + kChip1));
    ASSERT_TRUE(waitForValue(1, "RemoteConnected", "true"));
    EXPECT_EQ(frames(pulled(kChip1)), 1u);
    EXPECT_EQ(frames(pulled(kReceiver1)), 1u);
    EXPECT_LT(firstFrame(pulled(kChip1)), firstFrame(pulled(kReceiver1)));
    EXPECT_TRUE(core_.awaitLoggedTimes("Invalid MAC address: A1B2C3D4E5F6", 1));
    const std::string children = client_->ask("GET /SYS/OB3");
    EXPECT_EQ(children.find("AVXPORT2"), std::string::npos) << children;
    for (int n : {1, 3, 4}) {
        EXPECT_NE(children.find("n- /SYS/OB3/AVXPORT" + std::to_string(n)), std::string::npos)
            << children;
    }
    for (const char* property : {"Connected", "Active", "AudioPresent", "IsTransmitter"}) {
        EXPECT_TRUE(waitForValue(1, property, "true")) << property;
    }
    EXPECT_EQ(client_->ask("GET " + port(1, "RemoteDeviceId")),
              "pr " + port(1, "RemoteDeviceId") + "=" + kReceiver1);
    EXPECT_EQ(client_->ask("GET " + port(1, "IsReceiver")),
              "pr " + port(1, "IsReceiver") + "=false");
    EXPECT_EQ(client_->ask("SET " + port(1, "Connected") + "=false").compare(0, 3, "pE "), 0);
    // The chip's audio goes back to the board.
    EXPECT_TRUE(awaitCondition("the board's InputEmbeddedAudioPresent=T", [&] {
        return boardReceived("SET /SYS/AVX/O1.InputEmbeddedAudioPresent=T");
    }));

    // The board's audio source of output 1 (frame port 9).
    ASSERT_TRUE(waitForHdmiAudio(1));
    ASSERT_EQ(chassis().send("board OB3 set /MEDIA/VIDEO/O1 AudioSource AudioLayer"), "ok");
    ASSERT_TRUE(waitForFrame(setOn(kReceiver1, kSource, "8")));
    EXPECT_LT(firstFrame(setOn(kChip1, kRemoveAudio, "false")),
              firstFrame(setOn(kReceiver1, kSource, "8")));
    ASSERT_EQ(chassis().send("board OB3 set /MEDIA/VIDEO/O1 AudioSource Analog"), "ok");
    EXPECT_TRUE(core_.awaitLogged("Invalid AudioSource type [Analog] arrived for port [O9]"));
    EXPECT_EQ(frames(setOn(kReceiver1, kSource, "8")), 1u);

    // By hand: a query whose answer is long comes into CmdResult line by line.
    EXPECT_EQ(client_->ask("OPEN /SYS/OB3/AVXPORT1"), "o- /SYS/OB3/AVXPORT1");
    EXPECT_EQ(client_->ask("CALL /SYS/OB3/AVXPORT1:getProperty(settings)"),
              "mO /SYS/OB3/AVXPORT1:getProperty=");
    EXPECT_TRUE(heard("CHG " + port(1, "CmdResult") + "=get local get settings"));
    EXPECT_TRUE(heard("CHG " + port(1, "CmdResult") + "=get local success settings ->  result: "));
    EXPECT_TRUE(waitForValue(1, "CmdResult", "\\}"));
    EXPECT_EQ(frames(pulled(kChip1)), 2u);
    // Text that would break the server's command line is refused.
    const size_t before = core_.transactions("avx rx ").size();
    EXPECT_EQ(client_->ask("CALL /SYS/OB3/AVXPORT1:setProperty(a b,c)"),
              "mE /SYS/OB3/AVXPORT1:setProperty %E004: Invalid value");
    EXPECT_EQ(client_->ask("CALL /SYS/OB3/AVXPORT1:sendCustomCommand(get %s settings\\nreboot)"),
              "mE /SYS/OB3/AVXPORT1:sendCustomCommand %E004: Invalid value");

    // A chip the server no longer lists.
    ASSERT_EQ(chassis().send("avx remove 020000030004"), "ok");
    ASSERT_EQ(chassis().send("avx event disconnected 020000030004"), "ok");
    ASSERT_TRUE(waitForValue(4, "Connected", "false"));
    EXPECT_EQ(client_->ask("CALL /SYS/OB3/AVXPORT4:setProperty(a,b)"),
              "mE /SYS/OB3/AVXPORT4:setProperty %E010: Internal error");
    EXPECT_EQ(client_->ask("GET " + port(4, "CmdResult")),
              "pr " + port(4, "CmdResult") + "=NotConnected");
    EXPECT_EQ(core_.transactions("avx rx ").size(), before);

    // The board goes: its ports with it.
    ASSERT_EQ(chassis().send("unseat OB3"), "ok");
    for (int n : {1, 3, 4}) {
        EXPECT_TRUE(heard("DEL /SYS/OB3/AVXPORT" + std::to_string(n))) << n;
    }
    // The log lines come over the log socket, after the DEL lines maybe.
    EXPECT_TRUE(core_.awaitLoggedTimes("Destroying AvxPort: 020000030001", 1));
    EXPECT_TRUE(core_.awaitLoggedTimes("Destroying AvxPort end: 020000030001", 1));
    ASSERT_NO_FATAL_FAILURE(seatAndSettle());
    EXPECT_EQ(frames(pulled(kChip1)), 3u);
    EXPECT_EQ(frames(pulled("020000030003")), 2u);
}

TEST_F(ExtenderBoardTest, ThePortsFollowTheServerThroughHeldAnswersFailuresAndLoss)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_EQ(client_->ask("OPEN /SYS/OB3"), "o- /SYS/OB3");
    // The server holds its answers until told.
    ASSERT_EQ(chassis().send("avx fault processing"), "ok");
    ASSERT_EQ(chassis().send(kSeatExtender), "ok");
    ASSERT_TRUE(heard("NEW /SYS/OB3/AVXPORT1"));
    ASSERT_EQ(client_->ask("OPEN /SYS/OB3/AVXPORT1"), "o- /SYS/OB3/AVXPORT1");
    ASSERT_TRUE(waitForFrame(pulled(kChip1)));
    ASSERT_EQ(chassis().send("avx fault none"), "ok");
    // Completed until the chip's answer was among them.
    EXPECT_TRUE(awaitCondition("AVXPORT1 connected through the completed requests", [&] {
        if (client_->ask("GET " + port(1, "Connected")) == "pr " + port(1, "Connected") + "=true") {
            return true;
        }
        EXPECT_EQ(chassis().send("avx complete").compare(0, 2, "ok"), 0);
        return false;
    }));
    for (const char* change :
         {"Connected=true", "Active=true", "AudioPresent=true", "RemoteConnected=true"}) {
        EXPECT_TRUE(heard("CHG /SYS/OB3/AVXPORT1." + std::string(change))) << change;
    }
    EXPECT_TRUE(heard("CHG " + port(1, "RemoteDeviceId") + "=" + kReceiver1));
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(waitForValue(n, "RemoteConnected", "true")) << n;
    }

    // The first audio command is refused: the next connect of the receiver
    // applies the source again. The fault takes the server's next device
    // command, whichever port sends it: every output has applied its
    // board's audio before.
    const std::string chip3 = "020000030003";
    const std::string receiver3 = "020000030103";
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(waitForHdmiAudio(n));
    }
    const size_t removals = frames(setOn(chip3, kRemoveAudio, "false"));
    ASSERT_EQ(chassis().send("avx fault error 1"), "ok");
    ASSERT_EQ(chassis().send("board OB3 set /MEDIA/VIDEO/O3 AudioSource AudioLayer"), "ok");
    ASSERT_TRUE(waitForFrame(setOn(receiver3, kSource, "8")));
    // The refused one: the chip's next removal, answered ERROR.
    const std::string answer = answerTo(setOn(chip3, kRemoveAudio, "false"), removals);
    EXPECT_EQ(answer.rfind("avx tx {\"status\":\"ERROR\"", 0), 0u) << answer;
    ASSERT_EQ(chassis().send("avx event disconnected " + receiver3), "ok");
    ASSERT_TRUE(waitForValue(3, "RemoteConnected", "false"));
    ASSERT_EQ(chassis().send("avx event info " + receiver3), "ok");
    ASSERT_TRUE(waitForValue(3, "RemoteConnected", "true"));
    EXPECT_TRUE(waitForFrame(setOn(chip3, kRemoveAudio, "false"), removals + 2));
    EXPECT_TRUE(waitForFrame(setOn(receiver3, kSource, "8"), 2));

    // The server goes away and comes back: every port is pulled once.
    const size_t pulls = frames(pulled(kChip1));
    ASSERT_EQ(chassis().send("avx drop"), "ok");
    // Until the loss is seen the ports still read connected.
    EXPECT_TRUE(heard("CHG " + port(1, "Connected") + "=false"));
    EXPECT_TRUE(heard("CHG " + port(1, "RemoteDeviceId") + "=000000000000"));
    for (int n = 1; n <= 4; ++n) {
        const std::string chip = "02000003000" + std::to_string(n);
        const size_t expected = n == 1 ? pulls + 1 : 2u;
        EXPECT_TRUE(waitForFrame(pulled(chip), expected)) << chip;
        EXPECT_TRUE(waitForValue(n, "Connected", "true")) << n;
        EXPECT_TRUE(waitForValue(n, "RemoteConnected", "true")) << n;
        EXPECT_EQ(frames(pulled(chip)), expected) << chip;
    }
}

}  // namespace
