/*
 * Exercises the storage of child nodes as rows of `nodes`, holding a parent path and a name, and
 * of their properties as rows of `props` keyed by node id. The fixture opens a database in a
 * temporary directory and initialises the model on it. Tests change rows through the model and
 * read them back with SqlProbe on the same file, or use the probe to plant rows that the model
 * then has to find. The later tests pin the query plans of the SQL constants, the start on a
 * database that has no index yet, and the answers of a model that was given no database.
 */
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
    // The model works on the open database, so open() comes before init(). A failed ASSERT here
    // keeps the test body from running.
    void SetUp() override
    {
        path_ = dir_.file("rooms.sqlite3");
        ASSERT_EQ(0, database_.open(path_.c_str(), false, nullptr, false));
        ASSERT_EQ(0, model_.init(&database_));
    }

    // Members are destroyed in reverse order: the model goes before the database it was
    // initialised with, and the directory holding the file goes last.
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
    // The order is that of insertion, not of the alphabet, which would put Evening first. The row
    // under /MEDIA/SALVO/ stays out.
    EXPECT_EQ((std::vector<std::string>{"Morning", "Evening"}), elements(list));

    ChildNodeNameList none;
    // A parent without rows is a success with an empty list, not an error.
    EXPECT_EQ(0, model_.getChildNodes("/MEDIA/XP/", &none));
    EXPECT_EQ(0u, none.getElementCount());
}

TEST_F(NodeDatabaseModelTest, RemovingANodeRemovesItsStoredProperties)
{
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "Morning"));
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "Evening"));
    SqlProbe probe(path_);
    // Gives both nodes one property whose value is the node's own name, so the value left after
    // the removal tells whose property went.
    ASSERT_TRUE(probe.run("INSERT INTO props SELECT id, 'Name', name FROM nodes;"));
    ASSERT_EQ("2", probe.scalar("SELECT COUNT(*) FROM props;"));

    EXPECT_EQ(0, model_.removeChildNode("/MEDIA/PRESET/", "Morning"));
    // Only the removed node's property may go; a delete that reached too far would leave no
    // "Evening" here.
    EXPECT_EQ((SqlProbe::Rows{{"Evening"}}), probe.query("SELECT value FROM props;"));
    EXPECT_EQ("1", probe.scalar("SELECT COUNT(*) FROM nodes;"));
}

TEST_F(NodeDatabaseModelTest, PropertiesOfEveryRowWithThePathAreListed)
{
    // One row made by the property model, one by the room model, same path.
    PropertyDatabaseModel* properties = PropertyDatabaseModel::getInstance();
    ASSERT_EQ(0, properties->init(&database_));
    // Asking for the id of a path that has no row yet makes one, so this has to run before
    // addChildNode(), which then adds a second row for the same path.
    const unsigned int first = properties->getNodeId("/MEDIA/PRESET/P1");
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "P1"));
    ASSERT_EQ(0, properties->setValue(first, "VIDEO", "1;2;"));
    SqlProbe probe(path_);
    // MAX(id) picks the newer row, made by addChildNode(). VIDEO now hangs on the first row and
    // AUDIO on the second, so a listing that read just one row would miss a name.
    ASSERT_TRUE(probe.run("INSERT INTO props SELECT MAX(id), 'AUDIO', '3;' FROM nodes;"));

    EXPECT_EQ(first, properties->getNodeId("/MEDIA/PRESET/P1"));  // the first row wins
    StringList list;
    EXPECT_EQ(0, model_.getProperties("/MEDIA/PRESET/P1", &list));
    std::vector<std::string> names = elements(list);
    // Sorted because the test is about which names are found across the two rows, not about their
    // order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"AUDIO", "VIDEO"}), names);
    // The object was initialised with this fixture's database_, so it is deleted here, while that
    // database still exists.
    delete properties;
}

