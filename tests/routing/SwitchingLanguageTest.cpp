/*
 * Drives a room with command texts and checks what comes of them at several levels. The
 * table-driven part sends one command per case, after optional setup commands, and compares the
 * answer, the calls to the recording router and the resulting physical state. The SwitchingQueue
 * tests look between those levels, at the sorted operation queue the room hands to the crosspoint,
 * and at the refreshes and logical connections that follow. The last test covers the splitting of
 * a text into pieces.
 */
#include "RoomFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// One command in the four-destination room on VIDEO: the commands that make
// the state first, the command, its result, what the hardware router saw
// and the physical state afterwards.
struct CommandCase
{
    const char* name;
    // Commands that must each answer BX3_OK; their router calls are cleared before the command
    // under test.
    std::vector<std::string> setup;
    std::string command;
    // The code as a bare number. 7 goes with a lock that stands in the way, and 2 for "sw I9:O1"
    // is the BX3_NOT_EXISTS that the queue tests expect for the same command.
    unsigned result;
    // Calls in order, written as connect(input,output). A disconnect has 0 for its input.
    Lines router;
    // In the notation of the fixture's state(). It can differ from the router's view: a muted
    // output keeps its connection here while the router has it disconnected.
    const char* state;
};

// Googletest prints the parameter of a failed case through this operator; without it the output
// would be a dump of bytes.
std::ostream& operator<<(std::ostream& out, const CommandCase& c)
{
    return out << c.name;
}

// The fixture does not derive from TestWithParam, so the parameter interface is added beside it
// for TEST_P.
class SwitchingLanguage : public RoomFixture, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(SwitchingLanguage, AnswersAndSwitchesTheHardwareAsTheCommandSays)
{
    const CommandCase& c = GetParam();
    for (const std::string& line : c.setup) {
        // A setup line that fails ends the case at once, since the expectations below would then
        // be checked against the wrong start.
        ASSERT_EQ(command(line), BX3_OK) << line;
    }
    // Drops the calls made by the setup, so the log below belongs to the tested command alone.
    clearLogs();

    EXPECT_EQ(command(c.command), c.result);
    EXPECT_EQ(routerLog(), c.router);
    EXPECT_EQ(state(), c.state);
}

// The case tables copy this value while they are initialised, so it has to be defined above them.
const Lines kNoSwitching;

// clang-format off
const CommandCase kSwitch[] = {
    {"EmptyText", {}, "sw", 1, kNoSwitching, ""},
    {"OneItem", {}, "sw I1:O1", 0, {"connect(1,1)", "commit()"}, "O1<I1"},
    {"ATrailingColonIsValid", {}, "sw I1:O1:", 0, {"connect(1,1)", "commit()"}, "O1<I1"},
    {"TwoColonsAreNot", {}, "sw I1::O1", 1, kNoSwitching, ""},
    {"ACommaIsNoColon", {}, "sw I1,O1", 1, kNoSwitching, ""},
    {"TheSourceItHasAlready", {"sw I1:O1"}, "sw I1:O1", 0, {"connect(1,1)", "commit()"},
     "O1<I1"},
    {"ANewSourceReplacesTheOld", {"sw I1:O1"}, "sw I2:O1", 0, {"connect(2,1)", "commit()"},
     "O1<I2"},
    {"ZeroDisconnects", {"sw I1:O1"}, "sw 0:O1", 0, {"disconnect(0,1)", "commit()"}, ""},
    {"ZeroOnAFreeOutputDoesNothing", {}, "sw 0:O1", 0, kNoSwitching, ""},
    {"EveryItemIsCommittedOnItsOwnAndFailuresDoNotStop", {}, "sw I1:O1;I99:O2;I3:O4", 2,
     {"connect(1,1)", "commit()", "connect(3,4)", "commit()"}, "O1<I1 O4<I3"},
    {"TwoSourcesOnAOneSourceLayer", {}, "sw I1,I2:O1", 4, kNoSwitching, ""},
    {"TwoDestinations", {}, "sw I1:O1,O2", 1, kNoSwitching, ""},
    {"AnOverlongDestination", {}, "sw I1:O12345", 4, kNoSwitching, ""},
    {"BlanksInTheDestinationAreDropped", {}, "sw I1: O 1", 0, {"connect(1,1)", "commit()"},
     "O1<I1"},
    {"BlanksInTheSourceAreKept", {}, "sw I1 :O1", 2, kNoSwitching, ""},
    {"AnInputTheRoomDoesNotHave", {}, "sw I9:O1", 2, kNoSwitching, ""},
    {"AnOutputTheRoomDoesNotHave", {}, "sw I1:O5", 2, kNoSwitching, ""},
    {"ALockedDestination", {"lockDst O2"}, "sw I1:O2", 7, kNoSwitching, "O2:ld"},
    {"ALockedSource", {"lockSrc I1"}, "sw I1:O1", 7, kNoSwitching, "I1:ls"},
    {"ADestinationFedByALockedSource", {"sw I1:O1", "lockSrc I1"}, "sw I2:O1", 7, kNoSwitching,
     "O1<I1 I1:ls"},
};

