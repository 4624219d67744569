/*
 * Tests the port node that stands between the object tree and an Ethernet PHY, using a fake PHY
 * that records its calls. Link reports go in through handleEthernetLinkStatusChange() and come out
 * as the Link, Speed and Duplexity properties. Settings go the other way: a written Mode or
 * Enabled value reaches the PHY first and the settings database only if that worked. The fixture
 * starts each test with an empty database and a recording log; a test builds the node and, where
 * stored settings matter, calls init() itself.
 */
#include "network/BasicEthernetPhyNode.h"

#include "FakeEthernetPhy.h"
#include "app/SettingsDatabase.h"
#include "objecttree/PropertyDescriptorList.h"
#include "objecttree/RecordingLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// A PHY node on a fresh settings database, under a parent "ETHERNET" that
// hangs nowhere, as the ETHERNET node builds its ports.
class PhyNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings stored by an earlier test would be loaded as if they were this node's own, so
        // the file goes before the database is opened.
        std::remove(bxr::SystemRoot::resolve("/settings.sqlite3").c_str());
        database_ = std::make_unique<SettingsDatabase>();
        BasicEthernetPhyNode::log = &log_;
    }
    void TearDown() override
    {
        // The log pointer is static and log_ belongs to the fixture, so it must not stay set once
        // the fixture is gone.
        BasicEthernetPhyNode::log = nullptr;
        node_.reset();
        database_.reset();
    }

    // Builds the node without initialising it. Its place under the parent gives the key
    // "ETHERNET/UP1" under which its settings are stored.
    void build(bool changeable)
    {
        node_ = std::make_shared<BasicEthernetPhyNode>(&phy_, changeable, "UP1");
        parent_.addChildNode(node_);
    }
    // The property's text, or "E" and the error code: a read that fails with BX3_INTERNAL_ERROR
    // gives "E10".
    std::string get(const char* name)
    {
        std::string value;
        const Bx3ErrorCodes_t result = node_->getPropertyPointer(name)->getValueText(value);
        return result == BX3_OK ? value : "E" + std::to_string(result);
    }
    // Passes the text in a writable buffer filled up with zeros. At most 127 characters are
    // copied, so the terminator always remains.
    Bx3ErrorCodes_t set(const char* name, const char* text)
    {
        char value[128] = {};
        std::strncpy(value, text, sizeof(value) - 1);
        return node_->setPropertyValue(name, value, sizeof(value));
    }
    // Asking has a side effect: the present state becomes the one the next question is compared
    // with.
    bool changed(const char* name) { return node_->getPropertyPointer(name)->hasChanged(); }
    void clearChanges()
    {
        for (const char* name : {"Link", "Speed", "Duplexity"}) {
            changed(name);
        }
    }
    Strings propertyNames()
    {
        PropertyDescriptorList list;
        EXPECT_EQ(node_->getPropertyList(&list), BX3_OK);
        Strings names;
        for (unsigned int i = 0; i < list.getPropertyCount(); ++i) {
            names.push_back(list.getPropertyDescriptorByIndex(i)->name);
        }
        return names;
    }
    // Plays the part of the polling thread. The status is a local object that ends with this call,
    // so the node has to keep a copy, not the pointer.
    void report(bool up, uint16_t speed, bool fullDuplex)
    {
        EthernetLinkStatus status;
        status.linkUp = up;
        status.speed = speed;
        status.fullDuplex = fullDuplex;
        node_->handleEthernetLinkStatusChange(&status);
    }
    // The logged texts in order; the tag of every entry is checked on the way.
    Strings logged()
    {
        Strings texts;
        for (const RecordingLog::Entry& entry : log_.entries()) {
            EXPECT_EQ(entry.tag, "BasicEthPhy");
            texts.push_back(entry.text);
        }
        return texts;
    }

    std::unique_ptr<SettingsDatabase> database_;
    // Log and PHY are declared before the parent and the node, so they are destroyed after them.
    // The node holds a plain pointer to the PHY.
    RecordingLog log_;
    FakeEthernetPhy phy_;
    Bx3Node parent_{"ETHERNET"};
    std::shared_ptr<BasicEthernetPhyNode> node_;
};