TEST_F(NodeDatabaseModelTest, ChildRowsCarryTheIdsOfTheListedChildren)
{
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "Morning"));
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/SALVO/", "Other"));
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "Evening"));
    ASSERT_EQ(0, model_.addChildNode("/MEDIA/PRESET/", "Morning"));  // the same path again
    SqlProbe probe(path_);
    // The nodes have the ids 1 Morning, 2 Other, 3 Evening and 4 Morning again. Each gets a
    // property named after its id, P1 to P4, and node 3 gets Q as well.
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
    // Both listings must agree position by position, duplicates included: Morning, Evening,
    // Morning.
    EXPECT_EQ(elements(listed), names);
    // Id 2 is missing because that row belongs to /MEDIA/SALVO/. The two Morning rows stay apart
    // as 1 and 4, which their names alone could not show.
    EXPECT_EQ((std::vector<std::string>{"1", "3", "4"}), ids);

    StringList properties;
    EXPECT_EQ(0, model_.getRowProperties(3, &properties));
    EXPECT_EQ((std::vector<std::string>{"P3", "Q"}), elements(properties));
    StringList none;
    // An id without a row gives success and an empty list, as an unknown parent does below.
    EXPECT_EQ(0, model_.getRowProperties(99, &none));
    EXPECT_EQ(0u, none.getElementCount());
    std::vector<NodeDatabaseModel::ChildRow> noRows;
    EXPECT_EQ(0, model_.getChildRows("/MEDIA/XP/", noRows));
    EXPECT_TRUE(noRows.empty());
}

