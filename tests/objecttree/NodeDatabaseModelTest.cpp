#include "objecttree/NodeDatabaseModel.h"

#include "objecttree/ChildNodeNameList.h"
#include "objecttree/PropertyDatabaseModel.h"
#include "objecttree/StringList.h"

#include "support/SqlProbe.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> elements(const StringList& list)
{
    std::vector<std::string> out;
    for (unsigned int i = 0; i < list.getElementCount(); ++i) {
        out.emplace_back(list.getElement(i));
    }
    return out;
}

class NodeDatabaseModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path_ = dir_.file("rooms.sqlite3");
        ASSERT_EQ(0, database_.open(path_.c_str(), false, nullptr, false));
        ASSERT_EQ(0, model_.init(&database_));
    }

    TemporaryDirectory dir_;
    std::string path_;
    Database database_;
    NodeDatabaseModel model_;
};

}  // namespace

TEST_F(NodeDatabaseModelTest, ListsTheChildrenOfAParent)
{
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "Morning"));
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "Evening"));
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/SALVO/", "Other"));
    ChildNodeNameList list;
    EXPECT_EQ(0, model_.getChildNodes("/MEDIA/PRESET/", &list));
    EXPECT_EQ((std::vector<std::string>{"Morning", "Evening"}), elements(list));

    ChildNodeNameList none;
    EXPECT_EQ(0, model_.getChildNodes("/MEDIA/XP/", &none));
    EXPECT_EQ(0u, none.getElementCount());
}

TEST_F(NodeDatabaseModelTest, RemovingANodeRemovesItsStoredProperties)
{
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "Morning"));
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "Evening"));
    SqlProbe probe(path_);
    ASSERT_TRUE(probe.run("INSERT INTO props SELECT id, 'Name', name FROM nodes;"));
    ASSERT_EQ("2", probe.scalar("SELECT COUNT(*) FROM props;"));

    EXPECT_EQ(0, model_.removeChildNode("/MEDIA/PRESET/", "Morning"));
    EXPECT_EQ((SqlProbe::Rows{{"Evening"}}), probe.query("SELECT value FROM props;"));
    EXPECT_EQ("1", probe.scalar("SELECT COUNT(*) FROM nodes;"));
}

TEST_F(NodeDatabaseModelTest, PropertiesOfEveryRowWithThePathAreListed)
{
    // One row made by the property model, one by the room model, same path.
    PropertyDatabaseModel* properties = PropertyDatabaseModel::getInstance();
    ASSERT_EQ(0, properties->init(&database_));
    const unsigned int first = properties->getNodeId("/MEDIA/PRESET/P1");
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "P1"));
    ASSERT_EQ(0, properties->setValue(first, "VIDEO", "1;2;"));
    SqlProbe probe(path_);
    ASSERT_TRUE(probe.run("INSERT INTO props SELECT MAX(id), 'AUDIO', '3;' FROM nodes;"));

    EXPECT_EQ(first, properties->getNodeId("/MEDIA/PRESET/P1"));  // the first row wins
    StringList list;
    EXPECT_EQ(0, model_.getProperties("/MEDIA/PRESET/P1", &list));
    std::vector<std::string> names = elements(list);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"AUDIO", "VIDEO"}), names);
    delete properties;
}

TEST(NodeDatabaseModelUninitialisedTest, EveryOperationFails)
{
    NodeDatabaseModel model;
    ChildNodeNameList children;
    StringList names;
    EXPECT_EQ(-1, model.addChildNode("/", "A"));
    EXPECT_EQ(-1, model.removeChildNode("/", "A"));
    EXPECT_EQ(-1, model.getChildNodes("/", &children));
    EXPECT_EQ(-1, model.getProperties("/A", &names));
}
