/*
 * Checks the status texts of a room, in which every item ends with a semicolon. The tests change
 * state by room commands, by run() on the layer or directly on a physical port, then read the text
 * from the room and in places compare what the receiver was given.
 */
#include "RoomFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RoomStatusText : public RoomFixture
{
protected:
    std::string portStatus(Role role) const
    {
        // The old content proves that the call replaces the text, even when the result is empty,
        // as for role value 2.
        String text("stale");
        room_.getPortStatus(role, text);
        return text.data();
    }
    std::string connections() const
    {
        String text("stale");
        EXPECT_EQ(room_.getDestinationConnectionStatus(text), BX3_OK);
        return text.data();
    }
};

TEST_F(RoomStatusText, ALetterPerPortFromItsFlagsInThatRole)
{
    const struct
    {
        bool muted;
        bool locked;
        char letter;
    } cases[] = {{false, false, 'T'}, {true, false, 'M'}, {false, true, 'L'}, {true, true, 'U'}};
    for (const auto& c : cases) {
        PhysicalPort* o1 = port("O1");
        o1->setMuted(c.muted, ROLE_DESTINATION);
        o1->setLocked(c.locked, ROLE_DESTINATION);
        EXPECT_EQ(LogicalCrosspoint::getPortStatusFirstChar(o1, ROLE_DESTINATION), c.letter);
        // Flags are kept per role: what is set for the destination leaves the source letter at T.
        EXPECT_EQ(LogicalCrosspoint::getPortStatusFirstChar(o1, ROLE_SOURCE), 'T');
    }
}

TEST_F(RoomStatusText, AMutedAndLockedDestinationShowsU)
{
    ASSERT_EQ(command("muteDst O2"), BX3_OK);
    ASSERT_EQ(command("lockDst O2"), BX3_OK);
    ASSERT_EQ(command("muteSrc I3"), BX3_OK);

    EXPECT_EQ(receiver_.destinationPortStatus, "T-;U-;T-;T-;");
    EXPECT_EQ(portStatus(ROLE_DESTINATION), "T-;U-;T-;T-;");
    EXPECT_EQ(receiver_.sourcePortStatus, "T-;T-;M-;T-;T-;T-;T-;T-;");
    EXPECT_EQ(portStatus(static_cast<Role>(2)), "");
}

TEST_F(RoomStatusText, AReportedStatusWordIsShownInHex)
{
    port("I1")->getPortStatus().setPortStatusIOCard(0x000C);
    port("I2")->getPortStatus().setPortStatusIOCard(0x1A2B);
    // A board that cannot measure signal presence: the crosspoint's own
    // detection fills bits 2 and 3.
    port("I3")->getPortStatus().setPortStatusIOCard(0x0001);
    // 0x0001 with bits 2 and 3 (0x000C) added gives 0x000D, shown as T0D. Ports with no reported
    // word show a dash.
    port("I3")->getPortStatus().setPortStatusXP(true);

    EXPECT_EQ(portStatus(ROLE_SOURCE), "T0C;T1A2B;T0D;T-;T-;T-;T-;T-;");
}

TEST_F(RoomStatusText, ConnectionsInTheRoomsIdentifiers)
{
    EXPECT_EQ(connections(), "0;0;0;0;");

    ASSERT_EQ(command("sw I3:O1"), BX3_OK);
    EXPECT_EQ(receiver_.destinationConnectionStatus, "I3;0;0;0;");

    // Input 9 is not in the room.
    run("Connect I9 O4");
    // EE marks a source the room has no number for, while 0 means not connected.
    EXPECT_EQ(connections(), "I3;0;0;EE;");
}

TEST_F(RoomStatusText, TheRoomsOwnNumberingIsShown)
{
    // The position in the list gives the room's number: physical 3 becomes I1 and physical 4
    // becomes I2, so O2 shows I2.
    ASSERT_EQ(room_.setAssignment(PORT_INPUT, "I3x;I 4"), BX3_OK);
    run("Connect I4 O2; Connect I3 O3");

    EXPECT_EQ(connections(), "0;I2;I1;0;");
    EXPECT_EQ(room_.getSourcePortStatusPortCount(), 2u);
}

TEST_F(RoomStatusText, CountsFollowTheAssignedPorts)
{
    EXPECT_EQ(room_.getSourcePortStatusPortCount(), 8u);
    EXPECT_EQ(room_.getDestinationPortStatusPortCount(), 4u);
    EXPECT_EQ(room_.getDestinationConnectionStatusPortCount(), 4u);

    ASSERT_EQ(room_.setAssignment(PORT_OUTPUT, ""), BX3_OK);
    EXPECT_EQ(room_.getDestinationConnectionStatusPortCount(), 0u);
    EXPECT_EQ(connections(), "");
}

}  // namespace
