// What a physical crosspoint does when the hardware refuses a transaction's
// changes: the transaction is undone and the state before it pushed again;
// an output refused that too is shown without a source and switched off.
#include "RecordingRoom.h"
#include "RecordingXpPropertyUpdate.h"
#include "RoutingFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Refusals = std::deque<CrosspointHardwareInterface::RefusedOutputs>;

// One list on the VIDEO layer whose commits the router answers with
// `refusals` in turn: each operation's result and the returned code, the
// configurator's and the router's calls, and the state afterwards.
struct RefusalCase
{
    const char* name;
    const char* setup;
    const char* operations;
    Refusals refusals;
    std::vector<unsigned> results;
    Lines log;
    const char* state;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c)
{
    return out << c.name;
}

class RefusedSwitchCase : public RoutingFixture, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(RefusedSwitchCase, UndoesTheListAndShowsWhatTheHardwareCarries)
{
    const RefusalCase& c = GetParam();
    run(c.setup);
    videoLog_.clear();
    videoRouter_.refusals = c.refusals;

    EXPECT_EQ(run(c.operations), c.results);
    EXPECT_EQ(videoLog_, c.log);
    EXPECT_EQ(state(), c.state);
}

// clang-format off
const RefusalCase kRefusals[] = {
    {"AShortFaultPutsTheOldSourceBack", "Connect I2 O1", "DisconnectAllSrc O1; Connect I3 O1",
     {{1}}, {10, 10, 10},
     {"setPortConfig(O1,I3)", "connect(3,1)", "commit()",
      "setPortConfig(O1,I2)", "connect(2,1)", "commit()"}, "O1<I2"},
    {"AFaultThatLastsLeavesTheOutputWithoutASource", "Connect I2 O1",
     "DisconnectAllSrc O1; Connect I3 O1", {{1}, {1}, {1}}, {10, 10, 10},
     {"setPortConfig(O1,I3)", "connect(3,1)", "commit()",
      "setPortConfig(O1,I2)", "connect(2,1)", "commit()",
      "setPortConfig(O1,-)", "disconnect(0,1)", "commit()"}, ""},
    {"ARefusedMuteIsUndone", "Connect I1 O1", "DestinationMute O1 on", {{1}}, {10, 10},
     {"setPortConfig(O1,-)", "disconnect(0,1)", "commit()",
      "setPortConfig(O1,I1)", "connect(1,1)", "commit()"}, "O1<I1"},
    {"ARefusedUnmuteThatLastsKeepsTheMuteAndLosesTheSource",
     "Connect I1 O1; DestinationMute O1 on", "DestinationMute O1 off", {{1}, {1}}, {10, 10},
     {"setPortConfig(O1,I1)", "connect(1,1)", "commit()",
      "setPortConfig(O1,-)", "disconnect(0,1)", "commit()",
      "setPortConfig(O1,-)", "disconnect(0,1)", "commit()"}, "O1:md"},
    {"OneRefusedOutputUndoesTheWholeList", "", "Connect I1 O1; Connect I2 O2", {{2}}, {10, 10, 10},
     {"setPortConfig(O1,I1)", "connect(1,1)", "setPortConfig(O2,I2)", "connect(2,2)", "commit()",
      "setPortConfig(O1,-)", "disconnect(0,1)", "setPortConfig(O2,-)", "disconnect(0,2)",
      "commit()"}, ""},
    {"OnlyAnOutputRefusedAgainLosesItsSource", "Connect I1 O1; Connect I2 O2",
     "DisconnectAllSrc O1; Connect I3 O1; DisconnectAllSrc O2; Connect I4 O2", {{1, 2}, {2}},
     {10, 10, 10, 10, 10},
     {"setPortConfig(O1,I3)", "connect(3,1)", "setPortConfig(O2,I4)", "connect(4,2)", "commit()",
      "setPortConfig(O1,I1)", "connect(1,1)", "setPortConfig(O2,I2)", "connect(2,2)", "commit()",
      "setPortConfig(O2,-)", "disconnect(0,2)", "commit()"}, "O1<I1"},
    {"ALockOfARefusedListIsUndoneToo", "", "Connect I1 O1; DestinationLock O1 on", {{1}},
     {10, 10, 10},
     {"setPortConfig(O1,I1)", "connect(1,1)", "commit()",
      "setPortConfig(O1,-)", "disconnect(0,1)", "commit()"}, ""},
    {"AnOperationThatFailedKeepsItsOwnCode", "Connect I2 O1", "Connect I1 O1; Connect I3 O3",
     {{3}}, {3, 10, 10},
     {"setPortConfig(O3,I3)", "connect(3,3)", "commit()",
      "setPortConfig(O3,-)", "disconnect(0,3)", "commit()"}, "O1<I2"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Video, RefusedSwitchCase, ::testing::ValuesIn(kRefusals),
                         caseName<RefusalCase>);

// Room "A" shows inputs 1-4 and outputs 1-4 under the same numbers.
class RefusedSwitchRoom : public RoutingFixture
{
protected:
    RefusedSwitchRoom() : room_("A", video())
    {
        for (uint16_t n = 1; n <= 4; ++n) {
            room_.bind(PORT_INPUT, n);
            room_.bind(PORT_OUTPUT, n);
        }
        room_.setXpPropertyUpdateInterface(&receiver_);
        run("Connect I2 O1");
        room_.log.clear();
        receiver_.log.clear();
    }

    RecordingXpPropertyUpdate receiver_;
    RecordingRoom room_;
};

TEST_F(RefusedSwitchRoom, LearnsNothingOfAnUndoneSwitch)
{
    videoRouter_.refusals = {{1}};
    run("DisconnectAllSrc O1; Connect I3 O1");
    EXPECT_EQ(room_.log, Lines());
    EXPECT_EQ(receiver_.log, Lines());
}

TEST_F(RefusedSwitchRoom, LearnsOfTheSourceAnOutputLostAndRefreshesItsConnections)
{
    videoRouter_.refusals = {{1}, {1}};
    run("DisconnectAllSrc O1; Connect I3 O1");
    EXPECT_EQ(room_.log, (Lines{"disconnect(I2,O1)"}));
    EXPECT_EQ(receiver_.log, (Lines{"connections(VIDEO)"}));
}

}  // namespace
