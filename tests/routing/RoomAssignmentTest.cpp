#include "RecordingRoom.h"
#include "RecordingXpPropertyUpdate.h"
#include "RoutingFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A fresh room on VIDEO (24 x 24) whose ports come from its assign lists.
class RoomAssignment : public RoutingFixture
{
protected:
    RoomAssignment() : room_("ROUTER", video()) { room_.setXpPropertyUpdateInterface(&receiver_); }

    // "I1=3 I2=4": each logical port of the type and the physical port it
    // stands for; also checks that the physical port lists it.
    std::string bindings(PortType type) const
    {
        std::string text;
        for (unsigned n = 1; n <= room_.getNumberOfPorts(type); ++n) {
            const LogicalPort* port = room_.getLogicalPort(type, n);
            const PhysicalPort* physical = port->getRepresentedPhysicalPort();
            text += (text.empty() ? "" : " ") + std::string(port->getPortId()) + "=" +
                    std::to_string(physical->getMainPort());
            const auto& assigned = physical->getAssignedLogicalPorts();
            if (std::find(assigned.begin(), assigned.end(), port) == assigned.end()) {
                text += "(unlisted)";
            }
        }
        return text;
    }

    RecordingXpPropertyUpdate receiver_;
    RecordingRoom room_;
};

struct AssignCase
{
    const char* text;
    unsigned result;
    const char* bindings;
};

TEST_F(RoomAssignment, AnInputListBindsEachEntryOrIsRefusedWhole)
{
    // clang-format off
    const AssignCase cases[] = {
        {"I1;I2;I3", 0, "I1=1 I2=2 I3=3"},
        // Without sub-ports ".1" is the port itself.
        {"I1.1;I2", 0, "I1=1 I2=2"},
        // Text after the number is ignored, a leading blank accepted.
        {"I3x;I 4", 0, "I1=3 I2=4"},
        {"i1;x2", 0, "I1=1 I2=2"},
        {"I+5;I6;", 0, "I1=5 I2=6"},
        {"I24", 0, "I1=24"},
        {"", 0, ""},
        {"I1.2", 4, nullptr},
        {"I1.0", 4, nullptr},
        {"I0", 4, nullptr},
        {"I-1", 4, nullptr},
        {"I257", 4, nullptr},
        {"I25", 4, nullptr},
        {"I99999999999999999999", 4, nullptr},
        {"I", 4, nullptr},
        {"V1", 4, nullptr},
        {"O1", 4, nullptr},
        {"I1;I1", 4, nullptr},
        {"I1;;I2", 4, nullptr},
        {";I1", 4, nullptr},
        {"I2;I1.1.5;I2x", 4, nullptr},
    };
    // clang-format on
    for (const AssignCase& c : cases) {
        ASSERT_EQ(room_.setAssignment(PORT_INPUT, "I7;I8"), BX3_OK);
        EXPECT_EQ(room_.setAssignment(PORT_INPUT, c.text), c.result) << c.text;
        EXPECT_EQ(bindings(PORT_INPUT), c.bindings != nullptr ? c.bindings : "I1=7 I2=8") << c.text;
    }
}

TEST_F(RoomAssignment, AFreshRoomHasNoPorts)
{
    EXPECT_EQ(room_.getLogicalPort(PORT_INPUT, 1), nullptr);
    EXPECT_EQ(room_.getNumberOfPorts(PORT_OUTPUT), 0u);
    EXPECT_EQ(room_.getSourceLogicalPortCount(), 0u);
    EXPECT_EQ(room_.getMatrix(static_cast<PortType>(3)), nullptr);
    EXPECT_EQ(room_.setAssignment(static_cast<PortType>(3), ""), BX3_INVALID_VALUE);
}

TEST_F(RoomAssignment, ReassigningRebindsInPlaceAndShrinksAtTheEnd)
{
    ASSERT_EQ(room_.setAssignment(PORT_INPUT, "I1;I2;I3"), BX3_OK);
    const LogicalPort* first = room_.getLogicalPort(PORT_INPUT, 1);
    const LogicalPort* second = room_.getLogicalPort(PORT_INPUT, 2);

    EXPECT_EQ(room_.setAssignment(PORT_INPUT, "I3;I2"), BX3_OK);

    EXPECT_EQ(bindings(PORT_INPUT), "I1=3 I2=2");
    EXPECT_EQ(room_.getLogicalPort(PORT_INPUT, 1), first);
    EXPECT_EQ(room_.getLogicalPort(PORT_INPUT, 2), second);
    EXPECT_EQ(room_.getLogicalPort(PORT_INPUT, 3), nullptr);
    EXPECT_TRUE(port("I1")->getAssignedLogicalPorts().empty());
    EXPECT_EQ(room_.getLogicalPortByPhyIOPort(port("I3")->toPhyIOPort()), first);
    EXPECT_EQ(room_.getLogicalPortByPhyIOPort(port("I1")->toPhyIOPort()), nullptr);
    EXPECT_EQ(room_.getLogicalPortByPhyIOPort(0x0FFF), nullptr);
}

