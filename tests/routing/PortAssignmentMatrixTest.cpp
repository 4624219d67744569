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
        : o1_(PORT_OUTPUT, 1, 0),
          o2_(PORT_OUTPUT, 2, 0),
          i1_(PORT_INPUT, 1, 0),
          i2_(PORT_INPUT, 2, 0),
          matrix_(PORT_OUTPUT, 2)
    {
        matrix_.addPort(&o1_);
        matrix_.addPort(&o2_);
    }

    PhysicalPort o1_, o2_, i1_, i2_;
    PortAssignmentMatrix<PhysicalPort> matrix_;
};

TEST_F(PortAssignmentMatrixTest, KeepsItsDestinationsInInsertionOrder)
{
    EXPECT_FALSE(matrix_.addPort(&o1_));
    EXPECT_EQ(matrix_.getPortCount(), 2u);
    EXPECT_EQ(matrix_.getPortByIndex(0), &o1_);
    EXPECT_EQ(matrix_.getPortByIndex(1), &o2_);
    EXPECT_EQ(matrix_.getPortByIndex(2), nullptr);
    EXPECT_EQ(matrix_.getPortType(), PORT_OUTPUT);
}

TEST_F(PortAssignmentMatrixTest, ConnectsOnlyToItsOwnDestinationsAndEachSourceOnce)
{
    EXPECT_TRUE(matrix_.connectSourceToDestination(&i1_, &o1_));
    EXPECT_FALSE(matrix_.connectSourceToDestination(&i1_, &o1_));
    EXPECT_FALSE(matrix_.connectSourceToDestination(&i1_, &i2_));
    EXPECT_TRUE(matrix_.connectSourceToDestination(&i1_, &o2_));
    EXPECT_TRUE(matrix_.connectSourceToDestination(&i2_, &o1_));

    EXPECT_EQ(matrix_.getSourcesConnectedToPort(&o1_), (Ports{&i1_, &i2_}));
    EXPECT_EQ(matrix_.getNumberOfSourcesConnectedToPort(&o1_), 2u);
    EXPECT_EQ(matrix_.getSourcesConnectedToPort(&i2_), Ports());
    EXPECT_EQ(matrix_.getDestinationsConnectedToPort(&i1_), (Ports{&o1_, &o2_}));
    EXPECT_EQ(matrix_.getNumberOfSourcePresenceInConnections(&i1_), 2);
    EXPECT_EQ(matrix_.getNumberOfSourcePresenceInConnections(&o1_), 0);
    EXPECT_TRUE(matrix_.isSourceConnectedToPort(&i2_, &o1_));
    EXPECT_FALSE(matrix_.isSourceConnectedToPort(&i2_, &o2_));
    EXPECT_EQ(matrix_.getNumberOfConnections(), 3u);
}

TEST_F(PortAssignmentMatrixTest, DisconnectingUpdatesBothDirectionsAndTheCounts)
{
    matrix_.connectSourceToDestination(&i1_, &o1_);
    matrix_.connectSourceToDestination(&i1_, &o2_);

    EXPECT_TRUE(matrix_.disconnectSourceFromDestination(&i1_, &o1_));
    EXPECT_FALSE(matrix_.disconnectSourceFromDestination(&i1_, &o1_));
    EXPECT_FALSE(matrix_.disconnectSourceFromDestination(&i2_, &o2_));
    EXPECT_FALSE(matrix_.disconnectSourceFromDestination(&i1_, &i2_));

    EXPECT_EQ(matrix_.getSourcesConnectedToPort(&o1_), Ports());
    EXPECT_EQ(matrix_.getDestinationsConnectedToPort(&i1_), (Ports{&o2_}));
    EXPECT_EQ(matrix_.getNumberOfItem(&i1_), 1);
    EXPECT_EQ(matrix_.getNumberOfConnections(), 1u);

    // Connected again, the source lists its destinations in the new order.
    matrix_.disconnectSourceFromDestination(&i1_, &o2_);
    matrix_.connectSourceToDestination(&i1_, &o2_);
    matrix_.connectSourceToDestination(&i1_, &o1_);
    EXPECT_EQ(matrix_.getDestinationsConnectedToPort(&i1_), (Ports{&o2_, &o1_}));
}

TEST_F(PortAssignmentMatrixTest, RemovingADestinationReleasesItsSources)
{
    matrix_.connectSourceToDestination(&i1_, &o1_);
    matrix_.connectSourceToDestination(&i2_, &o1_);
    matrix_.connectSourceToDestination(&i1_, &o2_);

    EXPECT_FALSE(matrix_.removePortByIndex(2));
    EXPECT_TRUE(matrix_.removePortByIndex(0));

    EXPECT_EQ(matrix_.getPortCount(), 1u);
    EXPECT_EQ(matrix_.getPortByIndex(0), &o2_);
    EXPECT_EQ(matrix_.getNumberOfItem(&i1_), 1);
    EXPECT_EQ(matrix_.getNumberOfItem(&i2_), 0);
    // The removed destination is never handed out again.
    EXPECT_EQ(matrix_.getDestinationsConnectedToPort(&i1_), (Ports{&o2_}));
    EXPECT_EQ(matrix_.getDestinationsConnectedToPort(&i2_), Ports());
    EXPECT_FALSE(matrix_.removeTarget(&o1_));
}

TEST_F(PortAssignmentMatrixTest, FindsADestinationByItsExactIdentifier)
{
    EXPECT_EQ(matrix_.getPortByPortID("O2"), &o2_);
    EXPECT_EQ(matrix_.getPortByPortID("o2"), nullptr);
    EXPECT_EQ(matrix_.getPortByPortID("O"), nullptr);
    EXPECT_EQ(matrix_.getPortByPortID("O22"), nullptr);

    Ports walked;
    for (const auto& entry : matrix_) {
        walked.push_back(entry.first);
    }
    EXPECT_EQ(walked, (Ports{&o1_, &o2_}));
}

}  // namespace
