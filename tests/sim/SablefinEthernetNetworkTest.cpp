// The four-slot frame's switch network and its ETHERNET node on the
// four-slot chassis's "/dev/smi": the real drivers on two simulated 88E6176.
#include "network/SablefinEthernetNetwork.h"

#include "ChassisFixture.h"
#include "FrameDevicesFixture.h"
#include "app/SettingsDatabase.h"
#include "network/EthernetLinkHandlerThread.h"
#include "network/SablefinEthernetNode.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/Property.h"
#include "objecttree/RecordingLog.h"
#include "runtime/hw/Platform.h"
#include "sim/MarvellSwitchChip.h"
#include "sim/SimPlatform.h"
#include "support/FourSlotSwitchSetUp.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds the network on a simulated four-slot chassis with the simulated platform selected. The
// frame is chosen in the constructor because the base SetUp, which runs later, has to find it set.
class SablefinEthernetNetworkTest : public ChassisFixture
{
protected:
    SablefinEthernetNetworkTest() { chassisFrame_ = sim::SimChassis::Frame::fourSlot; }

    void SetUp() override
    {
        ChassisFixture::SetUp();
        platform_ = std::make_unique<sim::SimPlatform>(*chassis_);
        // Has to come before the network is built, so that the drivers find the simulated platform
        // from the start.
        bxr::Platform::select(platform_.get());
        // The order fixes the indexes the tests use: switches_[0] is the switch at 0x02,
        // switches_[1] the one at 0x04.
        for (uint8_t address : {uint8_t{0x02}, uint8_t{0x04}}) {
            switches_.push_back(chassis_->findSwitch(address));
            ASSERT_NE(switches_.back(), nullptr);
        }
        // Marked before the network is constructed, so that a bus access made by its constructor
        // would show up in the tests.
        markLog();
        network_ = std::make_unique<SablefinEthernetNetwork>();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the network goes while its platform is still selected, and the
        // platform is deselected before it is destroyed, so that no pointer to a dead object stays
        // behind.
        network_.reset();
        bxr::Platform::select(nullptr);
        platform_.reset();
        ChassisFixture::TearDown();
    }

