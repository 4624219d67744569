#include "routing/PhysicalPort.h"
#include "routing/PortAssignmentMatrix.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Ports = std::vector<PhysicalPort*>;

class PortAssignmentMatrixTest : public ::testing::Test
{
protected:
    PortAssignmentMatrixTest()
        : o1(PORT_OUTPUT, 1, 0),
          o2(PORT_OUTPUT, 2, 0),
          i1(PORT_INPUT, 1, 0),
          i2(PORT_INPUT, 2, 0),
          matrix(PORT_OUTPUT, 2)
    {
        matrix.addPort(&o1);
        matrix.addPort(&o2);
    }

    PhysicalPort o1, o2, i1, i2;
    PortAssignmentMatrix<PhysicalPort> matrix;
};

TEST_F(PortAssignmentMatrixTest, KeepsItsDestinationsInInsertionOrder)
{
    EXPECT_FALSE(matrix.addPort(&o1));
    EXPECT_EQ(matrix.getPortCount(), 2u);
    EXPECT_EQ(matrix.getPortByIndex(0), &o1);
    EXPECT_EQ(matrix.getPortByIndex(1), &o2);
    EXPECT_EQ(matrix.getPortByIndex(2), nullptr);
    EXPECT_EQ(matrix.getPortType(), PORT_OUTPUT);
}

TEST_F(PortAssignmentMatrixTest, ConnectsOnlyToItsOwnDestinationsAndEachSourceOnce)
{
    EXPECT_TRUE(matrix.connectSourceToDestination(&i1, &o1));
    EXPECT_FALSE(matrix.connectSourceToDestination(&i1, &o1));
    EXPECT_FALSE(matrix.connectSourceToDestination(&i1, &i2));
    EXPECT_TRUE(matrix.connectSourceToDestination(&i1, &o2));
    EXPECT_TRUE(matrix.connectSourceToDestination(&i2, &o1));

    EXPECT_EQ(matrix.getSourcesConnectedToPort(&o1), (Ports{&i1, &i2}));
    EXPECT_EQ(matrix.getNumberOfSourcesConnectedToPort(&o1), 2u);
    EXPECT_EQ(matrix.getSourcesConnectedToPort(&i2), Ports());
    EXPECT_EQ(matrix.getDestinationsConnectedToPort(&i1), (Ports{&o1, &o2}));
    EXPECT_EQ(matrix.getNumberOfSourcePresenceInConnections(&i1), 2);
    EXPECT_EQ(matrix.getNumberOfSourcePresenceInConnections(&o1), 0);
    EXPECT_TRUE(matrix.isSourceConnectedToPort(&i2, &o1));
    EXPECT_FALSE(matrix.isSourceConnectedToPort(&i2, &o2));
    EXPECT_EQ(matrix.getNumberOfConnections(), 3u);
}

TEST_F(PortAssignmentMatrixTest, DisconnectingUpdatesBothDirectionsAndTheCounts)
{
    matrix.connectSourceToDestination(&i1, &o1);
    matrix.connectSourceToDestination(&i1, &o2);

    EXPECT_TRUE(matrix.disconnectSourceFromDestination(&i1, &o1));
    EXPECT_FALSE(matrix.disconnectSourceFromDestination(&i1, &o1));
    EXPECT_FALSE(matrix.disconnectSourceFromDestination(&i2, &o2));
    EXPECT_FALSE(matrix.disconnectSourceFromDestination(&i1, &i2));

    EXPECT_EQ(matrix.getSourcesConnectedToPort(&o1), Ports());
    EXPECT_EQ(matrix.getDestinationsConnectedToPort(&i1), (Ports{&o2}));
    EXPECT_EQ(matrix.getNumberOfItem(&i1), 1);
    EXPECT_EQ(matrix.getNumberOfConnections(), 1u);

    // Connected again, the source lists its destinations in the new order.
    matrix.disconnectSourceFromDestination(&i1, &o2);
    matrix.connectSourceToDestination(&i1, &o2);
    matrix.connectSourceToDestination(&i1, &o1);
    EXPECT_EQ(matrix.getDestinationsConnectedToPort(&i1), (Ports{&o2, &o1}));
}

TEST_F(PortAssignmentMatrixTest, RemovingADestinationReleasesItsSources)
{
    matrix.connectSourceToDestination(&i1, &o1);
    matrix.connectSourceToDestination(&i2, &o1);
    matrix.connectSourceToDestination(&i1, &o2);

    EXPECT_FALSE(matrix.removePortByIndex(2));
    EXPECT_TRUE(matrix.removePortByIndex(0));

    EXPECT_EQ(matrix.getPortCount(), 1u);
    EXPECT_EQ(matrix.getPortByIndex(0), &o2);
    EXPECT_EQ(matrix.getNumberOfItem(&i1), 1);
    EXPECT_EQ(matrix.getNumberOfItem(&i2), 0);
    // The removed destination is never handed out again.
    EXPECT_EQ(matrix.getDestinationsConnectedToPort(&i1), (Ports{&o2}));
    EXPECT_EQ(matrix.getDestinationsConnectedToPort(&i2), Ports());
    EXPECT_FALSE(matrix.removeTarget(&o1));
}

TEST_F(PortAssignmentMatrixTest, FindsADestinationByItsExactIdentifier)
{
    EXPECT_EQ(matrix.getPortByPortID("O2"), &o2);
    EXPECT_EQ(matrix.getPortByPortID("o2"), nullptr);
    EXPECT_EQ(matrix.getPortByPortID("O"), nullptr);
    EXPECT_EQ(matrix.getPortByPortID("O22"), nullptr);

    Ports walked;
    for (const auto& entry : matrix) {
        walked.push_back(entry.first);
    }
    EXPECT_EQ(walked, (Ports{&o1, &o2}));
}

}  // namespace
