/*
 * Pins down the value type that the switching code passes around: its defaults, its order, its
 * equality and its loop check. The order looks at kinds, equality at kind, port addresses and
 * value, and the loop check at whether the two ports compare equal. Ports are built directly,
 * without a crosspoint.
 */
#include "routing/PhysicalCrosspointOperation.h"
#include "routing/PhysicalPort.h"

#include <gtest/gtest.h>

namespace {

// Null ports will do here, as the order depends on the kind alone.
PhysicalCrosspointOperation of(PcpOperation kind)
{
    return PhysicalCrosspointOperation(kind, nullptr);
}

TEST(PhysicalCrosspointOperation, StartsInvalidWithValueTrueAndResultZero)
{
    const PhysicalCrosspointOperation operation;
    EXPECT_EQ(operation.kind, Invalid_Value);
    EXPECT_EQ(operation.port1, nullptr);
    EXPECT_EQ(operation.port2, nullptr);
    EXPECT_TRUE(operation.value);
    EXPECT_EQ(operation.result, BX3_OK);
    EXPECT_TRUE(PhysicalCrosspointOperation::update);
}

// a < b exactly when b is no disconnect kind and the kinds differ, so two
// different non-disconnect kinds each go before the other.
TEST(PhysicalCrosspointOperation, GoesBeforeEveryOtherKindThatIsNoDisconnect)
{
    // Connect and DestinationMute stand in the table both ways round, true each time, which no
    // strict ordering allows. Disconnect against DisconnectAllSrc is false although the kinds
    // differ, because the right side is a disconnect kind.
    const struct
    {
        PcpOperation a;
        PcpOperation b;
        bool less;
    } cases[] = {
        {Disconnect, Connect, true},
        {DisconnectAllSrc, Connect, true},
        {Connect, Disconnect, false},
        {Connect, DisconnectAllSrc, false},
        {Connect, DisconnectAllDst, false},
        {DestinationMute, DisconnectAllSrc, false},
        {Disconnect, DisconnectAllSrc, false},
        {Connect, DestinationMute, true},
        {DestinationMute, Connect, true},
        {DestinationMute, DestinationLock, true},
        {DestinationLock, DestinationMute, true},
        {SourceMute, Invalid_Value, true},
        {Connect, Connect, false},
        {Disconnect, Disconnect, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(of(c.a) < of(c.b), c.less) << c.a << " < " << c.b;
    }
}

TEST(PhysicalCrosspointOperation, EqualsByKindPortObjectsAndValueNotByResult)
{
    PhysicalPort i1(PORT_INPUT, 1, 0);
    PhysicalPort o1(PORT_OUTPUT, 1, 0);
    // Same type and numbers as o1 but another object, which is enough to make two operations
    // unequal.
    PhysicalPort sameAsO1(PORT_OUTPUT, 1, 0);
    PhysicalCrosspointOperation a(Connect, &i1, &o1);
    PhysicalCrosspointOperation b(Connect, &i1, &o1);
    b.result = BX3_ALREADY_EXISTS;

    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != PhysicalCrosspointOperation(Connect, &i1, &sameAsO1));
    EXPECT_TRUE(a != PhysicalCrosspointOperation(Disconnect, &i1, &o1));
    // The value defaults to true, so an explicit false makes the difference.
    EXPECT_TRUE(a != PhysicalCrosspointOperation(Connect, &i1, &o1, false));
}

TEST(PhysicalCrosspointOperation, IsALoopWhenBothPortsAreEqual)
{
    PhysicalPort o1(PORT_OUTPUT, 1, 0);
    PhysicalPort sameAsO1(PORT_OUTPUT, 1, 0);
    PhysicalPort i1(PORT_INPUT, 1, 0);

    // Unlike operation equality, the loop check takes two separate port objects with the same
    // numbers as one port.
    EXPECT_TRUE(PhysicalCrosspointOperation(Connect, &o1, &sameAsO1).isLoop());
    EXPECT_FALSE(PhysicalCrosspointOperation(Connect, &i1, &o1).isLoop());
    EXPECT_FALSE(PhysicalCrosspointOperation(DestinationMute, &o1).isLoop());
}

}  // namespace