// swAll works as one queue with one commit, where sw commits item by item. Destinations that are
// locked or fed by a locked source are skipped without an error, but with none left the answer is
// 2. With O2 locked, "swAll I3" connects outputs 1, 3 and 4, and O2 keeps I1. "swAll 0" calls the
// router just for outputs that have a source.
const CommandCase kSwitchAll[] = {
    {"EmptyText", {}, "swAll", 2, kNoSwitching, ""},
    {"ZeroWithEveryDestinationLocked", {"lockDst O1;O2;O3;O4"}, "swAll 0", 2, kNoSwitching,
     "O1:ld O2:ld O3:ld O4:ld"},
    {"ZeroDisconnectsEveryDestination", {"sw I1:O1;I2:O2"}, "swAll 0", 0,
     {"disconnect(0,1)", "disconnect(0,2)", "commit()"}, ""},
    {"OneSourceToEveryUnlockedDestinationInOneCommit", {"sw I1:O2", "lockDst O2"}, "swAll I3", 0,
     {"connect(3,1)", "connect(3,3)", "connect(3,4)", "commit()"},
     "O1<I3 O2<I1 O2:ld O3<I3 O4<I3"},
    {"ADestinationFedByALockedSourceIsSkipped", {"sw I1:O1", "lockSrc I1"}, "swAll I2", 0,
     {"connect(2,2)", "connect(2,3)", "connect(2,4)", "commit()"},
     "O1<I1 O2<I2 O3<I2 O4<I2 I1:ls"},
    {"AnUnknownSource", {}, "swAll I9", 2, kNoSwitching, ""},
    {"ALockedSource", {"lockSrc I3"}, "swAll I3", 7, kNoSwitching, "I3:ls"},
};

// The position of an item selects the destination. In ";I2;;0" the empty first and third items
// leave O1 and O3 alone, the second feeds O2 from I2, and the 0 disconnects O4. An item past the
// fourth answers 4, yet the four before it stay performed.
const CommandCase kSwitchMulti[] = {
    {"EmptyText", {}, "swMulti", 1, kNoSwitching, ""},
    {"ByDestinationPositionEmptyItemsLeaveThemAlone", {"sw I1:O1;I1:O4"}, "swMulti ;I2;;0", 0,
     {"connect(2,2)", "commit()", "disconnect(0,4)", "commit()"}, "O1<I1 O2<I2"},
    {"AnItemBeyondTheLastDestinationAfterTheOthers", {}, "swMulti I1;I2;I3;I4;I5", 4,
     {"connect(1,1)", "commit()", "connect(2,2)", "commit()", "connect(3,3)", "commit()",
      "connect(4,4)", "commit()"}, "O1<I1 O2<I2 O3<I3 O4<I4"},
    {"ALockedDestinationDoesNotStopTheOthers", {"lockDst O1"}, "swMulti I1;I2", 7,
     {"connect(2,2)", "commit()"}, "O1:ld O2<I2"},
    {"AnUnknownSource", {}, "swMulti I9", 2, kNoSwitching, ""},
};

