// /MANAGEMENT/ETHERNET over the standard chassis's switch fabric: the port
// table, the two kinds of port node and their counters and link texts as
// the switch models hold them.
#include "network/EthernetNode.h"

#include "ChassisFixture.h"
#include "app/SettingsDatabase.h"
#include "network/EthernetLinkHandlerThread.h"
#include "network/EthernetNetwork.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/Method.h"
#include "objecttree/Property.h"
#include "objecttree/PropertyDescriptorList.h"
#include "runtime/hw/Platform.h"
#include "sim/SimPlatform.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// SetUp builds the platform, the settings database and the network before the node, because the
// node is handed a plain pointer to the network. The tests then reach every port by its table name
// through get(), call() and the change helpers.
class EthernetNodeTest : public ChassisFixture
{
protected:
    void SetUp() override
    {
        ChassisFixture::SetUp();
        platform_ = std::make_unique<sim::SimPlatform>(*chassis_);
        bxr::Platform::select(platform_.get());
        database_ = std::make_unique<SettingsDatabase>();
        network_ = std::make_unique<EthernetNetwork>(true);
        node_ = std::make_shared<EthernetNode>(nullptr, network_.get());
    }
    void TearDown() override
    {
        // Teardown runs against the order of construction: the node goes before the network it was
        // given, and the platform is deselected before it is destroyed, so the global selection
        // does not point at a dead object.
        node_.reset();
        network_.reset();
        database_.reset();
        bxr::Platform::select(nullptr);
        platform_.reset();
        ChassisFixture::TearDown();
    }

    // A failed read comes back as "E" followed by the error code, so one string comparison covers
    // both outcomes; an InBad that cannot be read gives "E10".
    std::string get(const char* port, const char* name)
    {
        std::string value;
        const Bx3ErrorCodes_t result =
            node_->getChildNode(port)->getPropertyPointer(name)->getValueText(value);
        return result == BX3_OK ? value : "E" + std::to_string(result);
    }
    Strings propertyNames(const char* port)
    {
        PropertyDescriptorList list;
        EXPECT_EQ(node_->getChildNode(port)->getPropertyList(&list), BX3_OK);
        Strings names;
        for (unsigned int i = 0; i < list.getPropertyCount(); ++i) {
            names.push_back(list.getPropertyDescriptorByIndex(i)->name);
        }
        return names;
    }
    Bx3ErrorCodes_t call(const char* port, const char* method)
    {
        // The buffer starts as "x" to tell two outcomes apart: a method that succeeds has to put
        // an empty text there, and one that fails has to leave it alone.
        char result[16] = "x";
        const Bx3ErrorCodes_t answer =
            node_->getChildNode(port)->callMethod(method, "", result, sizeof(result));
        EXPECT_STREQ(result, answer == BX3_OK ? "" : "x");
        return answer;
    }
    void setCounter(uint8_t address, uint8_t port, uint8_t counter, uint32_t value)
    {
        ASSERT_TRUE(chassis_->findSwitch(address)->pokeCounter(port, counter, value));
    }
    void clearChanges(const char* port)
    {
        for (const std::string& name : propertyNames(port)) {
            // Called for its side effect: asking hasChanged() also resets the mark, so after this
            // loop only later changes are reported.
            node_->getChildNode(port)->getPropertyPointer(name.c_str())->hasChanged();
        }
    }
    // Collecting the names uses up the marks as well, which lets a test refresh again and see only
    // what the second refresh changed.
    Strings changedProperties(const char* port)
    {
        Strings changed;
        for (const std::string& name : propertyNames(port)) {
            if (node_->getChildNode(port)->getPropertyPointer(name.c_str())->hasChanged()) {
                changed.push_back(name);
            }
        }
        return changed;
    }

    std::unique_ptr<sim::SimPlatform> platform_;
    std::unique_ptr<SettingsDatabase> database_;
    std::unique_ptr<EthernetNetwork> network_;
    std::shared_ptr<EthernetNode> node_;
};

