/*
 * Checks the model that stores property values in SQLite: a node path is turned into a row id, and
 * values are then kept under that id and a property name. The model is a single shared instance
 * that must be given a database through init before it can do anything, and it can be moved to
 * another one later. The last tests use a second thread to show that such a move and an open
 * transaction keep other callers waiting instead of disturbing them.
 */
#include "objecttree/PropertyDatabaseModel.h"

#include "objecttree/NodeDatabaseModel.h"

#include "support/SqlProbe.h"
#include "support/TemporaryDirectory.h"
#include "support/ThreadState.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// Opens a new database and hands it to the shared model, whose init creates the tables. Tests look
// at the result through a probe on the same file, not through the model's own answers.
class PropertyDatabaseModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path_ = dir_.file("settings.sqlite3");
        ASSERT_EQ(0, database_.open(path_.c_str(), false, nullptr, false));
        model_ = PropertyDatabaseModel::getInstance();
        ASSERT_EQ(0, model_->init(&database_));
    }
    // The model refers to the database; it goes first.
    void TearDown() override { delete PropertyDatabaseModel::getInstance(); }

    TemporaryDirectory dir_;
    std::string path_;
    Database database_;
    PropertyDatabaseModel* model_ = nullptr;
};

}  // namespace

TEST_F(PropertyDatabaseModelTest, CreatesBothTablesWithTheStoredSchemaText)
{
    SqlProbe probe(path_);
    // sqlite_master keeps the text of a CREATE statement, so even a changed space fails here. ON
    // CONFLICT REPLACE in the key of props is what makes a second insert for the same node and
    // name replace the first.
    EXPECT_EQ(
        (SqlProbe::Rows{
            {"nodes", "CREATE TABLE 'nodes' (   id INTEGER PRIMARY KEY ASC,   parent,   name)"},
            {"props",
             "CREATE TABLE 'props' (   nodeid INTEGER,   prop,   value,FOREIGN KEY(nodeid) "
             "REFERENCES nodes(id) ON DELETE CASCADE,PRIMARY KEY (nodeid,prop) ON CONFLICT "
             "REPLACE)"},
        }),
        probe.query("SELECT name, sql FROM sqlite_master WHERE type='table' ORDER BY name;"));
    EXPECT_STREQ(NodeDatabaseModel::createCommand, model_->getCreateCommand());
}

TEST_F(PropertyDatabaseModelTest, NodeIdIsMadeOnceAndFoundAfterwards)
{
    const unsigned int id = model_->getNodeId("/MANAGEMENT/LABEL");
    EXPECT_NE(0u, id);
    EXPECT_EQ(id, model_->getNodeId("/MANAGEMENT/LABEL"));
    SqlProbe probe(path_);
    // The path is split behind its last slash, and the parent keeps that slash.
    EXPECT_EQ((SqlProbe::Rows{{std::to_string(id), "/MANAGEMENT/", "LABEL"}}),
              probe.query("SELECT id, parent, name FROM nodes;"));
}

