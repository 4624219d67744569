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

TEST_F(NodeDatabaseModelTest, ChildRowsCarryTheIdsOfTheListedChildren)
{
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "Morning"));
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/SALVO/", "Other"));
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "Evening"));
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "Morning"));  // the same path again
    SqlProbe probe(path_);
    ASSERT_TRUE(
        probe.run("INSERT INTO props SELECT id, 'P' || id, '' FROM nodes;"
                  "INSERT INTO props SELECT id, 'Q', '' FROM nodes WHERE id = 3;"));

    std::vector<NodeDatabaseModel::ChildRow> rows;
    EXPECT_EQ(0, model_.getChildRows("/MEDIA/PRESET/", rows));
    ChildNodeNameList listed;
    ASSERT_EQ(0, model_.getChildNodes("/MEDIA/PRESET/", &listed));
    std::vector<std::string> names;
    std::vector<std::string> ids;
    for (const NodeDatabaseModel::ChildRow& row : rows) {
        names.push_back(row.name);
        ids.push_back(std::to_string(row.id));
    }
    EXPECT_EQ(elements(listed), names);
    EXPECT_EQ((std::vector<std::string>{"1", "3", "4"}), ids);

    StringList properties;
    EXPECT_EQ(0, model_.getRowProperties(3, &properties));
    EXPECT_EQ((std::vector<std::string>{"P3", "Q"}), elements(properties));
    StringList none;
    EXPECT_EQ(0, model_.getRowProperties(99, &none));
    EXPECT_EQ(0u, none.getElementCount());
    std::vector<NodeDatabaseModel::ChildRow> noRows;
    EXPECT_EQ(0, model_.getChildRows("/MEDIA/XP/", noRows));
    EXPECT_TRUE(noRows.empty());
}

// The lookups a load makes once per stored node go through the key of
// `props`, never through a read of a whole table; only a listing of the
// children reads `nodes`, once per parent.
TEST_F(NodeDatabaseModelTest, PerNodeLookupsUseTheKeyOfTheProperties)
{
    SqlProbe probe(path_);
    const struct
    {
        const char* sql;
        const char* plan;
    } cases[] = {
        {NodeDatabaseModel::kSelectRowPropertiesSql,
         "SEARCH props USING COVERING INDEX sqlite_autoindex_props_1 (nodeid=?)"},
        {PropertyDatabaseModel::kSelectValueSql,
         "SEARCH props USING INDEX sqlite_autoindex_props_1 (nodeid=? AND prop=?)"},
        {NodeDatabaseModel::kSelectChildRowsSql, "SCAN nodes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const SqlProbe::Rows plan = probe.query(std::string("EXPLAIN QUERY PLAN ") + c.sql);
        ASSERT_EQ(1u, plan.size());
        EXPECT_EQ(c.plan, plan[0].back());
    }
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
    std::vector<NodeDatabaseModel::ChildRow> rows;
    EXPECT_EQ(-1, model.getChildRows("/", rows));
    EXPECT_EQ(-1, model.getRowProperties(1, &names));
}