// UP1 stands for the 88E6176 ports, with 18 properties and a factoryDefaults method, and IB1 for
// the 6193X ports, with 13 properties and no such method. The lists are compared in order, so
// moving a property fails the test just as removing one does.
TEST_F(EthernetNodeTest, ListsTheTablesPortsInOrderWithTheirKindsProperties)
{
    ChildNodeNameList children;
    ASSERT_EQ(node_->getChildNodeList(&children, true), BX3_OK);
    ASSERT_EQ(children.getElementCount(), EthernetNode::kPortCount);
    for (unsigned int i = 0; i < EthernetNode::kPortCount; ++i) {
        EXPECT_STREQ(children.getElement(i), EthernetNode::kPorts[i].name) << i;
    }
    EXPECT_EQ(propertyNames("UP1"),
              (Strings{"Link", "Speed", "Duplexity", "Text", "RxCounter", "TxCounter",
                       "RxDropCounter", "RxCrcCounter", "RxFragmentCounter", "InGoodOctets",
                       "InBadOctets", "InUnicast", "InBroadcast", "InMulticast", "OutOctets",
                       "OutUnicast", "OutBroadcast", "OutMulticast"}));
    EXPECT_NE(node_->getChildNode("UP1")->getMethodPointer("factoryDefaults"), nullptr);
    EXPECT_EQ(propertyNames("IB1"),
              (Strings{"Link", "Speed", "Duplexity", "InUnicast", "InBroadcast", "InMulticast",
                       "InBad", "InGoodOctets", "InBadOctets", "OutUnicast", "OutBroadcast",
                       "OutMulticast", "OutOctets"}));
    EXPECT_EQ(node_->getChildNode("IB1")->getMethodPointer("factoryDefaults"), nullptr);
    EXPECT_NE(node_->getChildNode("IB1")->getMethodPointer("refreshAll"), nullptr);
    EXPECT_STREQ(node_->getChildNode("IB1")->getPropertyPointer("InBad")->getManual(),
                 "Number of all bad frames");
    EXPECT_STREQ(node_->getChildNode("UP1")->getPropertyPointer("RxCounter")->getManual(),
                 "[<number_of_packets_received>] Number of packets received");
}

// A port's text starts as its own name and is already stored once the node is built. SetUp passes
// no link thread, so a PHY's link stays at its initial false and 0 whatever the chassis holds.
TEST_F(EthernetNodeTest, PortTextsAreKeyedByTheEthernetPathAndNoLinkWithoutPolling)
{
    EXPECT_EQ(get("UP1", "Text"), "UP1");
    EXPECT_EQ(database_->stored("ETHERNET/UP1", "Text"), "UP1");
    EXPECT_EQ(database_->stored("ETHERNET/TRUNK1", "Text"), "TRUNK1");
    // CECU's PHY is up on the chassis, but nobody polls it.
    EXPECT_EQ(get("CECU", "Link"), "false");
    EXPECT_EQ(get("CECU", "Speed"), "0");
}

TEST_F(EthernetNodeTest, The6193XLinkTextsFollowThePortStatus)
{
    EXPECT_EQ(get("TRUNK2", "Link"), "Up");
    EXPECT_EQ(get("TRUNK2", "Speed"), "10Gbps");
    EXPECT_EQ(get("TRUNK2", "Duplexity"), "Full-duplex");
    EXPECT_EQ(get("IB1", "Link"), "Down");
    EXPECT_EQ(get("IB1", "Speed"), "");
    EXPECT_EQ(get("IB1", "Duplexity"), "");
    // This sets register 0 of port 1, which is IB1. 0x0900 has bit 8 set and bit 10 clear, which
    // must read as 100 Mbps and half duplex.
    ASSERT_TRUE(chassis_->findSwitch(0x04)->pokeInternal(1, 0, 0x0900));
    EXPECT_EQ(get("IB1", "Speed"), "100Mbps");
    EXPECT_EQ(get("IB1", "Duplexity"), "Half-duplex");

    // A status that cannot be read shows no link, not what the read left.
    chassis_->faults().set("smi:04", sim::FaultKind::error);
    EXPECT_EQ(get("TRUNK2", "Link"), "Down");
    EXPECT_EQ(get("TRUNK2", "Speed"), "");
    EXPECT_EQ(get("TRUNK2", "Duplexity"), "");
    // The fault covers the whole switch at address 4, so IB1 fails along with TRUNK2. Unlike the
    // link texts, a counter reports the error itself instead of falling back to a neutral value.
    EXPECT_EQ(get("IB1", "InBad"), "E10");
}