// A colon connects and an x disconnects. Unlike sw, a plain connect does not replace a source: an
// output that has one answers 3. A dash in front of a port clears that port first. With I1 feeding
// O1 and O2, "-I1:O3" takes both away and connects O3 in one commit. For "I2:-O1" the router sees
// just connect(2,1), as the new source takes the place of the old.
const CommandCase kConnectCommands[] = {
    {"APair", {}, "connect I1:O1", 0, {"connect(1,1)", "commit()"}, "O1<I1"},
    {"OntoAnOutputThatHasItsSource", {"sw I1:O1"}, "connect I1:O1", 3, kNoSwitching, "O1<I1"},
    {"OntoAFullOutput", {"sw I1:O1"}, "connect I2:O1", 3, kNoSwitching, "O1<I1"},
    {"ADashClearsTheDestinationFirst", {"sw I1:O1"}, "connect I2:-O1", 0,
     {"connect(2,1)", "commit()"}, "O1<I2"},
    {"ADashDoesNotReconnectTheSameSource", {"sw I1:O1"}, "connect I1:-O1", 3, kNoSwitching,
     "O1<I1"},
    {"ADashedDestinationInADisconnect", {"sw I1:O1"}, "connect I1x-O1", 1, kNoSwitching, "O1<I1"},
    {"NeitherColonNorX", {}, "connect I1;I2", 4, kNoSwitching, ""},
    {"AnUnknownPortIsReportedAndTheRestConnected", {}, "connect I1,I9:O1", 4,
     {"connect(1,1)", "commit()"}, "O1<I1"},
    {"ADisconnect", {"sw I1:O1"}, "connect I1xO1", 0, {"disconnect(0,1)", "commit()"}, ""},
    {"ADisconnectOfPortsNotConnected", {}, "connect I1xO1", 2, kNoSwitching, ""},
    {"AnInputIsNoDestination", {}, "connect I1:I2", 6, kNoSwitching, ""},
    {"AnOutputIsNoSource", {}, "connect O1:O2", 6, kNoSwitching, ""},
    {"ADisconnectSkipsTheDirectionCheck", {}, "connect O1xO2", 2, kNoSwitching, ""},
    {"ALockedSource", {"lockSrc I1"}, "connect I1:O1", 7, kNoSwitching, "I1:ls"},
    {"ALockedDestination", {"lockDst O1"}, "connect I1:O1", 7, kNoSwitching, "O1:ld"},
    {"ADashedSourceLeavesAllItFedFirst", {"sw I1:O1;I1:O2"}, "connect -I1:O3", 0,
     {"disconnect(0,1)", "disconnect(0,2)", "connect(1,3)", "commit()"}, "O3<I1"},
    {"ADashedSourceLeavesALockedDestination", {"sw I1:O1;I1:O2", "lockDst O2"},
     "connect -I1:O3", 0, {"disconnect(0,1)", "connect(1,3)", "commit()"},
     "O2<I1 O2:ld O3<I1"},
    {"ADashedDestinationFedByALockedSource", {"sw I1:O1", "lockSrc I1"}, "connect I2:-O1", 7,
     kNoSwitching, "O1<I1 I1:ls"},
    // The first item fails after it queued the disconnect of O1: nothing of
    // it reaches the hardware with the second.
    {"AFailedItemLeavesNothingForTheNext", {"sw I1:O1"}, "connect I1:-O1;I2:O3", 3,
     {"connect(2,3)", "commit()"}, "O1<I1 O3<I2"},
};

// Muting works on the hardware but not on the matrix: with O1 fed by I1, muting I1 sends
// disconnect(0,1) while the state still shows "O1<I1", and unmuting sends the connect again. A
// lock makes muting answer 7. One usable port in the list is enough for the answer 0, as in
// "O9;O2"; a list that gives no usable port answers 6.
const CommandCase kMuteAndLock[] = {
    {"BlanksInTheListAreDropped", {}, "muteSrc I1; I2", 0, kNoSwitching, "I1:ms I2:ms"},
    {"MutingASourceTakesItOutOfTheHardware", {"sw I1:O1"}, "muteSrc I1", 0,
     {"disconnect(0,1)", "commit()"}, "O1<I1 I1:ms"},
    {"UnmutingADestinationPutsItBack", {"sw I1:O1", "muteDst O1"}, "unmuteDst O1", 0,
     {"connect(1,1)", "commit()"}, "O1<I1"},
    {"AMutedPortQueuesNothing", {"sw I1:O1", "muteDst O1"}, "muteDst O1", 0, kNoSwitching,
     "O1<I1 O1:md"},
    {"ALockedDestinationStaysUnmuted", {"lockDst O2"}, "muteDst O2", 7, kNoSwitching, "O2:ld"},
    {"ALockedSourceStaysUnmuted", {"lockSrc I1"}, "muteSrc I1", 7, kNoSwitching, "I1:ls"},
    {"AnOverlongTokenEndsTheListTheRestIsPerformed", {}, "muteSrc I1;I12345", 0, kNoSwitching,
     "I1:ms"},
    {"AnOutputIsNoSource", {}, "muteSrc O1", 6, kNoSwitching, ""},
    {"AnEmptyListNamesNoPort", {}, "muteDst", 6, kNoSwitching, ""},
    {"AFailedTokenDoesNotStopTheOthers", {}, "muteDst O9;O2", 0, kNoSwitching, "O2:md"},
    {"BlanksGoAndAnEmptyTokenNamesNoPort", {}, "muteDst O 1;;O2;", 0, kNoSwitching, "O1:md O2:md"},
    {"Lock", {}, "lockSrc I1", 0, kNoSwitching, "I1:ls"},
    {"Unlock", {"lockDst O1"}, "unlockDst O1", 0, kNoSwitching, ""},
    {"LockingALockedPortIsNoError", {"lockDst O1"}, "lockDst O1", 0, kNoSwitching, "O1:ld"},
};