TEST_F(PropertyDatabaseModelTest, NodeIdOfOddPaths)
{
    // The limit applies to the parent with both slashes: 253 + 2 = 255 characters are accepted,
    // 254 + 2 = 256 are not.
    const std::string parent255 = "/" + std::string(253, 'p') + "/";  // 255 characters
    const std::string parent256 = "/" + std::string(254, 'p') + "/";
    struct Case
    {
        std::string path;
        bool made;
        const char* parent;
        const char* name;
    };
    // A path without a slash has no parent and gets no row, whereas one that ends in a slash gets
    // a row with an empty name. A null parent here means parent255.
    const Case cases[] = {
        {"NOSLASH", false, "", ""},
        {"/A/", true, "/A/", ""},
        {"/", true, "/", ""},
        {parent255 + "N", true, nullptr, "N"},
        {parent256 + "N", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SqlProbe probe(path_);
        // Earlier cases leave their rows behind, so a refused path is checked against this count
        // rather than zero.
        const std::string before = probe.scalar("SELECT COUNT(*) FROM nodes;");
        const unsigned int id = model_->getNodeId(c.path.c_str());
        if (!c.made) {
            EXPECT_EQ(0u, id);
            EXPECT_EQ(before, probe.scalar("SELECT COUNT(*) FROM nodes;"));
            continue;
        }
        ASSERT_NE(0u, id);
        SqlProbe::Rows row =
            probe.query("SELECT parent, name FROM nodes WHERE id=" + std::to_string(id) + ";");
        ASSERT_EQ(1u, row.size());
        EXPECT_EQ(c.parent != nullptr ? std::string(c.parent) : parent255, row[0][0]);
        EXPECT_EQ(c.name, row[0][1]);
    }
}

TEST_F(PropertyDatabaseModelTest, ValueIsStoredReplacedReadAndRemoved)
{
    const unsigned int id = model_->getNodeId("/P");
    // Filled beforehand to show that a missing value also empties the buffer. getValue answers 0
    // for no row, 1 for a row and -1 for a failure.
    char buffer[2048] = "junk";
    EXPECT_EQ(0, model_->getValue(id, "Text", buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);

    // Bound, never spliced into the SQL text.
    const char* tricky = "a'); DELETE FROM props; --";
    EXPECT_EQ(0, model_->setValue(id, "Text", "first"));
    EXPECT_EQ(0, model_->setValue(id, "Text", tricky));
    EXPECT_EQ(0, model_->setValue(id, "Other", "x"));
    EXPECT_EQ(1, model_->getValue(id, "Text", buffer, sizeof buffer));
    EXPECT_STREQ(tricky, buffer);
    SqlProbe probe(path_);
    EXPECT_EQ("1", probe.scalar("SELECT COUNT(*) FROM props WHERE prop='Text';"));

    EXPECT_EQ(0, model_->removeProperty(id, "Text"));
    EXPECT_EQ(0, model_->removeProperty(id, "Text"));  // already gone
    EXPECT_EQ(0, model_->getValue(id, "Text", buffer, sizeof buffer));
    EXPECT_EQ((SqlProbe::Rows{{"Other", "x"}}), probe.query("SELECT prop, value FROM props;"));
}

TEST_F(PropertyDatabaseModelTest, LongAndNullValuesComeBackSafely)
{
    const unsigned int id = model_->getNodeId("/P");
    const std::string longText(3000, 'v');
    ASSERT_EQ(0, model_->setValue(id, "Long", longText.c_str()));
    char buffer[2048];
    EXPECT_EQ(1, model_->getValue(id, "Long", buffer, sizeof buffer));
    // 2048 bytes hold 2047 characters and the terminator; the rest is dropped and the call still
    // counts as found.
    EXPECT_EQ(std::string(2047, 'v'), buffer);

    SqlProbe probe(path_);
    ASSERT_TRUE(probe.run("INSERT INTO props VALUES (" + std::to_string(id) + ", 'Null', NULL);"));
    // The row exists, so the answer is 1 even though its text is empty; only the return value
    // tells this from a missing row. The buffer still held the long text, so it must have been
    // overwritten.
    EXPECT_EQ(1, model_->getValue(id, "Null", buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
}

TEST_F(PropertyDatabaseModelTest, ValueForAMissingNodeRowIsRefused)
{
    // No node has this id. SQLite checks foreign keys only on connections where that is turned on,
    // so this also shows that it is on for the model's connection.
    EXPECT_EQ(-1, model_->setValue(4711, "Text", "orphan"));
    SqlProbe probe(path_);
    EXPECT_EQ("0", probe.scalar("SELECT COUNT(*) FROM props;"));
}

// Uses no fixture, so the instance has never been given a database. getNodeId reports failure as 0
// because its result is unsigned; the others use -1.
TEST(PropertyDatabaseModelUninitialisedTest, EveryOperationFails)
{
    PropertyDatabaseModel* model = PropertyDatabaseModel::getInstance();
    char buffer[16];
    EXPECT_EQ(0u, model->getNodeId("/P"));
    EXPECT_EQ(-1, model->getValue(1, "Text", buffer, sizeof buffer));
    EXPECT_EQ(-1, model->setValue(1, "Text", "x"));
    EXPECT_EQ(-1, model->removeProperty(1, "Text"));
    EXPECT_EQ(-1, model->init(nullptr));
    delete model;
}

TEST_F(PropertyDatabaseModelTest, RepeatedInitNeverPullsStatementsFromUnderAnotherThread)
{
    // A second database with the same node row, so that every write succeeds
    // whichever database the model is on at that moment.
    Database other;
    ASSERT_EQ(0, other.open(dir_.file("other.sqlite3").c_str(), false, nullptr, false));
    ASSERT_EQ(0, other.exec(NodeDatabaseModel::createCommand));
    const unsigned int id = model_->getNodeId("/P");
    ASSERT_EQ(0, other.exec("INSERT INTO nodes (id, parent, name) VALUES (1, '/', 'P');"));
    // Both databases must know the node by the same id, or the foreign key would refuse the
    // writer's values after a switch.
    ASSERT_EQ(1u, id);

    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread writer([&] {
        char buffer[64];
        for (int i = 0; !stop; ++i) {
            const std::string value = std::to_string(i);
            // Only a negative read is a failure. The model may move to the other database between
            // the two calls, and there the counter may not have a row yet, which answers 0.
            if (model_->setValue(id, "Counter", value.c_str()) != 0 ||
                model_->getValue(id, "Counter", buffer, sizeof buffer) < 0) {
                ++failures;
            }
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Even rounds move to other and odd ones back, so the writer meets 200 rounds of
        // statements being replaced while it uses them.
        EXPECT_EQ(0, model_->init(i % 2 == 0 ? &other : &database_));
        EXPECT_EQ(0, model_->init(i % 2 == 0 ? &other : &database_));  // same database: left alone
    }
    stop = true;
    // The writer uses locals of this test, so it has to end before they do, and before its
    // failures are counted.
    writer.join();
    EXPECT_EQ(0, failures.load());
    // Back on the first database before the second one closes.
    EXPECT_EQ(0, model_->init(&database_));
}

TEST_F(PropertyDatabaseModelTest, WriteFromAnotherThreadSurvivesARolledBackTransaction)
{
    const unsigned int id = model_->getNodeId("/P");
    std::atomic<pid_t> otherThread{0};
    std::atomic<bool> done{false};
    std::thread other;
    {
        // Never committed, so leaving this block rolls it back.
        Database::Transaction transaction(&database_);
        ASSERT_EQ(0, model_->setValue(id, "Mine", "rolled back"));
        other = std::thread([&] {
            // Published before the write that may block, so that the waiting test can look up the
            // state of this thread.
            otherThread = currentThreadId();
            EXPECT_EQ(0, model_->setValue(id, "Theirs", "kept"));
            done = true;
        });
        // Held back by the transaction, or through where nothing held it.
        EXPECT_TRUE(waitUntil([&] { return isBlocked(otherThread) || done; }));
        // Still waiting: on the shared connection the other thread's write would otherwise have
        // become part of this transaction and vanished with it.
        EXPECT_FALSE(done);
    }
    // Joined only after the block, since the other thread cannot finish while the transaction is
    // open; joining inside would hang.
    other.join();
    SqlProbe probe(path_);
    EXPECT_EQ((SqlProbe::Rows{{"Theirs", "kept"}}), probe.query("SELECT prop, value FROM props;"));
}