TEST_F(PhyNodeTest, ANodeNotChangeableShowsTheLinkAndTextOnly)
{
    build(false);
    EXPECT_EQ(propertyNames(), (Strings{"Link", "Speed", "Duplexity", "Text"}));
    EXPECT_STREQ(node_->getPropertyPointer("Text")->getManual(),
                 "[<port_text>] User defined  port text.");
    EXPECT_STREQ(node_->getMethodPointer("factoryDefaults")->getManual(), "Factory reset");
    EXPECT_EQ(node_->init(), 0);
    EXPECT_EQ(get("Link"), "false");
    EXPECT_EQ(get("Speed"), "0");
    EXPECT_EQ(get("Duplexity"), "0");
    // Filled beforehand, so that the empty result below proves the call wrote to the buffer.
    char result[16] = "x";
    EXPECT_EQ(node_->callMethod("factoryDefaults", "", result, sizeof(result)), BX3_OK);
    EXPECT_STREQ(result, "");
    // Neither init() nor the factory reset may touch the PHY of a port that is not changeable.
    EXPECT_TRUE(phy_.calls.empty());
}

TEST_F(PhyNodeTest, TheTextStartsAsTheNameUnderTheNodesPathAndIsReadBack)
{
    build(false);
    node_->init();
    EXPECT_EQ(get("Text"), "UP1");
    // init() does not only show the name as the default text, it also stores it.
    EXPECT_EQ(database_->stored("ETHERNET/UP1", "Text"), "UP1");
    EXPECT_EQ(set("Text", "Uplink A"), BX3_OK);
    EXPECT_EQ(database_->stored("ETHERNET/UP1", "Text"), "Uplink A");

    // Another run: the stored text wins over the name.
    parent_.removeChildNode(node_);
    build(false);
    node_->init();
    EXPECT_EQ(get("Text"), "Uplink A");
}

// A reported status and the three texts it must show. Speed is a code: 1 for 10, 2 for 100, 3 for
// 1000. Duplexity is 1 for half and 2 for full. Both read 0 while the link is down, whatever the
// report says.
struct LinkCase
{
    bool up;
    uint16_t speed;
    bool fullDuplex;
    const char* link;
    const char* speedCode;
    const char* duplexity;
};

class PhyNodeLinkTest : public PhyNodeTest, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(PhyNodeLinkTest, AReportShowsAsComputedValues)
{
    build(false);
    const LinkCase& c = GetParam();
    report(c.up, c.speed, c.fullDuplex);
    EXPECT_EQ(get("Link"), c.link);
    EXPECT_EQ(get("Speed"), c.speedCode);
    EXPECT_EQ(get("Duplexity"), c.duplexity);
}

INSTANTIATE_TEST_SUITE_P(Reports, PhyNodeLinkTest,
                         ::testing::Values(LinkCase{true, 1000, true, "true", "3", "2"},
                                           LinkCase{true, 100, false, "true", "2", "1"},
                                           LinkCase{true, 10, true, "true", "1", "2"},
                                           // No code of its own: 0 while the link is up.
                                           LinkCase{true, 2500, true, "true", "0", "2"},
                                           LinkCase{false, 1000, true, "false", "0", "0"}));