// The source half of a preset: one flag for each of the room's eight inputs. It is a plain
// character pointer, so the cases wrap the text before it in std::string to be able to join them.
const char* const kUnmutedSources = "u;u;u;u;u;u;u;u";
// Eight empty entries, which change no source in a salvo. Like the text above, it must be defined
// before the table that joins it into commands.
const std::string kNoSalvoSources = ";;;;;;;;";

// A recall has a half for sources and a half for destinations, parted by "|". A preset must fill
// each entry: "uI3" is unmuted and fed by I3, "mI2" muted and fed by I2, "u0" unmuted without a
// source. A wrong number of entries or an empty one answers 4 and changes nothing. In a salvo an
// empty entry leaves its port alone, and a source without a flag leaves the mute as it was. Either
// kind ends in a single commit.
const CommandCase kRecall[] = {
    {"APresetSetsRoutesAndMutes", {"sw I1:O1"},
     std::string("preset m;u;u;u;u;u;u;u|uI3;mI2;u0;u0"), 0,
     {"connect(3,1)", "disconnect(0,2)", "commit()"}, "O1<I3 O2<I2 O2:md I1:ms"},
    {"APresetUnmutesAndDisconnects", {"sw I1:O1", "muteDst O1", "muteSrc I2"},
     std::string("preset u;u;u;u;u;u;u;u|u0;u0;u0;u0"), 0, kNoSwitching, ""},
    // The last change to O2 is its mute: the hardware never passes I2.
    {"AMutedNewRouteNeverReachesTheHardware", {"sw I1:O2"},
     std::string("preset ") + kUnmutedSources + "|u0;mI2;u0;u0", 0,
     {"disconnect(0,2)", "commit()"}, "O2<I2 O2:md"},
    {"APresetWithOneEntryTooFew", {}, "preset u;u;u;u;u;u;u|u0;u0;u0;u0", 4, kNoSwitching, ""},
    {"APresetDestinationWithoutMuteFlag", {},
     std::string("preset ") + kUnmutedSources + "|I3;u0;u0;u0", 4, kNoSwitching, ""},
    {"APresetDestinationWithoutSource", {},
     std::string("preset ") + kUnmutedSources + "|u;u0;u0;u0", 4, kNoSwitching, ""},
    {"APresetWithAnEmptySourceEntry", {}, "preset u;;u;u;u;u;u;u|u0;u0;u0;u0", 4, kNoSwitching, ""},
    {"ASalvoFeedsABareSourceAndLeavesTheMute", {"muteDst O2"},
     "salvo " + kNoSalvoSources + "|I3;I4;;;", 0, {"connect(3,1)", "commit()"},
     "O1<I3 O2<I4 O2:md"},
    {"ASalvoMuteEntryWithoutSource", {"sw I1:O1"}, "salvo " + kNoSalvoSources + "|m;;;;", 0,
     {"disconnect(0,1)", "commit()"}, "O1<I1 O1:md"},
    {"ASalvoIgnoresUnknownSourceFlags", {}, "salvo x;;;;;;;m|;;;;", 0, kNoSwitching, "I8:ms"},
    {"ALockedPortKeepsItsMuteAndTheRecallGoesOn", {"lockDst O1"},
     std::string("preset ") + kUnmutedSources + "|mI1;uI2;u0;u0", 0,
     {"connect(2,2)", "commit()"}, "O1:ld O2<I2"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Switch, SwitchingLanguage, ::testing::ValuesIn(kSwitch),
                         caseName<CommandCase>);
// Each table has its own prefix, so a case name such as EmptyText or ALockedSource may occur in
// several tables. Within one table the names must be unique.
INSTANTIATE_TEST_SUITE_P(SwitchAll, SwitchingLanguage, ::testing::ValuesIn(kSwitchAll),
                         caseName<CommandCase>);
INSTANTIATE_TEST_SUITE_P(SwitchMulti, SwitchingLanguage, ::testing::ValuesIn(kSwitchMulti),
                         caseName<CommandCase>);
INSTANTIATE_TEST_SUITE_P(Connect, SwitchingLanguage, ::testing::ValuesIn(kConnectCommands),
                         caseName<CommandCase>);
INSTANTIATE_TEST_SUITE_P(MuteAndLock, SwitchingLanguage, ::testing::ValuesIn(kMuteAndLock),
                         caseName<CommandCase>);
INSTANTIATE_TEST_SUITE_P(Recall, SwitchingLanguage, ::testing::ValuesIn(kRecall),
                         caseName<CommandCase>);

// What reaches the physical crosspoint: the queue, sorted and without
// adjacent duplicates.
class SwitchingQueue : public RoomFixture
{
};

// The queue holds two operations, but the router gets one connect: clearing O1 and feeding it
// again in the same queue is not passed on as a disconnect.
TEST_F(SwitchingQueue, ASwitchOntoTheSameSourceDisconnectsThenConnects)
{
    command("sw I1:O1");
    clearLogs();

    EXPECT_EQ(command("sw I1:O1"), BX3_OK);
    EXPECT_EQ(room_.queues, (Lines{"DisconnectAllSrc O1; Connect I1 O1"}));
    EXPECT_EQ(routerLog(), (Lines{"connect(1,1)", "commit()"}));
}

// Sorting puts disconnects ahead of connects whatever the order in which they were queued.
TEST_F(SwitchingQueue, ADisconnectQueuedAfterAConnectIsPerformedFirst)
{
    EXPECT_EQ(room_.execute(ops("Connect I1 O1; Disconnect I2 O2")), BX3_OK);

    EXPECT_EQ(room_.queues, (Lines{"Disconnect I2 O2; Connect I1 O1"}));
}

TEST_F(SwitchingQueue, APresetRecallIsDisconnectsConnectsDestinationMutesThenSourceMutes)
{
    // O1 and O2 get a source beforehand, so the recall has something to clear there. O3 and O4 are
    // free and therefore have no DisconnectAllSrc in the queue below.
    command("sw I5:O1;I6:O2");
    clearLogs();

    EXPECT_EQ(command("preset m;m;u;u;u;u;u;u|mI3;mI4;uI1;uI2"), BX3_OK);

    EXPECT_EQ(room_.queues, (Lines{"DisconnectAllSrc O1; DisconnectAllSrc O2; Connect I3 O1; "
                                   "Connect I4 O2; Connect I1 O3; Connect I2 O4; "
                                   "DestinationMute O1 on; DestinationMute O2 on; "
                                   "SourceMute I1 on; SourceMute I2 on"}));
}

// The two equal connects are not neighbours when queued. Sorting moves the disconnect to the
// front, which brings them together, and then one is dropped.
TEST_F(SwitchingQueue, DuplicatesThatMeetAfterSortingAreDropped)
{
    EXPECT_EQ(room_.execute(ops("Connect I1 O1; DisconnectAllSrc O1; Connect I1 O1")), BX3_OK);

    EXPECT_EQ(room_.queues, (Lines{"DisconnectAllSrc O1; Connect I1 O1"}));
}

// A recall that fails after it queued mutes leaves nothing behind for the
// next command of the room.
TEST_F(SwitchingQueue, AFailedRecallLeavesNoMutesForTheNextCommand)
{
    // The entry "X" comes third among the destinations, behind two source mutes and the mute of
    // O2, so the failure happens after valid entries were read.
    EXPECT_EQ(command("preset m;m;u;u;u;u;u;u|u0;mI2;X;u0"), BX3_INVALID_VALUE);

    EXPECT_EQ(command("sw I1:O1"), BX3_OK);

    // This is the sole queue handed over, so the failed recall gave the crosspoint nothing, and
    // none of its mutes show in the state.
    EXPECT_EQ(room_.queues, (Lines{"Connect I1 O1"}));
    EXPECT_EQ(state(), "O1<I1");
}

// A recall answers 0 whatever its single switches give, but not what the
// hardware refused: that is undone and answers 10.
TEST_F(SwitchingQueue, ARecallTheHardwareRefusesAnswersInternalError)
{
    command("sw I1:O1");
    clearLogs();
    // Makes the router refuse once: the first recall below fails and the same text then succeeds.
    videoRouter_.refusals = {{1}};

    EXPECT_EQ(command(std::string("preset ") + kUnmutedSources + "|uI3;u0;u0;u0"),
              BX3_INTERNAL_ERROR);
    EXPECT_EQ(state(), "O1<I1");
    EXPECT_EQ(command(std::string("preset ") + kUnmutedSources + "|uI3;u0;u0;u0"), BX3_OK);
    EXPECT_EQ(state(), "O1<I3");
}

// Asking for a mute state the port already has is a success, for a muted destination as for an
// unmuted source, and no empty queue is handed over.
TEST_F(SwitchingQueue, MutingAMutedPortHandsNothingOver)
{
    command("muteDst O1");
    clearLogs();

    EXPECT_EQ(command("muteDst O1"), BX3_OK);
    EXPECT_EQ(command("unmuteSrc I1"), BX3_OK);

    EXPECT_EQ(room_.queues, Lines());
    EXPECT_EQ(videoLog_, Lines());
}

// A command of several queues refreshes the texts once, at its end, and
// leaves the per-queue refresh on.
TEST_F(SwitchingQueue, ACommandOfSeveralItemsRefreshesOnceAtItsEnd)
{
    // Each item goes over as its own queue, so three queues share the one refresh.
    EXPECT_EQ(command("sw I1:O1;I2:O2;I3:O3"), BX3_OK);
    EXPECT_EQ(room_.queues.size(), 3u);
    EXPECT_EQ(receiver_.log, (Lines{"connections(VIDEO)"}));
    EXPECT_TRUE(PhysicalCrosspointOperation::update);

    receiver_.log.clear();
    // The second item fails, but the first changed a connection, so the refresh is still due.
    EXPECT_EQ(command("connect I4:O4;I9:O1"), BX3_NOT_EXISTS);
    EXPECT_EQ(receiver_.log, (Lines{"connections(VIDEO)"}));
    EXPECT_TRUE(PhysicalCrosspointOperation::update);

    receiver_.log.clear();
    // Nothing was switched, so there is nothing to refresh. The static flag must be on again after
    // this early failure too, or later commands would stay silent.
    EXPECT_EQ(command("sw I9:O1"), BX3_NOT_EXISTS);
    EXPECT_EQ(receiver_.log, Lines());
    EXPECT_TRUE(PhysicalCrosspointOperation::update);
}

// The refresh names what changed: connections for a switch, destination status for a destination
// mute, source status for a source lock.
TEST_F(SwitchingQueue, OneQueueCommandsRefreshAfterTheQueue)
{
    EXPECT_EQ(command("swAll I2"), BX3_OK);
    EXPECT_EQ(command("muteDst O1"), BX3_OK);
    EXPECT_EQ(command("lockSrc I2"), BX3_OK);

    EXPECT_EQ(receiver_.log,
              (Lines{"connections(VIDEO)", "destinationStatus(VIDEO)", "sourceStatus(VIDEO)"}));
}

// The room's logical connections follow every switch.
TEST_F(SwitchingQueue, TheRoomLearnsEveryConnectionChange)
{
    command("sw I1:O1");
    command("sw I2:O1");

    // When I2 replaces I1 on O1, the room is told of the lost connection before the new one.
    EXPECT_EQ(room_.log, (Lines{"connect(I1,O1)", "disconnect(I1,O1)", "connect(I2,O1)"}));
    // The logical matrix must agree with the log: I2 is the sole source left on the output.
    EXPECT_EQ(room_.getMatrix(PORT_OUTPUT)
                  ->getSourcesConnectedToPort(room_.getLogicalPort(PORT_OUTPUT, 1)),
              (LogicalCrosspoint::PortList{room_.getLogicalPort(PORT_INPUT, 2)}));
}

// A separator ends a piece and does not start a new one, so "a;;b;" gives three pieces and ";"
// gives one empty piece. Blanks are kept, so a caller that wants them gone has to remove them.
TEST(SwitchingTokens, ExplodeStringKeepsEmptyPiecesButNoTrailingOne)
{
    using Texts = LogicalCrosspoint::Texts;
    EXPECT_EQ(LogicalCrosspoint::explodeString("a;;b;", ';'), (Texts{"a", "", "b"}));
    EXPECT_EQ(LogicalCrosspoint::explodeString("", ';'), Texts());
    EXPECT_EQ(LogicalCrosspoint::explodeString(";", ';'), (Texts{""}));
    EXPECT_EQ(LogicalCrosspoint::explodeString(" a ;b", ';'), (Texts{" a ", "b"}));
}

}  // namespace