TEST_F(EthernetNodeTest, CountersAreSummedAnewAtEveryRead)
{
    // Counters 24 to 29 receive 1 to 6, whose sum is 21. Raising the last from 6 to 7 then has to
    // give 22; a total that kept adding to its previous value would give 43.
    for (uint8_t counter = 24; counter <= 29; ++counter) {
        setCounter(0x04, 1, counter, counter - 23u);
    }
    EXPECT_EQ(get("IB1", "InBad"), "21");
    setCounter(0x04, 1, 29, 7);
    EXPECT_EQ(get("IB1", "InBad"), "22");
    // Above 2^31 - 1 the signed text of the integer.
    setCounter(0x02, 0, 4, 0x80000000u);
    // RxCounter adds both counters: 0x80000000 + 1 is 0x80000001, or -2147483647 as a signed
    // 32-bit number. InUnicast shows counter 4 alone, hence -2147483648.
    setCounter(0x02, 0, 6, 1);
    EXPECT_EQ(get("UP1", "RxCounter"), "-2147483647");
    EXPECT_EQ(get("UP1", "InUnicast"), "-2147483648");
}

TEST_F(EthernetNodeTest, RefreshAllAnnouncesEveryPropertyOfA6193XPort)
{
    clearChanges("IB1");
    EXPECT_EQ(call("IB1", "refreshAll"), BX3_OK);
    // 13 is the full property list of IB1. Nothing on the switch was altered after the marks were
    // cleared, so this kind of port announces its properties without comparing values.
    EXPECT_EQ(changedProperties("IB1").size(), 13u);
}

TEST_F(EthernetNodeTest, RefreshAllOfA6176PortStoresChangedCountersAndKeepsUnreadOnes)
{
    // Poked before the marks are cleared and still announced afterwards, because it is refreshAll
    // that carries the 5 from the switch into the stored counters. Two properties change since
    // both include counter 4.
    setCounter(0x02, 0, 4, 5);
    clearChanges("UP1");
    EXPECT_EQ(call("UP1", "refreshAll"), BX3_OK);
    EXPECT_EQ(changedProperties("UP1"), (Strings{"RxCounter", "InUnicast"}));
    EXPECT_EQ(call("UP1", "refreshAll"), BX3_OK);
    EXPECT_TRUE(changedProperties("UP1").empty());

    // Reads that fail leave every counter as stored: no change to announce.
    chassis_->faults().set("smi:02", sim::FaultKind::error);
    EXPECT_EQ(call("UP1", "refreshAll"), BX3_OK);
    EXPECT_TRUE(changedProperties("UP1").empty());
    chassis_->faults().set("smi:02", sim::FaultKind::none);
    // The switch answers again and still holds 5. Had the failed reads replaced the stored value,
    // this refresh would bring the 5 back and announce it.
    EXPECT_EQ(call("UP1", "refreshAll"), BX3_OK);
    EXPECT_TRUE(changedProperties("UP1").empty());
}

TEST_F(EthernetNodeTest, ThePhyNodesAreRegisteredWithTheLinkPolling)
{
    EthernetLinkHandlerThread thread;
    // The node from SetUp has no thread, so it is replaced by one that registers its PHYs while it
    // is being built.
    node_.reset();
    node_ = std::make_shared<EthernetNode>(&thread, network_.get());
    // Ports 0 to 5 of the 88E6176.
    EXPECT_EQ(thread.getPhyCount(), 6u);
    thread.pollAll();
    // Without polling the same CECU node read false and 0. UP1 staying false shows that a poll
    // takes over each PHY's own state and does not just mark them all as up.
    EXPECT_EQ(get("CECU", "Link"), "true");
    EXPECT_EQ(get("CECU", "Speed"), "3");
    EXPECT_EQ(get("TRUNK1", "Link"), "true");
    EXPECT_EQ(get("UP1", "Link"), "false");
}

}  // namespace