// Every lookup by path reads only the rows of that path, through the index
// of `nodes`, and a node's values come through the key of `props`: making,
// finding, listing and removing one of many thousand presets costs what it
// costs with a few.
TEST_F(NodeDatabaseModelTest, LookupsByPathAndByNodeUseAnIndex)
{
    SqlProbe probe(path_);
    using Plan = std::vector<std::string>;
    // Pairs a statement with the plan steps SQLite must report for it, in order. SEARCH means that
    // an index narrows the rows, where a full pass over a table would be reported as SCAN. The
    // texts are SQLite's own wording, so renaming the index or changing its columns means changing
    // them here too.
    const struct
    {
        const char* sql;
        Plan plan;
    } cases[] = {
        {NodeDatabaseModel::kSelectRowPropertiesSql,
         {"SEARCH props USING COVERING INDEX sqlite_autoindex_props_1 (nodeid=?)"}},
        {PropertyDatabaseModel::kSelectValueSql,
         {"SEARCH props USING INDEX sqlite_autoindex_props_1 (nodeid=? AND prop=?)"}},
        {PropertyDatabaseModel::kSelectNodeIdSql,
         {"SEARCH nodes USING COVERING INDEX nodes_parent_name (parent=? AND name=?)"}},
        // With the cascade to its values.
        {NodeDatabaseModel::kDeleteNodeSql,
         {"SEARCH nodes USING COVERING INDEX nodes_parent_name (parent=? AND name=?)",
          "SEARCH props USING COVERING INDEX sqlite_autoindex_props_1 (nodeid=?)"}},
        {NodeDatabaseModel::kSelectPropertiesSql,
         {"SEARCH nodes USING COVERING INDEX nodes_parent_name (parent=? AND name=?)",
          "SEARCH props USING COVERING INDEX sqlite_autoindex_props_1 (nodeid=?)"}},
        // A listing, in the order the rows were made.
        {NodeDatabaseModel::kSelectChildRowsSql,
         {"SEARCH nodes USING COVERING INDEX nodes_parent_name (parent=?)",
          "USE TEMP B-TREE FOR ORDER BY"}},
        {NodeDatabaseModel::kSelectNodeRowsSql,
         {"SEARCH nodes USING COVERING INDEX nodes_parent_name (parent=?)",
          "USE TEMP B-TREE FOR ORDER BY"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Plan plan;
        for (const std::vector<std::string>& row :
             probe.query(std::string("EXPLAIN QUERY PLAN ") + c.sql)) {
            // The last column of an EXPLAIN QUERY PLAN row is the readable step; the columns
            // before it are numbers that the comparison leaves out.
            plan.push_back(row.back());
        }
        EXPECT_EQ(c.plan, plan);
    }
}

// A database written before the index existed: the next start adds it and
// changes nothing else; its rows are found and listed as before.
TEST_F(NodeDatabaseModelTest, ADatabaseWithoutTheIndexGetsItAndKeepsItsRows)
{
    const std::string older = dir_.file("older.sqlite3");
    {
        // The inner block ends this Database before the file is looked at and opened again, as a
        // restart would.
        Database database;
        ASSERT_EQ(0, database.open(older.c_str(), false, nullptr, false));
        // Running createCommand alone, without init(), gives the tables but not the index
        // nodes_parent_name.
        ASSERT_EQ(0, database.exec(NodeDatabaseModel::createCommand));
        // The rows get the ids 1 for P2, 2 for Old and 3 for P1, so the property with node id 2
        // belongs to Old. The names are out of alphabetical order so that a listing sorted by name
        // would be noticed.
        ASSERT_EQ(0, database.exec("INSERT INTO nodes (parent, name) VALUES ('/MEDIA/PRESET/', "
                                   "'P2'), ('/MEDIA/PRESET/', 'Old'), ('/MEDIA/PRESET/', 'P1');"
                                   "INSERT INTO props VALUES (2, 'VideoSource', 'm;u;');"));
    }
    // The explicit ORDER BY in these queries makes the snapshots from before and after comparable
    // row by row.
    const std::string rows = "SELECT * FROM nodes ORDER BY id;";
    const std::string values = "SELECT * FROM props ORDER BY nodeid, prop;";
    const std::string schema = "SELECT type, name, sql FROM sqlite_master ORDER BY name;";
    SqlProbe::Rows rowsBefore, valuesBefore, schemaBefore;
    {
        SqlProbe probe(older);
        rowsBefore = probe.query(rows);
        valuesBefore = probe.query(values);
        schemaBefore = probe.query(schema);
    }
    Database database;
    ASSERT_EQ(0, database.open(older.c_str(), false, nullptr, false));
    NodeDatabaseModel model;
    // This is the step that adds the index; the snapshots above had to be taken before it.
    ASSERT_EQ(0, model.init(&database));
    ChildNodeNameList list;
    EXPECT_EQ(0, model.getChildNodes("/MEDIA/PRESET/", &list));
    EXPECT_EQ((std::vector<std::string>{"P2", "Old", "P1"}), elements(list));
    StringList properties;
    EXPECT_EQ(0, model.getProperties("/MEDIA/PRESET/Old", &properties));
    EXPECT_EQ((std::vector<std::string>{"VideoSource"}), elements(properties));

    SqlProbe probe(older);
    EXPECT_EQ(rowsBefore, probe.query(rows));
    EXPECT_EQ(valuesBefore, probe.query(values));
    SqlProbe::Rows schemaAfter = schemaBefore;
    // Sorted by name, the new index comes directly after the table `nodes`, hence position 1.
    // Everything else in the schema must be unchanged, down to the SQL text.
    schemaAfter.insert(schemaAfter.begin() + 1,
                       {"index", "nodes_parent_name",
                        "CREATE INDEX 'nodes_parent_name' ON 'nodes' (parent, name)"});
    EXPECT_EQ(schemaAfter, probe.query(schema));
    EXPECT_EQ((SqlProbe::Rows{{"ok"}}), probe.query("PRAGMA integrity_check;"));
}

TEST(NodeDatabaseModelUninitialisedTest, EveryOperationFails)
{
    // init() is not called on this model, so reads and writes alike must answer -1 instead of 0
    // with an empty list.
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