TEST_F(PhyNodeTest, ALinkDownThatKeepsSpeedAndDuplexChangesLinkOnly)
{
    build(false);
    report(true, 1000, true);
    EXPECT_TRUE(changed("Link"));
    EXPECT_TRUE(changed("Speed"));
    EXPECT_TRUE(changed("Duplexity"));
    // Only the link differs from the report before. Speed goes from "3" to "0" for a reader, but
    // the change flags follow the reported values, and those are still 1000 and full duplex.
    report(false, 1000, true);
    EXPECT_TRUE(changed("Link"));
    EXPECT_FALSE(changed("Speed"));
    EXPECT_FALSE(changed("Duplexity"));
    EXPECT_EQ(get("Speed"), "0");
    EXPECT_EQ(get("Duplexity"), "0");
}

TEST_F(PhyNodeTest, AReaderNeverSeesHalfOfAReport)
{
    build(false);
    // The polling thread alternates two statuses; every status the protocol
    // side reads is one of them whole.
    std::atomic<bool> done{false};
    std::thread polling([&] {
        // Even rounds report up, 1000, full; odd rounds report down, 10, half. The two differ in
        // every field, so any mixture can be recognised.
        for (int i = 0; i < 20000; ++i) {
            report(i % 2 == 0, i % 2 == 0 ? 1000 : 10, i % 2 == 0);
        }
        done = true;
    });
    unsigned torn = 0;
    while (!done) {
        const EthernetLinkStatus status = node_->getLinkStatus();
        const bool first = status.linkUp && status.speed == 1000 && status.fullDuplex;
        const bool second = !status.linkUp && status.speed == 10 && !status.fullDuplex;
        // The state before the first report, which the reading loop may still see.
        const bool cleared = !status.linkUp && status.speed == 0 && !status.fullDuplex;
        // The condition covers all three comparisons: a status that matches none of them counts as
        // torn.
        torn += first || second || cleared ? 0 : 1;
    }
    // The thread uses the node and this test's locals, so it has to end before they do.
    polling.join();
    EXPECT_EQ(torn, 0u);
}

TEST_F(PhyNodeTest, ModeOutsideTheTableIsRefusedAndTouchesNothing)
{
    build(true);
    node_->init();
    // init() configures the PHY itself; clearing the list leaves only the calls made by the writes
    // below.
    phy_.calls.clear();
    // The values just outside both ends of the table, whose valid modes are 0 to 5.
    for (const char* value : {"6", "-1"}) {
        EXPECT_EQ(set("Mode", value), BX3_INVALID_VALUE) << value;
    }
    EXPECT_TRUE(phy_.calls.empty());
    EXPECT_EQ(get("Mode"), "0");
    EXPECT_EQ(database_->stored("ETHERNET/UP1", "Mode"), "0");
}

TEST_F(PhyNodeTest, AModeConfiguresThePhyThenIsStored)
{
    build(true);
    node_->init();
    phy_.calls.clear();
    // Asked only for its side effect, so that the later check sees the change made by the write
    // and not the one made by init().
    changed("Mode");
    EXPECT_EQ(set("Mode", "4"), BX3_OK);
    EXPECT_EQ(phy_.calls, Strings{"setPhyMode 0 1 100"});
    EXPECT_EQ(get("Mode"), "4");
    EXPECT_TRUE(changed("Mode"));
    EXPECT_EQ(database_->stored("ETHERNET/UP1", "Mode"), "4");

    // A PHY that refuses: logged, answered 10, nothing stored.
    phy_.failMode = true;
    // Mode 5 is valid, so this gets as far as the PHY. Because the PHY comes first, a failure
    // leaves both the shown and the stored mode at 4.
    EXPECT_EQ(set("Mode", "5"), BX3_INTERNAL_ERROR);
    EXPECT_EQ(get("Mode"), "4");
    EXPECT_EQ(database_->stored("ETHERNET/UP1", "Mode"), "4");
    EXPECT_EQ(logged(), Strings{"Setting mode 5 failed with errorCode 2"});
}

