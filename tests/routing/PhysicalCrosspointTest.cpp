/*
 * Runs operation lists against a crosspoint and checks what they leave behind at three levels: the
 * result codes, the calls that reach the configurator and router, and the connections, mutes and
 * locks kept in the matrix. The table tests cover single lists on the video layer. The room tests
 * add two logical views of the same ports and check which changes and text refreshes reach them.
 * The remaining tests cover port lookup, capacity, the audio layer and the lock that performing a
 * list requires. Logs gather across runs, so tests clear them after their setup.
 */
#include "RecordingRoom.h"
#include "RecordingXpPropertyUpdate.h"
#include "RoutingFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// One operation list on the VIDEO layer: the state made first, the list, each
// operation's result followed by the returned code, what the configurator
// and the router saw, and the state afterwards.
struct Case
{
    const char* name;
    // Performed as a list of its own. Its results are not checked, so a mistake in it shows up
    // only through the later comparisons.
    const char* setup;
    const char* operations;
    // One entry more than there are operations: {0, 3, 3} means the first succeeded, the second
    // gave 3, and the list as a whole returned 3.
    std::vector<unsigned> results;
    // Configurator and router write to the same log, so the order between their calls is checked
    // as well.
    Lines log;
    // Connections come first, then the marks. "O1<I1" means O1 is fed by I1; "md" and "ms" are a
    // mute as destination and as source, "ld" and "ls" the same for locks.
    const char* state;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the message
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

// RoutingFixture already derives from the GoogleTest base class, so only the parameter interface
// is added; TestWithParam would bring in that base a second time.
class PhysicalCrosspointCase : public RoutingFixture, public ::testing::WithParamInterface<Case>
{
};

TEST_P(PhysicalCrosspointCase, PerformsTheListAndSwitchesTheHardwareOnce)
{
    const Case& c = GetParam();
    run(c.setup);
    // Drops the calls the setup caused, so that the log below holds those of the tested list
    // alone.
    videoLog_.clear();

    EXPECT_EQ(run(c.operations), c.results);
    EXPECT_EQ(videoLog_, c.log);
    EXPECT_EQ(state(), c.state);
}

// Must stay above the tables. They copy it while they are initialised, and within one source file
// that happens in the order of definition.
const Lines kNothing;

// clang-format off
const Case kConnect[] = {
    {"OntoAFreeOutput", "", "Connect I1 O1", {0, 0},
     {"setPortConfig(O1,I1)", "connect(1,1)", "commit()"}, "O1<I1"},
    {"OneSourceToThreeOutputsInOneCommit", "", "Connect I1 O1; Connect I1 O2; Connect I1 O3",
     {0, 0, 0, 0},
     {"setPortConfig(O1,I1)", "connect(1,1)", "setPortConfig(O2,I1)", "connect(1,2)",
      "setPortConfig(O3,I1)", "connect(1,3)", "commit()"}, "O1<I1 O2<I1 O3<I1"},
    {"OntoAnOutputThatHasASourceIsRefused", "Connect I2 O1", "Connect I1 O1", {3, 3}, kNothing,
     "O1<I2"},
    {"TheSameConnectTwice", "", "Connect I1 O1; Connect I1 O1", {0, 3, 3},
     {"setPortConfig(O1,I1)", "connect(1,1)", "commit()"}, "O1<I1"},
    {"AnInputIsNoDestination", "", "Connect I1 I2", {6, 6}, kNothing, ""},
    {"SourceLockedAsSource", "SourceLock I1 on", "Connect I1 O1", {6, 6}, kNothing, "I1:ls"},
    {"DestinationLockedAsDestination", "DestinationLock O1 on", "Connect I1 O1", {6, 6},
     kNothing, "O1:ld"},
    {"AlreadyConnectedIsFoundBeforeTheLock", "Connect I1 O1; DestinationLock O1 on",
     "Connect I1 O1", {3, 3}, kNothing, "O1<I1 O1:ld"},
    {"TheLockIsFoundBeforeTheCapacity", "Connect I2 O1; DestinationLock O1 on", "Connect I1 O1",
     {6, 6}, kNothing, "O1<I2 O1:ld"},
    {"OntoAMutedDestinationOnlyTheMatrixChanges", "DestinationMute O1 on", "Connect I1 O1",
     {0, 0}, kNothing, "O1<I1 O1:md"},
    {"FromAMutedSourceOnlyTheMatrixChanges", "SourceMute I1 on", "Connect I1 O1", {0, 0},
     kNothing, "O1<I1 I1:ms"},
    {"SwitchingAnOutputNeedsItsDisconnectFirst", "Connect I2 O1",
     "DisconnectAllSrc O1; Connect I3 O1", {0, 0, 0},
     {"setPortConfig(O1,I3)", "connect(3,1)", "commit()"}, "O1<I3"},
};

// Switching off shows as a configuration without source and a router call with input 0. In the
// last row the output changes twice but the hardware sees one connect: the later change to O1
// replaces the earlier one before the commit.
const Case kDisconnect[] = {
    {"AConnection", "Connect I1 O1", "Disconnect I1 O1", {0, 0},
     {"setPortConfig(O1,-)", "disconnect(0,1)", "commit()"}, ""},
    {"TwoPortsThatAreNotConnected", "", "Disconnect I1 O1", {3, 3}, kNothing, ""},
    {"ASourceTheOutputDoesNotHold", "Connect I2 O1", "Disconnect I1 O1", {3, 3}, kNothing,
     "O1<I2"},
    {"SourceLockedAsSource", "Connect I1 O1; SourceLock I1 on", "Disconnect I1 O1", {6, 6},
     kNothing, "O1<I1 I1:ls"},
    {"DestinationLockedAsDestination", "Connect I1 O1; DestinationLock O1 on",
     "Disconnect I1 O1", {6, 6}, kNothing, "O1<I1 O1:ld"},
    {"AnInputIsNoDestination", "", "Disconnect I1 I2", {6, 6}, kNothing, ""},
    {"FromAMutedDestinationTheHardwareIsAlreadyOff", "Connect I1 O1; DestinationMute O1 on",
     "Disconnect I1 O1", {0, 0}, kNothing, "O1:md"},
    {"ThenConnectAgainLeavesOneConnect", "Connect I1 O1", "Disconnect I1 O1; Connect I2 O1",
     {0, 0, 0}, {"setPortConfig(O1,I2)", "connect(2,1)", "commit()"}, "O1<I2"},
};

// Unlike Disconnect, which gives 3 when there is nothing to take away, this kind succeeds on a
// free output. A lock on the named output refuses the operation with 7, while a lock on its source
// just leaves that connection in place with result 0.
const Case kDisconnectAllSrc[] = {
    {"TheSourceOfAnOutput", "Connect I2 O1", "DisconnectAllSrc O1", {0, 0},
     {"setPortConfig(O1,-)", "disconnect(0,1)", "commit()"}, ""},
    {"AFreeOutputChangesNothing", "", "DisconnectAllSrc O1", {0, 0}, kNothing, ""},
    {"AnInputHasNoSources", "", "DisconnectAllSrc I1", {0, 0}, kNothing, ""},
    {"DestinationLockedAsDestination", "Connect I2 O1; DestinationLock O1 on",
     "DisconnectAllSrc O1", {7, 7}, kNothing, "O1<I2 O1:ld"},
    {"ASourceLockedAsSourceStaysWithoutError", "Connect I2 O1; SourceLock I2 on",
     "DisconnectAllSrc O1", {0, 0}, kNothing, "O1<I2 I2:ls"},
};

// The mirror image for a source: a lock on the named input refuses everything, but a locked output
// is passed over while the others are freed. With O2 locked, O1 is switched off, O2 keeps I1, and
// the result is still 0.
const Case kDisconnectAllDst[] = {
    {"EveryOutputOfASource", "Connect I1 O1; Connect I1 O2", "DisconnectAllDst I1", {0, 0},
     {"setPortConfig(O1,-)", "disconnect(0,1)", "setPortConfig(O2,-)", "disconnect(0,2)",
      "commit()"}, ""},
    {"SourceLockedAsSource", "Connect I1 O1; SourceLock I1 on", "DisconnectAllDst I1", {7, 7},
     kNothing, "O1<I1 I1:ls"},
    {"AnOutputLockedAsDestinationStays", "Connect I1 O1; Connect I1 O2; DestinationLock O2 on",
     "DisconnectAllDst I1", {0, 0}, {"setPortConfig(O1,-)", "disconnect(0,1)", "commit()"},
     "O2<I1 O2:ld"},
};

// A mute leaves the matrix as it is and takes the signal away in the hardware alone, which is why
// unmuting can bring the connection back. An output is live only while neither it nor its source
// is muted, so a second mute on the same path causes no calls. Mute and unmute in one list still
// end in a connect, although O1 was live before.
const Case kMute[] = {
    {"MutingADestinationTakesItsSourceOutOfTheHardware", "Connect I1 O1",
     "DestinationMute O1 on", {0, 0}, {"setPortConfig(O1,-)", "disconnect(0,1)", "commit()"},
     "O1<I1 O1:md"},
    {"UnmutingPutsTheConnectionBack", "Connect I1 O1; DestinationMute O1 on",
     "DestinationMute O1 off", {0, 0}, {"setPortConfig(O1,I1)", "connect(1,1)", "commit()"},
     "O1<I1"},
    {"MutingAMutedPortChangesNothing", "Connect I1 O1; DestinationMute O1 on",
     "DestinationMute O1 on", {0, 0}, kNothing, "O1<I1 O1:md"},
    {"AFreeDestination", "", "DestinationMute O1 on", {0, 0}, kNothing, "O1:md"},
    {"ADestinationLockedAsDestination", "DestinationLock O1 on", "DestinationMute O1 on", {7, 7},
     kNothing, "O1:ld"},
    {"ADestinationLockedOnlyAsSourceMutes", "SourceLock O1 on", "DestinationMute O1 on", {0, 0},
     kNothing, "O1:md O1:ls"},
    {"ADestinationWhoseSourceIsMutedIsAlreadyOff", "Connect I1 O1; SourceMute I1 on",
     "DestinationMute O1 on", {0, 0}, kNothing, "O1<I1 O1:md I1:ms"},
    {"MutingASourceSkipsItsMutedDestinations",
     "Connect I1 O1; Connect I1 O2; Connect I1 O3; DestinationMute O3 on", "SourceMute I1 on",
     {0, 0},
     {"setPortConfig(O1,-)", "disconnect(0,1)", "setPortConfig(O2,-)", "disconnect(0,2)",
      "commit()"}, "O1<I1 O2<I1 O3<I1 O3:md I1:ms"},
    {"UnmutingASourceFeedsItsUnmutedDestinations",
     "Connect I1 O1; Connect I1 O2; DestinationMute O2 on; SourceMute I1 on", "SourceMute I1 off",
     {0, 0}, {"setPortConfig(O1,I1)", "connect(1,1)", "commit()"}, "O1<I1 O2<I1 O2:md"},
    {"ASourceLockedAsSource", "SourceLock I1 on", "SourceMute I1 on", {7, 7}, kNothing, "I1:ls"},
    // The last change to a destination wins: a connect made earlier in the
    // same list must not keep a muted output live.
    {"ConnectThenMuteLeavesTheOutputOff", "", "Connect I1 O5; DestinationMute O5 on", {0, 0, 0},
     {"setPortConfig(O5,-)", "disconnect(0,5)", "commit()"}, "O5<I1 O5:md"},
    {"MuteThenUnmuteLeavesOneConnect", "Connect I1 O1", "DestinationMute O1 on; DestinationMute O1 off",
     {0, 0, 0}, {"setPortConfig(O1,I1)", "connect(1,1)", "commit()"}, "O1<I1"},
};

// Operations take effect one after the other within a list, so an unlock already counts for the
// connect that follows it.
const Case kLock[] = {
    {"ALockHasNoHardwareEffect", "Connect I1 O1", "DestinationLock O1 on; SourceLock I1 on",
     {0, 0, 0}, kNothing, "O1<I1 O1:ld I1:ls"},
    {"Unlocking", "DestinationLock O1 on", "DestinationLock O1 off", {0, 0}, kNothing, ""},
    {"AnUnlockedPortSwitchesAgain", "SourceLock I1 on", "SourceLock I1 off; Connect I1 O1",
     {0, 0, 0}, {"setPortConfig(O1,I1)", "connect(1,1)", "commit()"}, "O1<I1"},
};

// A failed operation does not stop the list, and the returned code follows the last operation: {3,
// 0, 0} hides the early failure. In the last row O4 is touched first and O2 second; the connect to
// O2 then replaces its disconnect but keeps its place, so O4 is still switched before O2.
const Case kLists[] = {
    {"AnEarlierFailureIsNotReturned", "", "Disconnect I1 O2; Connect I1 O1", {3, 0, 0},
     {"setPortConfig(O1,I1)", "connect(1,1)", "commit()"}, "O1<I1"},
    {"TheLastFailureIsReturned", "", "Connect I1 O1; Disconnect I2 O2", {0, 3, 3},
     {"setPortConfig(O1,I1)", "connect(1,1)", "commit()"}, "O1<I1"},
    {"AnInvalidKindChangesNothing", "", "Invalid_Value I1 O1", {10, 10}, kNothing, ""},
    {"AnOperationWithoutItsPortsChangesNothing", "", "Connect I1 -; DestinationMute - on",
     {10, 10, 10}, kNothing, ""},
    {"ChangesFollowTheOrderDestinationsWereFirstTouched", "Connect I1 O2",
     "Connect I3 O4; DisconnectAllSrc O2; Connect I2 O2", {0, 0, 0, 0},
     {"setPortConfig(O4,I3)", "connect(3,4)", "setPortConfig(O2,I2)", "connect(2,2)",
      "commit()"}, "O2<I2 O4<I3"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Connect, PhysicalCrosspointCase, ::testing::ValuesIn(kConnect),
                         caseName<Case>);
// Each table has its own prefix, so a row name such as SourceLockedAsSource can appear in more
// than one of them.
INSTANTIATE_TEST_SUITE_P(Disconnect, PhysicalCrosspointCase, ::testing::ValuesIn(kDisconnect),
                         caseName<Case>);
INSTANTIATE_TEST_SUITE_P(DisconnectAllSrc, PhysicalCrosspointCase,
                         ::testing::ValuesIn(kDisconnectAllSrc), caseName<Case>);
INSTANTIATE_TEST_SUITE_P(DisconnectAllDst, PhysicalCrosspointCase,
                         ::testing::ValuesIn(kDisconnectAllDst), caseName<Case>);
INSTANTIATE_TEST_SUITE_P(Mute, PhysicalCrosspointCase, ::testing::ValuesIn(kMute), caseName<Case>);
INSTANTIATE_TEST_SUITE_P(Lock, PhysicalCrosspointCase, ::testing::ValuesIn(kLock), caseName<Case>);
INSTANTIATE_TEST_SUITE_P(Lists, PhysicalCrosspointCase, ::testing::ValuesIn(kLists),
                         caseName<Case>);

// Two rooms on the VIDEO layer: "A" shows inputs 1-4 and outputs 1-4 under
// the same numbers; "B" shows input 3 as its I1 and output 1 as its O1.
class PhysicalCrosspointRooms : public RoutingFixture
{
protected:
    // Room ports are numbered in the order they are bound: physical input 3 is the first input
    // bound to room B and becomes its I1.
    PhysicalCrosspointRooms() : roomA_("A", video()), roomB_("B", video())
    {
        for (uint16_t n = 1; n <= 4; ++n) {
            roomA_.bind(PORT_INPUT, n);
            roomA_.bind(PORT_OUTPUT, n);
        }
        roomB_.bind(PORT_INPUT, 3);
        roomB_.bind(PORT_OUTPUT, 1);
        roomA_.setXpPropertyUpdateInterface(&receiverA_);
        roomB_.setXpPropertyUpdateInterface(&receiverB_);
    }

    // Clears the records but not the connections, so a test can build a starting state first and
    // then look at the next list alone.
    void clearLogs()
    {
        videoLog_.clear();
        roomA_.log.clear();
        roomB_.log.clear();
        receiverA_.log.clear();
        receiverB_.log.clear();
    }

    // The rooms hold pointers to the receivers, so these are declared first: members are destroyed
    // in reverse order, and the receivers then outlive the rooms.
    RecordingXpPropertyUpdate receiverA_;
    RecordingXpPropertyUpdate receiverB_;
    RecordingRoom roomA_;
    RecordingRoom roomB_;
};

TEST_F(PhysicalCrosspointRooms, SwitchingAnOutputTellsTheRoomsOneDisconnectAndOneConnect)
{
    run("Connect I2 O1");
    clearLogs();

    EXPECT_EQ(run("DisconnectAllSrc O1; Connect I3 O1"), (std::vector<unsigned>{0, 0, 0}));

    // The hardware goes straight from input 2 to input 3, while a room is told both steps so that
    // its own matrix can drop I2 before it takes I3.
    EXPECT_EQ(videoLog_, (Lines{"setPortConfig(O1,I3)", "connect(3,1)", "commit()"}));
    EXPECT_EQ(roomA_.log, (Lines{"disconnect(I2,O1)", "connect(I3,O1)"}));
    // Room B shows input 3 and output 1, but not input 2.
    EXPECT_EQ(roomB_.log, (Lines{"connect(I1,O1)"}));
    const LogicalPort* output = roomA_.getMatrix(PORT_OUTPUT)->getPortByIndex(0);
    // Has to stop the test on failure, since the next line reads element 0.
    ASSERT_EQ(roomA_.getMatrix(PORT_OUTPUT)->getSourcesConnectedToPort(output).size(), 1u);
    EXPECT_STREQ(roomA_.getMatrix(PORT_OUTPUT)->getSourcesConnectedToPort(output)[0]->getPortId(),
                 "I3");
}

TEST_F(PhysicalCrosspointRooms, RoomsLearnNothingOfMutesLocksRefusalsOrPortsTheyDoNotShow)
{
    run("Connect I1 O1");
    clearLogs();

    // The connect from I2 is refused because O1 already has a source. The one from I5 to O6 lies
    // outside the ports 1 to 4 of room A and is not in room B either.
    run("DestinationMute O1 on; SourceLock I1 on; Connect I2 O1; Connect I5 O6");

    EXPECT_EQ(roomA_.log, Lines());
    EXPECT_EQ(roomB_.log, Lines());
}

TEST_F(PhysicalCrosspointRooms, ConnectionsMadeWithoutTheRoomsStayUnknownToThem)
{
    PhysicalCrosspoint* crosspoint = video();
    crosspoint->startTransaction();
    // The last argument keeps the connection from the rooms, even though updateLogicalLevel runs
    // afterwards. The physical matrix still holds it, as the state shows.
    EXPECT_EQ(crosspoint->connect(port("I1"), port("O1"), false), BX3_OK);
    crosspoint->getLayer()->performChanges();
    crosspoint->updateLogicalLevel();
    crosspoint->endTransaction();

    EXPECT_EQ(roomA_.log, Lines());
    EXPECT_EQ(state(), "O1<I1");
}

TEST_F(PhysicalCrosspointRooms, EachRoomRefreshesEachTouchedTextOnce)
{
    clearLogs();

    // Two connects succeed, yet room A refreshes its connection text once, because a text is
    // marked and then refreshed after the list. Room B shows output 1 but neither physical input 1
    // nor output 2, so the mute and the lock do not concern it.
    run("Connect I1 O1; Connect I2 O2; SourceMute I1 on; DestinationLock O2 on; "
        "Connect I1 O1");

    EXPECT_EQ(receiverA_.log,
              (Lines{"connections(VIDEO)", "sourceStatus(VIDEO)", "destinationStatus(VIDEO)"}));
    EXPECT_EQ(receiverB_.log, (Lines{"connections(VIDEO)"}));
}

TEST_F(PhysicalCrosspointRooms, FailedOperationsAndForeignPortsMarkNothing)
{
    run("Connect I1 O1");
    clearLogs();

    // The connect fails because O1 is taken. The lock and the mute are on port 9, which neither
    // room shows.
    run("Connect I2 O1; DestinationLock O9 on; SourceMute I9 on");

    EXPECT_EQ(receiverA_.log, Lines());
    EXPECT_EQ(receiverB_.log, Lines());
}

TEST_F(PhysicalCrosspointRooms, WhileUpdateIsOffTheMarksWaitForTheNextRefresh)
{
    clearLogs();
    // Holds back the text refresh only: the rooms still hear of the connect at once. The marks
    // from both runs below add up until updateStatusProperties is called, which also clears them,
    // so a second call refreshes nothing.
    PhysicalCrosspointOperation::update = false;

    run("Connect I1 O1");
    run("DestinationMute O4 on");
    EXPECT_EQ(receiverA_.log, Lines());
    EXPECT_EQ(roomA_.log, (Lines{"connect(I1,O1)"}));

    video()->updateStatusProperties();
    EXPECT_EQ(receiverA_.log, (Lines{"connections(VIDEO)", "destinationStatus(VIDEO)"}));
    receiverA_.log.clear();
    video()->updateStatusProperties();
    EXPECT_EQ(receiverA_.log, Lines());
}

TEST_F(PhysicalCrosspointRooms, ARoomWithoutReceiverIsSkipped)
{
    // Room B shows input 3 and output 1, so its refresh proves that the missing receiver of room A
    // does not end the round early.
    roomA_.setXpPropertyUpdateInterface(nullptr);
    clearLogs();

    run("Connect I3 O1");

    EXPECT_EQ(receiverA_.log, Lines());
    EXPECT_EQ(receiverB_.log, (Lines{"connections(VIDEO)"}));
}

TEST_F(PhysicalCrosspointRooms, ARoomPortThatGoesLeavesItsPhysicalPort)
{
    PhysicalPort* input = port("I4");
    ASSERT_EQ(input->getAssignedLogicalPorts().size(), 1u);
    {
        // The inner block destroys the room while the physical port lives on. If the room's port
        // did not sign off, the physical port would be left with a pointer to a destroyed object.
        RecordingRoom roomC("C", video());
        roomC.bind(PORT_INPUT, 4);
        EXPECT_EQ(input->getAssignedLogicalPorts().size(), 2u);
    }
    EXPECT_EQ(input->getAssignedLogicalPorts().size(), 1u);
}

using PhysicalCrosspointTest = RoutingFixture;

TEST_F(PhysicalCrosspointTest, HoldsItsPortsByPhyIOAndAMatrixOnlyForOutputs)
{
    PhysicalCrosspoint* crosspoint = video();

    EXPECT_EQ(crosspoint->getNumberOfInputPorts(), 24);
    EXPECT_EQ(crosspoint->getNumberOfOutputPorts(), 24);
    // An input adds 0x0800 to its main port number, so I1 is 0x0801, while an output adds nothing
    // and O24 is plain 24.
    EXPECT_EQ(crosspoint->getPhysicalPort(0x0801), port("I1"));
    EXPECT_EQ(crosspoint->getPhysicalPort(PORT_OUTPUT, 24, 0)->toPhyIOPort(), 24);
    EXPECT_EQ(crosspoint->getPhysicalPort(PORT_OUTPUT, 25, 0), nullptr);
    EXPECT_EQ(crosspoint->getPhysicalPort(PORT_INPUT, 0, 0), nullptr);
    EXPECT_EQ(crosspoint->getPhysicalPort(0x1FFF), nullptr);
    EXPECT_EQ(crosspoint->getPhysicalPort(0xFFFF), nullptr);
    // A sub-port must not wrap onto another port, and V1 is not O1.
    EXPECT_EQ(crosspoint->getPhysicalPort(PORT_INPUT, 1, 16), nullptr);
    EXPECT_EQ(crosspoint->getPhysicalPort(PORT_VCP, 1, 0), nullptr);
    EXPECT_EQ(PhysicalCrosspoint::getPort(LAYER_AUDIO, PORT_INPUT, 88, 0),
              audio()->getPhysicalPort(PORT_INPUT, 88, 0));
    // The fixture has no serial crosspoint, and the static lookup answers null for such a layer.
    EXPECT_EQ(PhysicalCrosspoint::getPort(LAYER_SERIAL, PORT_INPUT, 1, 0), nullptr);
    EXPECT_EQ(port("O3")->getPhysicalCrosspoint(), crosspoint);
    EXPECT_EQ(port("O3")->getLayer(), crosspoint->getLayer());

    ASSERT_NE(crosspoint->getMatrix(PORT_OUTPUT), nullptr);
    // Connections are stored from the output side, so asking for a matrix of another port type
    // gives null.
    EXPECT_EQ(crosspoint->getMatrix(PORT_INPUT), nullptr);
    EXPECT_EQ(crosspoint->getMatrix(PORT_VCP), nullptr);
    EXPECT_EQ(crosspoint->getMatrix(PORT_OUTPUT)->getPortCount(), 24u);
    EXPECT_EQ(crosspoint->getMatrix(PORT_OUTPUT)->getPortByIndex(0), port("O1"));
    EXPECT_EQ(crosspoint->getMatrix(PORT_OUTPUT)->getPortByIndex(23), port("O24"));
}

TEST_F(PhysicalCrosspointTest, CountsConnectionsAndRemainingCapacity)
{
    run("Connect I1 O1; Connect I1 O2; Connect I2 O3");
    PhysicalCrosspoint* crosspoint = video();

    EXPECT_EQ(crosspoint->getNumberOfAllConnections(), 3u);
    // An output takes one source: O1 has it and has 0 left, O4 is free and has 1 left, and an
    // input can take none.
    EXPECT_EQ(crosspoint->getRemainingAvailableSourcesToConnect(port("O1")), 0u);
    EXPECT_EQ(crosspoint->getRemainingAvailableSourcesToConnect(port("O4")), 1u);
    EXPECT_EQ(crosspoint->getRemainingAvailableSourcesToConnect(port("I1")), 0u);
    // The limit for a source is 65535 destinations; I1 already feeds O1 and O2, which leaves
    // 65533.
    EXPECT_EQ(crosspoint->getRemainingAvailableDestinationsToConnect(port("I1")), 65533u);
    EXPECT_EQ(crosspoint->getDestinationsConnectedToPort(port("I1")),
              (std::vector<PhysicalPort*>{port("O1"), port("O2")}));
    EXPECT_EQ(crosspoint->getSourcesConnectedToPort(port("I1")), std::vector<PhysicalPort*>());
    EXPECT_TRUE(crosspoint->isAnyPhysicalPortLocked({port("I1"), port("I2")}, ROLE_SOURCE) ==
                false);
    run("SourceLock I2 on");
    // One locked port in the list is enough, but the role has to match: I2 is locked as a source
    // and so does not count as a locked destination.
    EXPECT_TRUE(crosspoint->isAnyPhysicalPortLocked({port("I1"), port("I2")}, ROLE_SOURCE));
    EXPECT_FALSE(crosspoint->isAnyPhysicalPortLocked({port("I1"), port("I2")}, ROLE_DESTINATION));
}

TEST_F(PhysicalCrosspointTest, AudioSwitchesThroughItsOwnRouterAndConfigurator)
{
    // Input and output 88 exist on the audio layer but not among the 24 video ports, so the list
    // could not succeed on the wrong crosspoint.
    EXPECT_EQ(run("Connect I88 O1; Connect I1 O88", audio()), (std::vector<unsigned>{0, 0, 0}));

    EXPECT_EQ(audioLog_, (Lines{"setPortConfig(O1,I88)", "connect(88,1)", "setPortConfig(O88,I1)",
                                "connect(1,88)", "commit()"}));
    EXPECT_EQ(videoLog_, Lines());
}

TEST_F(PhysicalCrosspointTest, PortCountsAreCutToTheHighestMainPortNumber)
{
    // The main port number has 11 bits, so 2047 is the highest. 3000 is 0x0BB8, which already
    // contains the 0x0800 bit that marks an input. The output count of 2 is within range and
    // stays.
    PhysicalCrosspoint crosspoint(std::unique_ptr<Layer>(new ForwardAudioLayer(nullptr)), 3000, 2);

    EXPECT_EQ(crosspoint.getNumberOfInputPorts(), 2047);
    EXPECT_EQ(crosspoint.getPhysicalPort(PORT_INPUT, 2047, 0)->getMainPort(), 2047);
    EXPECT_EQ(crosspoint.getPhysicalPort(PORT_OUTPUT, 2, 0)->getMainPort(), 2);
}

using PhysicalCrosspointDeathTest = RoutingFixture;

// The rooms' status refresh inside takes the switching lock again: without
// it held already, that would come after the crosspoint's mutex.
TEST_F(PhysicalCrosspointDeathTest, PerformingWithoutTheSwitchingLockStopsTheProcess)
{
    // The statement runs in a child process, so its end does not take the test program with it.
    // The text is matched against what the child writes to standard error, which ties the death to
    // the lock check and not to some other crash.
    EXPECT_DEATH(
        {
            PhysicalCrosspoint::OperationList list = ops("Connect I1 O1");
            (void)video()->performCommands(list);  // dies before it answers
        },
        "without the switching lock");
}

}  // namespace
