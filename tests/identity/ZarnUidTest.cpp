/*
 * Checks how ZarnUid turns the identity record in the controller EEPROM into the /MANAGEMENT/UID
 * branch, the properties mirrored at the root and the global controller identity, and how it
 * removes them again. The fixture builds the node structure over a fresh system root and a
 * simulated chassis but leaves ZarnUid::init() to the tests, because the EEPROM contents, the
 * network interface and the package factory must be in place before it runs. Results are read back
 * through the node structure by path and from the EEPROM directly. The add-on board name tables
 * are tested without the fixture.
 */
#include "identity/ZarnUid.h"

#include "app/FreshSystemRoot.h"
#include "app/SettingsDatabase.h"
#include "app/ZarnNodeStructure.h"
#include "daemon/SimulatedChassis.h"
#include "identity/uid2/Uid.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/NodeStructure.h"
#include "protocol/ControllerIdentityInterface.h"
#include "runtime/hw/Eeprom24xx.h"
#include "support/TestNetworkNamespace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Child names in list order. A missing path gives a placeholder name instead of an empty list, so
// it cannot pass for a node without children.
Names children(const char* path)
{
    ChildNodeNameList list;
    if (NodeStructure::getInstance()->getChildNodes(NodePath(path), &list, false) != BX3_OK) {
        return {"<no node>"};
    }
    Names names;
    for (unsigned int i = 0; i < list.getElementCount(); ++i) {
        names.push_back(list.getElement(i));
    }
    return names;
}

std::string value(const char* path, const char* property)
{
    char text[128] = "";
    if (NodeStructure::getInstance()->getPropertyValue(NodePath(path), property, text,
                                                       sizeof(text)) != BX3_OK) {
        return "<none>";
    }
    return text;
}

// The daemon's tree on the simulated chassis, whose controller EEPROM holds a
// shipped record (MAC 00:1A:2B:3C:4D:5E). The test program's namespace has no
// eth0, so the MAC rule finds no address there.
class ZarnUidTest : public ::testing::Test
{
protected:
    ZarnUidTest()
    {
        root_.prepare("/etc/lighttpd/x");
        ZarnNodeStructure::init();
    }
    ~ZarnUidTest() override
    {
        // Runs after every test, including the one that has already destroyed the identity itself,
        // so destroy() has to accept a second call.
        ZarnUid::destroy();
        // The factory pointer is static, while the factory a test installs is a local object. Left
        // in place, it would dangle in the next test.
        ZarnUid::setPackageNodeFactory(nullptr);
        ZarnNodeStructure::destroyInstance();
    }
    // A new driver object on each call, all on the same simulated chip: what one writes, the next
    // one reads.
    Eeprom24xx eeprom()
    {
        return Eeprom24xx(chassis_.chassis.findI2cBus("i2c-2"), 0xA0, Eeprom24xx::type24xx512, 0);
    }
    // The eight bytes at offset 40 of the record: six of MAC address and two reserved.
    std::vector<uint8_t> macField()
    {
        std::vector<uint8_t> bytes(8);
        EXPECT_FALSE(eeprom().read(40, bytes.data(), 8).hasError());
        return bytes;
    }

    // These outlive the destructor body, so the node structure and the identity are taken down
    // while root, database and chassis still exist.
    FreshSystemRoot root_;
    SettingsDatabase database_;
    SimulatedChassis chassis_;
};

TEST_F(ZarnUidTest, AValidRecordBuildsTheBranchAndTheRootMirrors)
{
    ASSERT_TRUE(ZarnUid::init());
    EXPECT_EQ(children("/MANAGEMENT"), (Names{"LABEL", "UID"}));
    // Without a package reader the package node is empty.
    EXPECT_EQ(children("/MANAGEMENT/UID"), (Names{"MACADDRESS", "EOLTEST", "PACKAGE"}));
    // An empty list, not the placeholder: the package node exists and has no children.
    EXPECT_EQ(children("/MANAGEMENT/UID/PACKAGE"), Names{});
    for (const char* name : {"ManufacturerName", "ProductName", "PartNumber", "SerialNumber"}) {
        EXPECT_EQ(value("/", name), value("/MANAGEMENT/UID", name)) << name;
    }
    EXPECT_EQ(value("/", "ProductName"), "ZARN-QD24K");

    ZarnUid* identity = ZarnUid::getInstance();
    // init() also publishes the object through the protocol side's interface pointer, which
    // destroy() must reset to null.
    EXPECT_EQ(ControllerIdentityInterface::instance, identity);
    EXPECT_EQ(identity->getProductName(), "ZARN-QD24K");
    EXPECT_EQ(identity->getSerialNumberAsString(), "A1B2C3");
    EXPECT_TRUE(identity->getUid()->isValid());
    // No address on eth0: the stored one stays.
    EXPECT_EQ(macField(), (std::vector<uint8_t>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0}));

    // The end takes out what the start put in.
    ZarnUid::destroy();
    EXPECT_EQ(ControllerIdentityInterface::instance, nullptr);
    EXPECT_EQ(children("/MANAGEMENT"), Names{"LABEL"});
    EXPECT_EQ(value("/", "ProductName"), "<none>");
}

