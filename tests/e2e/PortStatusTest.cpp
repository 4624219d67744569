// A controller's view of the live port status under /MEDIA/XP: each port
// node mirrors its board's status node of the port while the board is up,
// and says where that node is and whether the mirror is live.
#include "DaemonSession.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Boards are put in and out through chassis(), and the effect is read through client_, the
// controller's connection. The two sides are not in step, so after a chassis command a test waits
// for a value or a notification before it compares anything.
class PortStatusTest : public DaemonSession
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startAndConnect()); }
    // The board type is the slot's first two letters: seat("OB3") sends "seat OB3 OB". Returns
    // once the slot is Operational, which does not yet mean that the mirror is live, so tests wait
    // for PortActive as well. A failed ASSERT leaves only this method, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void seat(const std::string& slot)
    {
        ASSERT_EQ(chassis().send("seat " + slot + " " + slot.substr(0, 2)), "ok");
        ASSERT_TRUE(
            waitFor("GET /SYS/" + slot + ".Status", "pr /SYS/" + slot + ".Status=Operational"))
            << client_->ask("GET /SYS/" + slot + ".Status");
    }
    // Whether the notification came after the first `from` ones.
    ::testing::AssertionResult heardAfter(size_t from, const std::string& notification)
    {
        const ::testing::AssertionResult result = awaitCondition("\"" + notification + "\"", [&] {
            const Lines lines = client_->notifications(0, 0);
            // The clamp keeps the start inside the list: with 4 lines and a `from` of 10 the
            // search begins at end() and finds nothing, instead of running past it.
            if (std::find(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())),
                          lines.end(), notification) != lines.end()) {
                return true;
            }
            // Reads what comes next, up to 100 ms.
            client_->notifications(lines.size() + 1, 100);
            return false;
        });
        // Streaming into an AssertionResult changes it, and `result` is const, so the message is
        // added to a copy.
        return result ? result
                      : ::testing::AssertionResult(result)
                            << "; heard, the last ones:\n"
                            << lastLines(client_->notifications(0, 0), kShownNotifications);
    }
    // Sorted, so a comparison does not depend on the order of the reply; expected lists must
    // therefore be written in sorted order too.
    Lines all(const std::string& node)
    {
        Lines lines = client_->request("GET " + node + ".*");
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

TEST_F(PortStatusTest, AnOutputsStatusNodeFollowsItsBoard)
{
    // What remains of the node without a board. Ports are numbered four to a board, so O9 is
    // (9-1)/4 = 2 boards further than OB1, at remainder 0: O1 of OB3. The path is known even while
    // the slot is empty.
    const Lines inactive = {
        "pr /MEDIA/XP/VIDEO/O9.PortActive=false",
        "pr /MEDIA/XP/VIDEO/O9.ReferredPortPath=SYS/OB3/MNT/MEDIA/STATUS/VIDEO/O1"};
    EXPECT_EQ(all("/MEDIA/XP/VIDEO/O9"), inactive);
    // A value of an absent board is an error, not a default that could pass for a real reading.
    EXPECT_EQ(client_->ask("GET /MEDIA/XP/VIDEO/O9.SinkConnected"),
              "pE /MEDIA/XP/VIDEO/O9.SinkConnected %E002: Not exists");

    // Subscribed before the board is seated, or the change of PortActive could pass unheard.
    EXPECT_EQ(client_->ask("OPEN /MEDIA/XP/VIDEO/O9"), "o- /MEDIA/XP/VIDEO/O9");
    ASSERT_NO_FATAL_FAILURE(seat("OB3"));
    EXPECT_TRUE(heard("CHG /MEDIA/XP/VIDEO/O9.PortActive=true"));
    // Read at once, without another wait: the board's values have to be in place by the time
    // PortActive is told as true.
    EXPECT_EQ(
        all("/MEDIA/XP/VIDEO/O9"),
        (Lines{"pr /MEDIA/XP/VIDEO/O9.Connected=0", "pr /MEDIA/XP/VIDEO/O9.EmbeddedAudioPresent=0",
               "pr /MEDIA/XP/VIDEO/O9.HdcpActive=0", "pr /MEDIA/XP/VIDEO/O9.PortActive=true",
               "pr /MEDIA/XP/VIDEO/O9.ReferredPortPath=SYS/OB3/MNT/MEDIA/STATUS/VIDEO/O1",
               "pr /MEDIA/XP/VIDEO/O9.SignalPresent=0",
               "pr /MEDIA/XP/VIDEO/O9.SinkConnected=false"}));

    // Changed on the board's own status node, the part of ReferredPortPath after MNT, so the
    // port's node can only learn it through the mirror.
    ASSERT_EQ(chassis().send("board OB3 set /MEDIA/STATUS/VIDEO/O1 SinkConnected true"), "ok");
    EXPECT_TRUE(heard("CHG /MEDIA/XP/VIDEO/O9.SinkConnected=true"));
    EXPECT_EQ(client_->ask("GET /MEDIA/XP/VIDEO/O9.SinkConnected"),
              "pr /MEDIA/XP/VIDEO/O9.SinkConnected=true");

    ASSERT_EQ(chassis().send("unseat OB3"), "ok");
    EXPECT_TRUE(heard("CHG /MEDIA/XP/VIDEO/O9.PortActive=false"));
    // The same list as before the first seating: the mirrored properties are gone, not merely
    // reset.
    EXPECT_EQ(all("/MEDIA/XP/VIDEO/O9"), inactive);

    // Back again: live once more, with the board's values of now.
    ASSERT_NO_FATAL_FAILURE(seat("OB3"));
    // Polls the value, because the notification of PortActive=true from the first seating has
    // already been heard and would prove nothing here.
    ASSERT_TRUE(
        waitFor("GET /MEDIA/XP/VIDEO/O9.PortActive", "pr /MEDIA/XP/VIDEO/O9.PortActive=true"));
    // SinkConnected was true when the board was pulled; false shows that the old value was not
    // kept.
    EXPECT_EQ(client_->ask("GET /MEDIA/XP/VIDEO/O9.SinkConnected"),
              "pr /MEDIA/XP/VIDEO/O9.SinkConnected=false");
}

// A subscriber of the port's node hears the board's values go with it and
// come again with their values of then: a DEL and a NEW of each property.
TEST_F(PortStatusTest, ASubscriberHearsAPulledBoardsValuesGoAndComeBack)
{
    const char* const copied[] = {"Connected", "SignalPresent", "EmbeddedAudioPresent",
                                  "HdcpActive"};
    ASSERT_NO_FATAL_FAILURE(seat("IB2"));
    // I5 is I1 of IB2. The subscription starts only once the mirror is live, after the seating has
    // run its course.
    ASSERT_TRUE(
        waitFor("GET /MEDIA/XP/VIDEO/I5.PortActive", "pr /MEDIA/XP/VIDEO/I5.PortActive=true"));
    EXPECT_EQ(client_->ask("OPEN /MEDIA/XP/VIDEO/I5"), "o- /MEDIA/XP/VIDEO/I5");
    // Raises two values from 0, so that the zeros expected after the return can be told from
    // values left over from before the pull.
    ASSERT_EQ(chassis().send("board IB2 port video I1 signal 1 hdcp 1"), "ok");
    ASSERT_TRUE(heard("CHG /MEDIA/XP/VIDEO/I5.HdcpActive=1"));

    // Counted before the command is sent; counted afterwards, a DEL that had already arrived would
    // be taken for an old line and missed.
    size_t before = client_->notifications().size();
    ASSERT_EQ(chassis().send("unseat IB2"), "ok");
    // Each search starts at the same mark, so the DEL lines may come in any order. They name the
    // property without a value.
    for (const char* name : copied) {
        EXPECT_TRUE(heardAfter(before, std::string("DEL pr /MEDIA/XP/VIDEO/I5.") + name));
    }
    EXPECT_TRUE(heardAfter(before, "CHG /MEDIA/XP/VIDEO/I5.PortActive=false"));

    // A new mark, so only lines that follow the second seating count.
    before = client_->notifications().size();
    ASSERT_NO_FATAL_FAILURE(seat("IB2"));
    for (const char* name : copied) {
        // Signal and HDCP were 1 at the pull, yet each property is announced with 0, the value the
        // newly seated board has.
        EXPECT_TRUE(heardAfter(before, std::string("NEW pr /MEDIA/XP/VIDEO/I5.") + name + "=0"));
    }
    EXPECT_TRUE(heardAfter(before, "CHG /MEDIA/XP/VIDEO/I5.PortActive=true"));
}

TEST_F(PortStatusTest, AnAudioOutputShowsItsBoardsAudioSourceAndAnInputDoesNot)
{
    ASSERT_NO_FATAL_FAILURE(seat("OB2"));
    ASSERT_NO_FATAL_FAILURE(seat("IB1"));
    ASSERT_TRUE(
        waitFor("GET /MEDIA/XP/AUDIO/O5.PortActive", "pr /MEDIA/XP/AUDIO/O5.PortActive=true"));
    // Audio output 5 is the first audio port of OB2.
    EXPECT_EQ(client_->ask("GET /MEDIA/XP/AUDIO/O5.ReferredPortPath"),
              "pr /MEDIA/XP/AUDIO/O5.ReferredPortPath=SYS/OB2/MNT/MEDIA/STATUS/AUDIO/O1");
    // The reply begins with pw, as for a writable property; the status values come as pr.
    EXPECT_EQ(client_->ask("GET /MEDIA/XP/AUDIO/O5.AudioSource"),
              "pw /MEDIA/XP/AUDIO/O5.AudioSource=Local");
    // Straight to the board, not stored.
    EXPECT_EQ(client_->ask("SET /MEDIA/XP/AUDIO/O5.AudioSource=Hdmi"),
              "pw /MEDIA/XP/AUDIO/O5.AudioSource=Hdmi");
    // The write lands on the board's settings node, /MEDIA/AUDIO/O1, and not on the STATUS node
    // that ReferredPortPath names.
    EXPECT_EQ(client_->ask("GET /SYS/OB2/MNT/MEDIA/AUDIO/O1.AudioSource"),
              "pw /SYS/OB2/MNT/MEDIA/AUDIO/O1.AudioSource=Hdmi");
    EXPECT_EQ(client_->ask("GET /MEDIA/XP/AUDIO/O5.Enable"), "pr /MEDIA/XP/AUDIO/O5.Enable=false");

    // The input's mirror must be live first; otherwise the "Not exists" below could come from a
    // missing board rather than from the port being an input.
    ASSERT_TRUE(
        waitFor("GET /MEDIA/XP/AUDIO/I1.PortActive", "pr /MEDIA/XP/AUDIO/I1.PortActive=true"));
    EXPECT_EQ(client_->ask("GET /MEDIA/XP/AUDIO/I1.AudioSource"),
              "pE /MEDIA/XP/AUDIO/I1.AudioSource %E002: Not exists");
    EXPECT_EQ(client_->ask("GET /MEDIA/XP/AUDIO/I1.SignalPresent"),
              "pr /MEDIA/XP/AUDIO/I1.SignalPresent=0");
}

TEST_F(PortStatusTest, WhatReachesABoardsPortShowsInItsStatusNode)
{
    ASSERT_NO_FATAL_FAILURE(seat("IB1"));
    ASSERT_TRUE(
        waitFor("GET /MEDIA/XP/VIDEO/I2.PortActive", "pr /MEDIA/XP/VIDEO/I2.PortActive=true"));
    EXPECT_EQ(client_->ask("OPEN /MEDIA/XP/VIDEO/I2"), "o- /MEDIA/XP/VIDEO/I2");
    // One command sets two states, and each is told as a change of its own. The plug is not
    // mentioned, so Connected stays 0.
    ASSERT_EQ(chassis().send("board IB1 port video I2 signal 1 hdcp 1"), "ok");
    EXPECT_TRUE(heard("CHG /MEDIA/XP/VIDEO/I2.SignalPresent=1"));
    EXPECT_TRUE(heard("CHG /MEDIA/XP/VIDEO/I2.HdcpActive=1"));
    EXPECT_EQ(client_->ask("GET /MEDIA/XP/VIDEO/I2.Connected"),
              "pr /MEDIA/XP/VIDEO/I2.Connected=0");
    ASSERT_EQ(chassis().send("board IB1 port audio I1 plug 1"), "ok");
    // The audio port was not opened, so its value is polled instead of awaited as a notification.
    EXPECT_TRUE(waitFor("GET /MEDIA/XP/AUDIO/I1.Connected", "pr /MEDIA/XP/AUDIO/I1.Connected=1"));

    // Nothing of a refused command is applied.
    const std::pair<const char*, const char*> refused[] = {
        {"board IB1 port video I2 plug 2", "error bad level 2"},
        {"board IB1 port audio I1 plug 1 hdcp 1", "error no state hdcp"},
        {"board IB1 port video I9 plug 1", "error no port video I9"},
        {"board IB1 port video I2 plug", "error unknown command"},
        {"board IB1 health Temperature0 hot", "error bad number"},
        {"board IB1 health Temperature0 1e9", "error bad number"},
        {"board IB1 health FanSpeed0 1", "error no sensor FanSpeed0"},
        {"board IB2 health Temperature0 50", "error no board in IB2"},
    };
    for (const auto& command : refused) {
        // The reply must match exactly, so each command has to fail for its own reason; the
        // streamed command tells which entry of the table failed.
        EXPECT_EQ(chassis().send(command.first), command.second) << command.first;
    }
    EXPECT_EQ(client_->ask("GET /MEDIA/XP/VIDEO/I2.Connected"),
              "pr /MEDIA/XP/VIDEO/I2.Connected=0");
    // Neither "hot" nor 1e9 has left a trace in any field of the sensor.
    EXPECT_EQ(client_->ask("GET /HEALTH/IB1.Temperature0"),
              "pr /HEALTH/IB1.Temperature0=41.00 C;0.00;70.00;0.00;80.00;41.00;41.00");
}

}  // namespace
