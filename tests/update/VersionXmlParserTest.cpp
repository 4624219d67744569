/*
 * Writes a version.xml into a test package, has it turned into a PACKAGE node below a UID node,
 * and compares the resulting tree as plain texts. The helpers flatten a node into "Name=value"
 * strings and child names, so that one comparison covers content and order together. The values
 * are shown as texts taken from the file, not as parsed numbers, and missing parts become empty
 * values.
 */
#include "update/VersionFilePackageNode.h"
#include "update/VersionXmlParser.h"

#include "objecttree/Bx3Node.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/Property.h"
#include "objecttree/PropertyDescriptorList.h"
#include "objecttree/TreeTexts.h"
#include "update/TestPackage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// "Name=value" of every property, in the node's order.
Texts propertiesOf(Bx3Node& node)
{
    PropertyDescriptorList list;
    EXPECT_EQ(BX3_OK, node.getPropertyList(&list));
    Texts out;
    for (unsigned int i = 0; i < list.getPropertyCount(); ++i) {
        const PropertyDescriptor* property = list.getPropertyDescriptorByIndex(i);
        // Checked for each property of every node the tests flatten, so a writable one fails
        // whichever test meets it.
        EXPECT_TRUE(property->readOnly) << property->name;
        out.push_back(std::string(property->name) + "=" + property->value);
    }
    return out;
}

Texts childrenOf(Bx3Node& node)
{
    ChildNodeNameList list;
    EXPECT_EQ(BX3_OK, node.getChildNodeList(&list, true));
    return tree_test::namesOf(list);
}

class VersionXmlParserTest : public ::testing::Test
{
protected:
    // Parses the file again on each call and hangs the result below uid_. Tests that parse more
    // than once give uid_ a new node first, so no earlier PACKAGE is left under it.
    std::shared_ptr<Bx3Node> packageNode()
    {
        VersionXmlParser(package_.versionFile()).createPackageNode(uid_);
        return uid_->getChildNode("PACKAGE");
    }

    TestPackage package_;
    std::shared_ptr<Bx3Node> uid_ = std::make_shared<Bx3Node>("UID");
};

TEST_F(VersionXmlParserTest, ShowsThePackageAndEveryFileAsWritten)
{
    // The package has no rc, so its version ends in a bare "b". The second file's major "02" keeps
    // its zero, which a conversion to a number would lose.
    package_.writeVersion(
        "<packageVersion><version><major>1</major><minor>2</minor><hotfix>3</hotfix></version>"
        "<date><year>2020</year><month>3</month><day>5</day><hour>9</hour><minute>7</minute></date>"
        "<versionControlSystem><type>git_hash</type><value>5a3f</value></versionControlSystem>"
        "</packageVersion>"
        "<file><name>io_board-fw.bin</name></file>"
        "<file><name>cpu_app.bin</name><firmwareVersion><version><major>02</major><minor>0</minor>"
        "<hotfix>0</hotfix><rc>1</rc></version><versionControlSystem><type>GIT_HASH</type>"
        "<value>abc</value></versionControlSystem><buildJob><jobName>app</jobName>"
        "<jobNumber>12</jobNumber></buildJob><referenceName>main</referenceName>"
        "</firmwareVersion></file>");
    const std::shared_ptr<Bx3Node> node = packageNode();
    ASSERT_TRUE(node);
    // The date is put together as day/month/year hour:minute without padding, so minute 7 shows as
    // "9:7". The lower-case git_hash gets no "GIT: " prefix.
    EXPECT_EQ(
        (Texts{"Version=v1.2.3b", "Updated=5/3/2020 9:7", "Vcs=5a3f", "Reference=", "BuildJob="}),
        propertiesOf(*node));
    // Node names keep only letters, in upper case here: io_board-fw.bin loses its underscore,
    // hyphen and dot. The original name survives as the Description.
    EXPECT_EQ((Texts{"IOBOARDFWBIN", "CPUAPPBIN"}), childrenOf(*node));
    // An entry without a firmwareVersion has just its Description; the other properties are left
    // out, not shown empty.
    EXPECT_EQ(Texts{"Description=io_board-fw.bin"},
              propertiesOf(*node->getChildNode("IOBOARDFWBIN")));
    EXPECT_EQ((Texts{"Description=cpu_app.bin", "Version=v02.0.0b1", "Updated=", "Vcs=GIT: abc",
                     "Reference=main", "BuildJob=app #12"}),
              propertiesOf(*node->getChildNode("CPUAPPBIN")));
    EXPECT_STREQ("[<package_version>] Package version.",
                 node->getPropertyPointer("Version")->getManual());
    EXPECT_STREQ("[<text>] Description of the firmware.",
                 node->getChildNode("CPUAPPBIN")->getPropertyPointer("Description")->getManual());
}