TEST_F(ZarnUidTest, AnErasedRecordBuildsNothing)
{
    // 0xFF is the erased state of the chip. The 128 bytes include the MAC field at 40 to 47, and
    // they must be erased before init() looks at the record.
    ASSERT_FALSE(eeprom().fill(0, 0xFF, 128).hasError());
    EXPECT_FALSE(ZarnUid::init());
    EXPECT_EQ(children("/MANAGEMENT"), Names{"LABEL"});
    EXPECT_EQ(value("/", "SerialNumber"), "<none>");
    // Still the identity the gadget introduces itself with.
    EXPECT_EQ(ControllerIdentityInterface::instance, ZarnUid::getInstance());
    // init() returned false, yet the instance exists; its serial number is simply empty.
    EXPECT_EQ(ZarnUid::getInstance()->getSerialNumberAsString(), "");
    // The unreadable interface's default is never written.
    EXPECT_EQ(macField(), std::vector<uint8_t>(8, 0xFF));
}

TEST_F(ZarnUidTest, TheMacFollowsEth0)
{
    TestNetworkNamespace network;
    ASSERT_TRUE(network.isReady());
    ASSERT_FALSE(eeprom().fill(0, 0xFF, 128).hasError());
    // Tells whether the interface could be set up at all. The result of init() says nothing about
    // that, since the record is erased.
    bool initialised = false;
    // The rule reads eth0 on the calling thread's namespace: the user
    // namespace file is not in this root.
    ASSERT_TRUE(network.runInside([&] {
        // Tries a dummy interface first and a veth pair where that kind is not available. The
        // address is set only if one of them worked.
        if (std::system("{ ip link add eth0 type dummy 2>/dev/null || "
                        "ip link add eth0 type veth peer name eth0-peer; } && "
                        "ip link set eth0 address 02:11:22:aa:bb:cc") == 0) {
            ZarnUid::init();
            initialised = true;
        }
    }));
    ASSERT_TRUE(initialised);
    // Written into the erased record whole, reserved bytes included; it
    // stays invalid.
    EXPECT_EQ(macField(), (std::vector<uint8_t>{0x02, 0x11, 0x22, 0xAA, 0xBB, 0xCC, 0, 0}));
    EXPECT_FALSE(ZarnUid::getInstance()->getUid()->isValid());
}

TEST_F(ZarnUidTest, ThePackageNodeComesFromTheInstalledDescription)
{
    // Stands in for the package reader: notes the path it is given and adds a package node with
    // one recognisable child.
    struct Factory : ZarnUid::PackageNodeFactory
    {
        void createPackageNode(const std::string& path,
                               const std::shared_ptr<Bx3Node>& uidNode) override
        {
            descriptionPath = path;
            uidNode->addChildNode(std::make_shared<Bx3Node>("PACKAGE"));
            uidNode->getChildNode("PACKAGE")->addChildNode(std::make_shared<Bx3Node>("FROM"));
        }
        std::string descriptionPath;
    } factory;
    // Has to come before init(), which builds the branch and calls the factory while doing so.
    ZarnUid::setPackageNodeFactory(&factory);
    ASSERT_TRUE(ZarnUid::init());
    // The path arrives with the test's own root in front, so the description is looked up there
    // and not in the real file system.
    EXPECT_EQ(factory.descriptionPath, root_.path() + "/var/ioBoardFirmwares/version.xml");
    EXPECT_EQ(children("/MANAGEMENT/UID/PACKAGE"), Names{"FROM"});
}

TEST_F(ZarnUidTest, TheSingletonIsMadeOnce)
{
    // The death check runs its statement in a child process. The test process survives, still has
    // no instance, and can go on to the real init() on the next line.
    EXPECT_DEATH(ZarnUid::getInstance(), "ZarnUid must be initialized before use!");
    ZarnUid::init();
    EXPECT_DEATH(ZarnUid::init(), "ZarnUid has been already initialized!");
}

TEST(ZarnUidAddonBoardList, NamesEveryIndexAndNothingBeyond)
{
    using List = ZarnUid::AddonBoardList;
    // The position in both tables is the index value. Several boards share a display name, but the
    // node names are all different.
    const Names nodeNames = {"CECU",     "CIB",         "ZRCPHALF1", "ZRCPHALF2", "ZRCPHALF3",
                             "RESERVED", "PWRCOMBINER", "POEPDB1",   "POEPDB2"};
    const Names names = {"Cecu",
                         "Cib",
                         "Zr-Cp-Half",
                         "Zr-Cp-Half",
                         "Zr-Cp-Half",
                         "Reserved",
                         "Power Combiner",
                         "POE Power Distributor",
                         "POE Power Distributor"};
    for (unsigned int i = 0; i < nodeNames.size(); ++i) {
        const auto index = static_cast<List::Index>(i);
        EXPECT_EQ(List::getNodeName(index), nodeNames[i]);
        EXPECT_EQ(List::getName(index), names[i]);
    }
    // Nine entries have the indices 0 to 8, so 9 is the first value outside; 255 checks one far
    // beyond. Both must give the fallback text.
    EXPECT_STREQ(List::getNodeName(static_cast<List::Index>(9)), "InvalidValue");
    EXPECT_STREQ(List::getName(static_cast<List::Index>(255)), "InvalidValue");
}

}  // namespace