TEST_F(RoomAssignment, TheSourceListsFollowThePhysicalConnections)
{
    run("Connect I5 O1; Connect I2 O2");
    ASSERT_EQ(room_.setAssignment(PORT_OUTPUT, "O1;O2"), BX3_OK);
    ASSERT_EQ(room_.setAssignment(PORT_INPUT, "I1;I2;I3;I4;I5"), BX3_OK);
    LogicalPort* o1 = room_.getLogicalPort(PORT_OUTPUT, 1);
    const PortAssignmentMatrix<LogicalPort>* outputs = room_.getMatrix(PORT_OUTPUT);
    EXPECT_EQ(outputs->getSourcesConnectedToPort(o1),
              (LogicalCrosspoint::PortList{room_.getLogicalPort(PORT_INPUT, 5)}));
    EXPECT_EQ(room_.getRemainingAvailableConnections(o1), 0u);

    // Input 5 leaves the room: O1 keeps its physical source, the room shows
    // none of its own.
    ASSERT_EQ(room_.setAssignment(PORT_INPUT, "I1;I2"), BX3_OK);
    EXPECT_TRUE(outputs->getSourcesConnectedToPort(o1).empty());
    EXPECT_EQ(room_.getRemainingAvailableConnections(o1), 1u);
    EXPECT_EQ(outputs->getSourcesConnectedToPort(room_.getLogicalPort(PORT_OUTPUT, 2)),
              (LogicalCrosspoint::PortList{room_.getLogicalPort(PORT_INPUT, 2)}));
}

// A logical output rebound to an unfed output must not keep the source of
// the output it stood for before, or a connect onto it is refused as full.
TEST_F(RoomAssignment, AnOutputReboundToAFreeOneHasNoSource)
{
    ASSERT_EQ(room_.setAssignment(PORT_INPUT, "I1;I2"), BX3_OK);
    ASSERT_EQ(room_.setAssignment(PORT_OUTPUT, "O1;O2"), BX3_OK);
    run("Connect I1 O1");

    ASSERT_EQ(room_.setAssignment(PORT_OUTPUT, "O5;O2"), BX3_OK);
    const LogicalPort* o1 = room_.getLogicalPort(PORT_OUTPUT, 1);
    EXPECT_TRUE(room_.getMatrix(PORT_OUTPUT)->getSourcesConnectedToPort(o1).empty());

    EXPECT_EQ(room_.connect("I1:O1"), BX3_OK);
    EXPECT_EQ(state(), "O1<I1 O5<I1");
}

TEST_F(RoomAssignment, EachListPushesTheCountsAndTextsItTouched)
{
    ASSERT_EQ(room_.setAssignment(PORT_INPUT, "I1;I2;I3"), BX3_OK);
    EXPECT_EQ(receiver_.log,
              (Lines{"itemCount(1,3)", "connectionItemCount(0)", "sourceStatus(VIDEO)",
                     "sourceGui(VIDEO)", "connections(VIDEO)"}));

    receiver_.log.clear();
    ASSERT_EQ(room_.setAssignment(PORT_OUTPUT, "O1;O2"), BX3_OK);
    EXPECT_EQ(receiver_.log,
              (Lines{"itemCount(0,2)", "connectionItemCount(2)", "destinationStatus(VIDEO)",
                     "destinationGui(VIDEO)", "connections(VIDEO)"}));

    receiver_.log.clear();
    EXPECT_EQ(room_.setAssignment(PORT_OUTPUT, "O1;O1"), BX3_INVALID_VALUE);
    EXPECT_EQ(receiver_.log, Lines());
}

TEST_F(RoomAssignment, WithoutAReceiverNothingIsPushed)
{
    room_.setXpPropertyUpdateInterface(nullptr);
    EXPECT_EQ(room_.setAssignment(PORT_INPUT, "I1"), BX3_OK);
    EXPECT_EQ(room_.setAssignment(PORT_OUTPUT, "O1"), BX3_OK);
    EXPECT_EQ(room_.sw("I1:O1"), BX3_OK);
    EXPECT_EQ(receiver_.log, Lines());
}

TEST_F(RoomAssignment, ADeletedRoomLeavesThePhysicalPorts)
{
    std::unique_ptr<RecordingRoom> other(new RecordingRoom("OTHER", video()));
    ASSERT_EQ(other->setAssignment(PORT_INPUT, "I1"), BX3_OK);
    ASSERT_EQ(room_.setAssignment(PORT_INPUT, "I1"), BX3_OK);
    ASSERT_EQ(port("I1")->getAssignedLogicalPorts().size(), 2u);

    other.reset();

    EXPECT_EQ(port("I1")->getAssignedLogicalPorts(),
              (std::vector<LogicalPort*>{room_.getLogicalPort(PORT_INPUT, 1)}));
}

}  // namespace