TEST_F(VersionXmlParserTest, NamesTheVersionControlSystemByItsExactType)
{
    const std::pair<const char*, const char*> cases[] = {
        {"GIT_HASH", "GIT: 5a3f"},
        {"SVN_REVISION", "SVN: 5a3f"},
        {"ARTIFACTORY", "ARTIFACTORY: 5a3f"},
        {"svn_revision", "5a3f"},
        {"", "5a3f"},
    };
    // The type is matched exactly, case included; one that is not known leaves the bare value.
    for (const auto& c : cases) {
        package_.writeVersion(std::string("<packageVersion><versionControlSystem><type>") +
                              c.first +
                              "</type><value>5a3f</value></versionControlSystem></packageVersion>");
        uid_ = std::make_shared<Bx3Node>("UID");
        // Index 2 is Vcs in the order Version, Updated, Vcs, Reference, BuildJob.
        EXPECT_EQ(std::string("Vcs=") + c.second, propertiesOf(*packageNode())[2]) << c.first;
    }
}

TEST_F(VersionXmlParserTest, CutsLongTextsAndKeepsNestedEntriesUnderTheirFile)
{
    // Has to be longer than kMaxTextLength, otherwise substr would return the whole name and the
    // cut would go untested.
    const std::string longName(100, 'x');
    package_.writeVersion("<packageVersion><referenceName>" + longName +
                          "</referenceName></packageVersion>"
                          "<file><name>a.bin</name></file>"
                          "<group><file><name>b.bin</name></file></group>");
    const std::shared_ptr<Bx3Node> node = packageNode();
    EXPECT_EQ("Reference=" + longName.substr(0, VersionXmlParser::kMaxTextLength),
              propertiesOf(*node)[3]);
    // A file inside a later sibling of a.bin's element lands under A.BIN.
    EXPECT_EQ(Texts{"ABIN"}, childrenOf(*node));
    EXPECT_EQ(Texts{"BBIN"}, childrenOf(*node->getChildNode("ABIN")));
}

TEST_F(VersionXmlParserTest, AMissingOrBrokenFileGivesAnEmptyPackageNode)
{
    // The null entry writes no file and has to come first, since the file written for the second
    // entry stays in the folder. The cast gives both list elements one type, which the loop needs
    // to deduce it.
    for (const char* content : {static_cast<const char*>(nullptr), "<package><file>"}) {
        if (content != nullptr) {
            package_.write("version.xml", content);
        }
        uid_ = std::make_shared<Bx3Node>("UID");
        // Through the identity's hook, as the composition root installs it.
        VersionFilePackageNode().createPackageNode(package_.versionFile(), uid_);
        const std::shared_ptr<Bx3Node> node = uid_->getChildNode("PACKAGE");
        ASSERT_TRUE(node);
        // The node itself must exist even so; it merely has no properties and no children.
        EXPECT_EQ(Texts{}, propertiesOf(*node));
        EXPECT_EQ(Texts{}, childrenOf(*node));
    }
}

}  // namespace
