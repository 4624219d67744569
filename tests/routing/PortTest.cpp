#include "RoutingFixture.h"
#include "routing/LogicalPort.h"
#include "routing/PhysicalPort.h"
#include "routing/PortStatus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using PortTest = RoutingFixture;

TEST_F(PortTest, IdentifierNameAndPhyIOFollowTypeAndNumber)
{
    const struct
    {
        PortType type;
        uint16_t number;
        const char* id;
        const char* name;
        uint16_t phyIo;
    } cases[] = {
        {PORT_OUTPUT, 1, "O1", "Output 1", 1},
        {PORT_OUTPUT, 12, "O12", "Output 12", 12},
        {PORT_INPUT, 1, "I1", "Input 1", 0x0801},
        {PORT_INPUT, 24, "I24", "Input 24", 0x0818},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const PhysicalPort alone(c.type, c.number, 0);
        const PhysicalPort* owned = video()->getPhysicalPort(c.type, c.number, 0);
        for (const PhysicalPort* p : {&alone, owned}) {
            EXPECT_STREQ(p->getPortId(), c.id);
            EXPECT_STREQ(p->getName(), c.name);
            EXPECT_EQ(p->toPhyIOPort(), c.phyIo);
            EXPECT_EQ(p->getMainPort(), c.number);
            EXPECT_EQ(p->getPortType(), c.type);
            EXPECT_EQ(p->getSubPort(), 0);
        }
    }
    EXPECT_EQ(PhysicalPort(PORT_INPUT, 3, 2).toPhyIOPort(), 0x2803);
    EXPECT_EQ(PhysicalPort::toPhyIO(PORT_OUTPUT, 2049, 0), 1);
}

TEST_F(PortTest, AFreshPortHasBitmapZeroAndNoFlag)
{
    const PhysicalPort p(PORT_INPUT, 5, 0);
    EXPECT_STREQ(p.getBitmap(), "0");
    for (Role role : {ROLE_DESTINATION, ROLE_SOURCE}) {
        EXPECT_FALSE(p.isMuted(role));
        EXPECT_FALSE(p.isLocked(role));
    }
    EXPECT_EQ(p.getLayer(), nullptr);
    EXPECT_TRUE(p.getAssignedLogicalPorts().empty());
}

TEST_F(PortTest, TheBitmapTakesAtMostOneCharacter)
{
    PhysicalPort p(PORT_OUTPUT, 1, 0);
    const struct
    {
        const char* set;
        const char* kept;
    } cases[] = {{"ab", "0"}, {"x", "x"}, {"", ""}, {"12", ""}, {nullptr, ""}, {"7", "7"}};
    for (const auto& c : cases) {
        p.setBitmap(c.set);
        EXPECT_STREQ(p.getBitmap(), c.kept) << (c.set != nullptr ? c.set : "null");
    }
}

TEST_F(PortTest, ANameIsCutAtThirtyOneCharacters)
{
    PhysicalPort p(PORT_OUTPUT, 1, 0);
    const std::string forty(40, 'n');

    p.setName(forty.c_str());
    EXPECT_EQ(std::string(p.getName()), forty.substr(0, 31));
    p.setName("Stage left");
    EXPECT_STREQ(p.getName(), "Stage left");
    p.setName(nullptr);
    EXPECT_STREQ(p.getName(), "");
}

TEST_F(PortTest, EachRoleHasItsOwnFlagsAndAnyOtherRoleReadsTheDestination)
{
    PhysicalPort p(PORT_INPUT, 1, 0);
    const Role other = static_cast<Role>(2);

    p.setMuted(true, ROLE_SOURCE);
    EXPECT_TRUE(p.isMuted(ROLE_SOURCE));
    EXPECT_FALSE(p.isMuted(ROLE_DESTINATION));
    EXPECT_FALSE(p.isMuted(other));

    p.setLocked(true, other);
    EXPECT_TRUE(p.isLocked(ROLE_DESTINATION));
    EXPECT_FALSE(p.isLocked(ROLE_SOURCE));
}

TEST_F(PortTest, PortsAreEqualByNumberSubPortAndType)
{
    EXPECT_TRUE(PhysicalPort(PORT_INPUT, 3, 0) == PhysicalPort(PORT_INPUT, 3, 0));
    EXPECT_TRUE(PhysicalPort(PORT_INPUT, 3, 0) != PhysicalPort(PORT_OUTPUT, 3, 0));
    EXPECT_TRUE(PhysicalPort(PORT_INPUT, 3, 0) != PhysicalPort(PORT_INPUT, 3, 1));
    EXPECT_TRUE(PhysicalPort(PORT_INPUT, 3, 0) != PhysicalPort(PORT_INPUT, 4, 0));
}

TEST_F(PortTest, ALogicalPortIsAssignedOnceAndLeavesWhenItGoes)
{
    PhysicalPort physical(PORT_INPUT, 1, 0);
    LogicalPort* first = new LogicalPort(PORT_INPUT, 1, nullptr);
    LogicalPort second(PORT_INPUT, 2, nullptr);
    EXPECT_STREQ(first->getPortId(), "I1");
    EXPECT_EQ(first->getRepresentedPhysicalPort(), nullptr);

    first->setRepresentedPhysicalPort(&physical);
    EXPECT_TRUE(physical.addLogicalPort(first));
    EXPECT_FALSE(physical.addLogicalPort(first));
    EXPECT_TRUE(physical.addLogicalPort(&second));
    EXPECT_EQ(physical.getAssignedLogicalPorts(), (std::vector<LogicalPort*>{first, &second}));

    delete first;
    EXPECT_EQ(physical.getAssignedLogicalPorts(), (std::vector<LogicalPort*>{&second}));
    EXPECT_TRUE(physical.removeLogicalPort(&second));
    EXPECT_FALSE(physical.removeLogicalPort(&second));
}

TEST(PortStatus, ShowsTheBoardWordUnlessTheBoardCannotMeasureSignal)
{
    const struct
    {
        uint16_t word;
        bool crosspointSignal;
        uint16_t shown;
        bool capable;
    } cases[] = {
        {0xFFFF, false, 0xFFFF, true},  {0xFFFF, true, 0xFFFF, true},
        {0x0000, false, 0x0000, false}, {0x0000, true, 0x000C, false},
        {0x0004, false, 0x0004, true},  {0x0008, true, 0x0008, true},
        {0x0010, true, 0x001C, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        PortStatus status;
        status.setPortStatusIOCard(c.word);
        status.setPortStatusXP(c.crosspointSignal);
        EXPECT_EQ(status.getAggregatedPortStatus(), c.shown);
        EXPECT_EQ(status.capableToMeasureSignalPresent(), c.capable);
    }
    const PortStatus fresh;
    EXPECT_EQ(fresh.getPortGuiStatus(), 0u);
    EXPECT_EQ(fresh.getPortStatusIOCard(), 0xFFFF);
    EXPECT_FALSE(fresh.getPortStatusXP());
    EXPECT_TRUE(fresh.capableToMeasureProperty(0x8000));
}

}  // namespace
