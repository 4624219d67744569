/*
 * Checks how a list of operations is reordered and thinned out, with input and outcome both
 * written as text. ops turns the text into operations, the queue code works on them, and describe
 * turns the result back, so one string comparison covers kind, ports, value and order. Sorting is
 * a static call on a plain list, while dropping duplicates needs a queue filled through add.
 */
#include "OperationText.h"
#include "RoutingFixture.h"
#include "routing/OperationQueue.h"

#include <gtest/gtest.h>

namespace {

class OperationQueueTest : public RoutingFixture
{
protected:
    static std::string sorted(const std::string& operations)
    {
        OperationQueue::OperationList list = ops(operations);
        OperationQueue::sort(list);
        return describe(list);
    }
};

// The relation is no ordering, so these outcomes are the merge sort's own.
TEST_F(OperationQueueTest, DisconnectKindsComeFirstEachGroupInQueuedOrder)
{
    // In the row with two mutes, a disconnect and a connect, both halves are already in order, and
    // the merge takes from the second half while its head is less than the first's.
    // DisconnectAllSrc and then Connect are less than DestinationMute, so the mutes end up last
    // although they were queued first.
    const struct
    {
        const char* queued;
        const char* sorted;
    } cases[] = {
        {"", ""},
        {"Connect I1 O1", "Connect I1 O1"},
        {"DisconnectAllSrc O1; Connect I2 O1", "DisconnectAllSrc O1; Connect I2 O1"},
        {"Connect I1 O1; Disconnect I2 O2", "Disconnect I2 O2; Connect I1 O1"},
        {"DisconnectAllSrc O1; Connect I1 O1; DisconnectAllSrc O2; Connect I1 O2",
         "DisconnectAllSrc O1; DisconnectAllSrc O2; Connect I1 O1; Connect I1 O2"},
        {"DestinationMute O1 on; DestinationMute O2 on; DisconnectAllSrc O1; Connect I1 O1",
         "DisconnectAllSrc O1; Connect I1 O1; DestinationMute O1 on; DestinationMute O2 on"},
        // Two different kinds that are no disconnects: alone, they swap.
        {"DestinationMute O1 on; DestinationLock O1 on",
         "DestinationLock O1 on; DestinationMute O1 on"},
        {"SourceMute I1 on; SourceMute I2 on; DestinationMute O1 on; DestinationMute O2 on; "
         "DisconnectAllSrc O1; Connect I3 O1; DisconnectAllSrc O2; Connect I4 O2",
         "DisconnectAllSrc O1; DisconnectAllSrc O2; Connect I3 O1; Connect I4 O2; "
         "DestinationMute O1 on; DestinationMute O2 on; SourceMute I1 on; SourceMute I2 on"},
        {"Connect I1 O1; Connect I2 O2; Connect I3 O3; Connect I4 O4; Connect I5 O5; "
         "DisconnectAllDst I9; Connect I6 O6; Disconnect I7 O7; Connect I8 O8",
         "DisconnectAllDst I9; Disconnect I7 O7; Connect I1 O1; Connect I2 O2; Connect I3 O3; "
         "Connect I4 O4; Connect I5 O5; Connect I6 O6; Connect I8 O8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sorted(c.queued), c.sorted) << c.queued;
    }
}

TEST_F(OperationQueueTest, OnlyAdjacentDuplicatesAreDropped)
{
    OperationQueue queue;
    // The equal connects at the start and the equal "off" mutes are neighbours, so six operations
    // shrink to four. The last connect stays because its equal is no neighbour.
    for (const PhysicalCrosspointOperation& operation :
         ops("Connect I1 O1; Connect I1 O1; DestinationMute O1 on; DestinationMute O1 off; "
             "DestinationMute O1 off; Connect I1 O1")) {
        queue.add(operation);
    }

    queue.dropAdjacentDuplicates();

    EXPECT_EQ(describe(queue.getOperations()),
              "Connect I1 O1; DestinationMute O1 on; DestinationMute O1 off; Connect I1 O1");
}

}  // namespace
