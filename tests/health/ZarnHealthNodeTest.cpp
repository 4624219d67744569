// /HEALTH's aggregation: which children and boards count, the lists per
// category in their order, the overall state, the two silent start ticks
// and lists that never end inside a name.
#include "health/ZarnHealthNode.h"

#include "FakeBoardSource.h"
#include "HealthNodeTree.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace {

// Starts with four healthy modules and no boards, so a list entry in a test comes from what that
// test changes. boards_ is declared first and destroyed last, which keeps the board source
// installed for as long as the node exists.
class ZarnHealthNodeTest : public ::testing::Test
{
protected:
    ZarnHealthNodeTest()
        : health_(std::make_shared<ZarnHealthNode>()),
          cecu_(*health_, "CECU"),
          hsmb_(*health_, "HSMB"),
          drawer1_(*health_, "POWERDRAWER1"),
          drawer2_(*health_, "POWERDRAWER2")
    {
        // Each module gets only the categories it has: CECU temperature alone, HSMB also voltage
        // and fans, the trays current and fans. The healthy word of PowerDrawerState is
        // Operational, where the other states use OK.
        cecu_.set("TemperatureState", "OK").set("OverallHealthState", "OK");
        hsmb_.set("TemperatureState", "OK").set("VoltageState", "OK").set("FanState", "OK");
        hsmb_.set("OverallHealthState", "OK");
        for (HealthChild* drawer : {&drawer1_, &drawer2_}) {
            drawer->set("TemperatureState", "OK").set("CurrentState", "OK");
            drawer->set("FanState", "OK").set("PowerDrawerState", "Operational");
            drawer->set("OverallHealthState", "OK");
        }
    }
    // Past the two silent start ticks.
    void settle()
    {
        health_->tick();
        health_->tick();
        health_->tick();
    }
    // A property that does not exist also gives an empty text, so comparing with an empty text
    // does not prove that the property is there.
    std::string value(const char* property) { return valueOf(*health_, property); }

    FakeBoardSource boards_;
    std::shared_ptr<ZarnHealthNode> health_;
    HealthChild cecu_;
    HealthChild hsmb_;
    HealthChild drawer1_;
    HealthChild drawer2_;
};

TEST_F(ZarnHealthNodeTest, ListsStayEmptyForTheFirstTwoTicks)
{
    // The error is in place before the first tick, so the empty lists show that the start ticks
    // hold it back. The overall state is empty too at that time, not OK.
    hsmb_.set("VoltageState", "Error").set("OverallHealthState", "Error");
    health_->tick();
    health_->tick();
    EXPECT_EQ(value("VoltageError"), "");
    EXPECT_EQ(value("OverallHealthState"), "");
    health_->tick();
    EXPECT_EQ(value("VoltageError"), "HSMB;");
    EXPECT_EQ(value("OverallHealthState"), "Error");
}

TEST_F(ZarnHealthNodeTest, WarningsListTheDevicesInTheirOrder)
{
    // Index 1 is IB2. Without this state its child would be skipped.
    boards_.states[1] = HealthBoardSource::kOperational;
    HealthChild ib2(*health_, "IB2");
    ib2.set("TemperatureState", "Warning").set("OverallHealthState", "Warning");
    // A state may be given as a word or as its number: 1 counts as Warning just like the text, and
    // 2 as Error.
    hsmb_.set("TemperatureState", "Warning").set("OverallHealthState", "1");
    drawer2_.set("TemperatureState", "1");
    settle();
    // IB2 was added to /HEALTH last but is listed first. The order comes from the node's own
    // sequence, boards before modules, and not from the order of the children. Each name ends with
    // a semicolon, the last one included.
    EXPECT_EQ(value("TemperatureWarning"), "IB2;HSMB;POWERDRAWER2;");
    EXPECT_EQ(value("TemperatureError"), "");
    EXPECT_EQ(value("OverallHealthState"), "Warning");
}

TEST_F(ZarnHealthNodeTest, EachCategoryReadsItsOwnStateProperty)
{
    hsmb_.set("FanState", "Error").set("VoltageState", "Warning");
    drawer1_.set("CurrentState", "2").set("FanState", "Warning");
    // The tray state has words of its own: Fail goes to the error list and No power to the warning
    // list.
    drawer2_.set("PowerDrawerState", "Fail");
    drawer1_.set("PowerDrawerState", "No power");
    cecu_.set("TemperatureState", "Error");
    settle();
    EXPECT_EQ(value("FanError"), "HSMB;");
    EXPECT_EQ(value("FanWarning"), "POWERDRAWER1;");
    EXPECT_EQ(value("VoltageWarning"), "HSMB;");
    EXPECT_EQ(value("CurrentError"), "POWERDRAWER1;");
    EXPECT_EQ(value("PsuError"), "POWERDRAWER2;");
    EXPECT_EQ(value("PsuWarning"), "POWERDRAWER1;");
    EXPECT_EQ(value("TemperatureError"), "CECU;");
    // The overall state comes from the children's own overall states.
    EXPECT_EQ(value("OverallHealthState"), "OK");
}