TEST_F(PhyNodeTest, EnabledDrivesThePowerDownBitOnlyWhenItDiffers)
{
    build(true);
    node_->init();
    phy_.calls.clear();
    EXPECT_EQ(set("Enabled", "false"), BX3_OK);
    // The property and the bit are opposites: disabling the port sets power-down to 1.
    EXPECT_EQ(phy_.calls, Strings{"setPowerDown 1"});
    EXPECT_EQ(get("Enabled"), "false");
    EXPECT_EQ(database_->stored("ETHERNET/UP1", "Enabled"), "false");

    phy_.calls.clear();
    phy_.powerDown = false;  // powered up behind the node's back
    // The comparison is with the PHY's actual state, not with the stored "false". The PHY is
    // already up, so nothing is written to it, but the setting is still stored.
    EXPECT_EQ(set("Enabled", "true"), BX3_OK);
    EXPECT_TRUE(phy_.calls.empty());
    EXPECT_EQ(database_->stored("ETHERNET/UP1", "Enabled"), "true");

    // The write must read the present state before it can compare, so it fails there and never
    // sets the bit. The read and the write each leave one log entry.
    phy_.failPowerDown = true;
    EXPECT_EQ(get("Enabled"), "E10");
    EXPECT_EQ(set("Enabled", "false"), BX3_INTERNAL_ERROR);
    EXPECT_EQ(logged(), (Strings{"Getting power down state failed with errorCode 2",
                                 "Getting power down state failed with errorCode 2"}));
}

TEST_F(PhyNodeTest, InitFallsBackToTheDefaultsAndLoadsWhatIsStored)
{
    build(true);
    EXPECT_TRUE(phy_.calls.empty());  // nothing touched before init
    // The default is enabled, so a PHY that starts powered down forces init() to write the bit.
    // Power comes before the mode.
    phy_.powerDown = true;
    node_->init();
    EXPECT_EQ(phy_.calls, (Strings{"setPowerDown 0", "setPhyMode 1 1 100"}));
    EXPECT_EQ(database_->stored("ETHERNET/UP1", "Enabled"), "true");
    EXPECT_EQ(database_->stored("ETHERNET/UP1", "Mode"), "0");

    // Stored while the old node still exists, so only the init() of the new one can pick it up.
    database_->store("ETHERNET/UP1", "Mode", "3");
    parent_.removeChildNode(node_);
    build(true);
    phy_.calls.clear();
    node_->init();
    // No power-down call this time: the first init() left the PHY powered up, which already agrees
    // with the stored "true".
    EXPECT_EQ(phy_.calls, Strings{"setPhyMode 0 0 100"});
    EXPECT_EQ(get("Mode"), "3");

    // factoryDefaults puts both back and stores them.
    char result[16] = {};
    EXPECT_EQ(node_->callMethod("factoryDefaults", "", result, sizeof(result)), BX3_OK);
    EXPECT_EQ(get("Mode"), "0");
    EXPECT_EQ(database_->stored("ETHERNET/UP1", "Mode"), "0");
}

TEST_F(PhyNodeTest, CreateNodeIsNamedAfterTheNodesBuiltBefore)
{
    // The counter is static and also counts the nodes of other tests. Without the reset the name
    // would depend on which tests ran before.
    BasicEthernetPhyNode::instanceCounter = 0;
    std::vector<std::unique_ptr<BasicEthernetPhyNode>> seven;
    seven.reserve(7);
    for (int i = 0; i < 7; ++i) {
        // Nodes constructed directly count as well, whatever their name. Seven of them take 0 to
        // 6, so the created one becomes "Phy7" and leaves the counter at 8.
        seven.push_back(std::make_unique<BasicEthernetPhyNode>(&phy_, false, "P"));
    }
    // createNode() returns a plain pointer that the caller owns.
    std::unique_ptr<BasicEthernetPhyNode> created(BasicEthernetPhyNode::createNode(&phy_, false));
    EXPECT_STREQ(created->getName(), "Phy7");
    EXPECT_EQ(BasicEthernetPhyNode::instanceCounter, 8);
}

}  // namespace