    // The bus accesses since the mark; the platform's open of a device
    // node is no access.
    Lines accesses()
    {
        Lines lines;
        for (const std::string& line : newLines()) {
            // compare gives 0 for a match, so this keeps the lines that do not begin with the five
            // characters of "open ".
            if (line.compare(0, 5, "open ") != 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The writes of the switches' own register accesses since the mark.
    Lines switchWrites()
    {
        Lines writes;
        for (const std::string& line : newLines()) {
            // Both conditions are needed: the prefix picks the switches' own accesses out of the
            // other log lines, and " W " drops the reads among them.
            if (line.compare(0, 7, "switch ") == 0 && line.find(" W ") != std::string::npos) {
                writes.push_back(line);
            }
        }
        return writes;
    }

    std::unique_ptr<sim::SimPlatform> platform_;
    std::vector<std::shared_ptr<sim::MarvellSwitchChip>> switches_;
    std::unique_ptr<SablefinEthernetNetwork> network_;
};

TEST_F(SablefinEthernetNetworkTest, BuildingTouchesNoSwitchAndSwitchingProgramsNothing)
{
    EXPECT_TRUE(accesses().empty());
    EXPECT_EQ(network_->getInputPortCount(), 36u);
    EXPECT_EQ(network_->getOutputPortCount(), 36u);
    // A connect, a disconnect and the commit that would apply them: the checks after it show that
    // the three calls leave no trace on the bus.
    network_->connect(5, 1);
    network_->disconnect(0, 2);
    network_->commit();
    EXPECT_TRUE(accesses().empty());
    const unsigned char* signals = network_->getInputSignalStatus();
    EXPECT_TRUE(std::all_of(signals, signals + 36, [](unsigned char s) { return s == 0; }));
    EXPECT_NE(network_->getSwitch(1), nullptr);
    // The switches are numbered 0 and 1, so 2 is the first index out of range and gives null.
    EXPECT_EQ(network_->getSwitch(2), nullptr);
}

TEST_F(SablefinEthernetNetworkTest, SetUpProgramsBothSwitchesInOrder)
{
    network_->setup();
    // The VLAN's content is checked on the tables.
    EXPECT_EQ(fourslot::setUpWrites(newLines()), fourslot::expectedSetUpWrites());

    // VLAN 100 on switch 0 only, without UP2 (port 2).
    const auto vlans = switches_[0]->vtu();
    // Asserted and not merely expected, since at(100) below would throw if the entry were absent.
    ASSERT_EQ(vlans.count(100), 1u);
    // The list is indexed by port, 0 to 6. The 3 at index 2 marks port 2 as no member, while the
    // six zeros are the ports that belong to the VLAN.
    EXPECT_EQ(vlans.at(100).memberTags, (std::vector<uint8_t>{0, 0, 3, 0, 0, 0, 0}));
    EXPECT_TRUE(switches_[1]->vtu().empty());
    // No address entries: audio is not carried in the tables here.
    EXPECT_TRUE(switches_[0]->atu().empty());
    EXPECT_TRUE(switches_[1]->atu().empty());
}

// Each switch's refusals are one line.
TEST_F(SablefinEthernetNetworkTest, WithoutTheSmiDeviceTheSetUpGoesThroughAndWritesNothing)
{
    // The network already exists here, so it is setup() that meets the missing device.
    chassis_->faults().set("/dev/smi", sim::FaultKind::missing);
    RecordingLog log;
    network_->setLog(&log);
    network_->setup();
    EXPECT_EQ(switchWrites(), Lines{});
    EXPECT_TRUE(switches_[0]->vtu().empty());
    Lines told;
    for (const RecordingLog::Entry& entry : log.entries()) {
        told.push_back(std::to_string(entry.level) + " " + entry.tag + " " + entry.text);
    }
    const std::string error = std::to_string(Log::Error) + " EthernetNetwork ";
    // All 33 refused steps, 18 and 15, end up in two lines. Each gives the count and only the
    // first step that failed, so a change to the number or order of the set-up steps has to be
    // followed here.
    EXPECT_EQ(told, (Lines{error + "Switch 0x02: 18 of 18 set-up steps refused, the first: "
                                   "CECU PHY MDI-X",
                           error + "Switch 0x04: 15 of 15 set-up steps refused, the first: "
                                   "PHY power-up"}));
}

// /MANAGEMENT/ETHERNET of the four-slot frame.
class SablefinEthernetNodeTest : public SablefinEthernetNetworkTest
{
protected:
    void SetUp() override
    {
        SablefinEthernetNetworkTest::SetUp();
        database_ = std::make_unique<SettingsDatabase>();
    }
    void TearDown() override
    {
        // The node was given a plain pointer to network_, so it has to go before the base class
        // destroys the network.
        node_.reset();
        database_.reset();
        SablefinEthernetNetworkTest::TearDown();
    }
    Lines children()
    {
        ChildNodeNameList list;
        // An EXPECT, because the ASSERT macros return without a value and so cannot stand in a
        // function that returns one.
        EXPECT_EQ(node_->getChildNodeList(&list, true), BX3_OK);
        Lines names;
        for (unsigned int i = 0; i < list.getElementCount(); ++i) {
            names.push_back(list.getElement(i));
        }
        return names;
    }
    // Reads one property of a port as text. "none" means that the port has no such property and
    // "error" that its value could not be read, so a test can tell both from a real value. The
    // port has to exist, as the child is used at once.
    std::string get(const char* port, const char* property)
    {
        std::string value;
        const std::shared_ptr<Property> found =
            node_->getChildNode(port)->getPropertyPointer(property);
        if (found == nullptr) {
            return "none";
        }
        return found->getValueText(value) == BX3_OK ? value : "error";
    }

    std::unique_ptr<SettingsDatabase> database_;
    std::shared_ptr<SablefinEthernetNode> node_;
};

TEST_F(SablefinEthernetNodeTest, HasTheNinePortsInTableOrderPolledAndNotChangeable)
{
    EthernetLinkHandlerThread links;
    node_ = std::make_shared<SablefinEthernetNode>(&links, network_.get());
    EXPECT_EQ(node_->getName(), std::string("ETHERNET"));
    const Lines ports = {"CECU", "UP1", "UP2", "TRUNK1", "OB1", "IB1", "OB2", "IB2", "TRUNK2"};
    EXPECT_EQ(children(), ports);
    // One link registered for each of the nine ports. The handler is never started as a thread
    // here; the test polls it by hand.
    EXPECT_EQ(links.getPhyCount(), 9u);
    for (const std::string& port : ports) {
        SCOPED_TRACE(port);
        EXPECT_EQ(get(port.c_str(), "Enabled"), "none");
        EXPECT_EQ(get(port.c_str(), "Mode"), "none");
        EXPECT_EQ(get(port.c_str(), "Text"), port);
    }
    // The chassis's links: the controller module at 100 Mbit/s, the trunks
    // at 1000 Mbit/s; the rest down.
    links.pollAll();
    // Speed comes as the text of a code and not as a rate: "2" for the controller module's 100
    // Mbit/s and "3" for the trunks' 1000.
    EXPECT_EQ(get("CECU", "Link"), "true");
    EXPECT_EQ(get("CECU", "Speed"), "2");
    EXPECT_EQ(get("TRUNK1", "Link"), "true");
    EXPECT_EQ(get("TRUNK2", "Speed"), "3");
    EXPECT_EQ(get("UP1", "Link"), "false");
    // Without a thread nothing is registered, the ports are the same.
    node_ = std::make_shared<SablefinEthernetNode>(nullptr, network_.get());
    // The new node was built before the assignment let go of the first one, so the network has to
    // bear two nodes for a moment.
    EXPECT_EQ(children(), ports);
}

TEST_F(SablefinEthernetNodeTest, WithoutTheSmiDeviceEveryPortIsThereWithItsLinkDown)
{
    chassis_->faults().set("/dev/smi", sim::FaultKind::missing);
    EthernetLinkHandlerThread links;
    node_ = std::make_shared<SablefinEthernetNode>(&links, network_.get());
    // Asserted first, since with an empty list the loop below would pass without checking a single
    // port.
    ASSERT_EQ(children().size(), 9u);
    links.pollAll();
    for (const std::string& port : children()) {
        EXPECT_EQ(get(port.c_str(), "Link"), "false") << port;
        EXPECT_EQ(get(port.c_str(), "Speed"), "0") << port;
    }
}

}  // namespace