TEST_F(ZarnHealthNodeTest, OnlyInitialisingOrOperationalBoardsOnAWorkingLinkCount)
{
    // Four boards with the same errors differ only in their state. IB1 initialising and LS4
    // operational are listed; OB1 and LS1 are left out although their children report errors.
    const struct
    {
        unsigned int index;
        const char* name;
        int state;
    } slots[] = {{0, "IB1", HealthBoardSource::kInitializing},
                 {6, "OB1", 4 /* Connected */},
                 {12, "LS1", HealthBoardSource::kError},
                 {15, "LS4", HealthBoardSource::kOperational}};
    std::vector<std::unique_ptr<HealthChild>> mirrors;
    for (const auto& slot : slots) {
        boards_.states[slot.index] = slot.state;
        mirrors.push_back(std::make_unique<HealthChild>(*health_, slot.name));
        mirrors.back()->set("TemperatureState", "Error").set("VoltageState", "2");
        mirrors.back()->set("OverallHealthState", "Error");
    }
    settle();
    EXPECT_EQ(value("TemperatureError"), "IB1;LS4;");
    EXPECT_EQ(value("VoltageError"), "IB1;LS4;");
    EXPECT_EQ(value("OverallHealthState"), "Error");

    // Without the link no board counts, whatever its state says. The lists are built anew in each
    // tick, so the old names vanish after one, and the overall state falls back to the healthy
    // modules.
    boards_.communicationGood = false;
    health_->tick();
    EXPECT_EQ(value("TemperatureError"), "");
    EXPECT_EQ(value("OverallHealthState"), "OK");
}

TEST_F(ZarnHealthNodeTest, MissingChildrenPropertiesAndUnknownTextsAddNothing)
{
    boards_.states[2] = HealthBoardSource::kOperational;  // IB3 without a mirror
    // Four gaps at once: a board without a child, a child without the property, texts that are no
    // known state, and a module that is gone. Each is passed over, so the lists stay empty and the
    // overall state is OK, not an error.
    hsmb_.node->removeProperty(hsmb_.node->getPropertyPointer("VoltageState"));
    hsmb_.set("TemperatureState", "Hot").set("OverallHealthState", "");
    health_->removeChildNode("CECU");
    settle();
    EXPECT_EQ(value("TemperatureWarning"), "");
    EXPECT_EQ(value("TemperatureError"), "");
    EXPECT_EQ(value("VoltageError"), "");
    EXPECT_EQ(value("OverallHealthState"), "OK");
}

TEST_F(ZarnHealthNodeTest, AFullListEndsAfterItsLastWholeName)
{
    // 16 boards of 4 characters each would make 64; with the four modules
    // the list must stop at a whole name.
    std::vector<std::unique_ptr<HealthChild>> mirrors;
    for (unsigned int index = 0; index < HealthBoardSource::kBoardCount; ++index) {
        boards_.states[index] = HealthBoardSource::kOperational;
        // The name is taken from the node's own table, so the state at this index and the child
        // always belong to the same board.
        mirrors.push_back(std::make_unique<HealthChild>(*health_, ZarnHealthNode::ioBoards[index]));
        mirrors.back()->set("TemperatureState", "Warning");
    }
    cecu_.set("TemperatureState", "Warning");
    hsmb_.set("TemperatureState", "Warning");
    settle();
    const std::string list = value("TemperatureWarning");
    // The 16 names fill the 64 characters exactly. CECU and HSMB report warnings too but find no
    // room left and are dropped whole.
    EXPECT_EQ(list, "IB1;IB2;IB3;IB4;IB5;IB6;OB1;OB2;OB3;OB4;OB5;OB6;LS1;LS2;LS3;LS4;");
    EXPECT_LE(list.size(), ZarnHealthNode::kListLength);
    // Indexes 14 and 15 are LS3 and LS4. Taking them out frees 8 characters: CECU needs 5 and
    // brings the list to 61, and HSMB would make it 66.
    health_->removeChildNode("LS3");
    health_->removeChildNode("LS4");
    boards_.states[14] = boards_.states[15] = HealthBoardSource::kNoBoard;
    health_->tick();
    // 14 boards (56 characters) and CECU; HSMB would pass 64.
    EXPECT_EQ(value("TemperatureWarning"),
              "IB1;IB2;IB3;IB4;IB5;IB6;OB1;OB2;OB3;OB4;OB5;OB6;LS1;LS2;CECU;");
}

TEST_F(ZarnHealthNodeTest, TheThreadAggregatesUntilStopped)
{
    hsmb_.set("FanState", "Error");
    // No tick is called here; the passes come from the node's own thread. If it does not start,
    // the test ends at once instead of waiting for a list that cannot fill.
    ASSERT_EQ(health_->start(), 0);
    // The third pass comes two seconds after the start.
    EXPECT_TRUE(waitUntil([this] { return value("FanError") == "HSMB;"; }));
    EXPECT_EQ(health_->stop(), 0);
}

}  // namespace
