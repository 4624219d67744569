/*
 * Drives the database bootstrap from a path to an open file with its table models prepared, and
 * checks the ways it can stop before that. The bootstrap is one instance per process: init creates
 * it, getInstance needs it, and destroyInstance must run before the next init. The fixture
 * registers an extra model behind the built-in ones, whose table and statement show whether the
 * model sequence got to its end. Results are read back from outside, through a separate probe on
 * the file and a reader for the log datagrams.
 */
#include <gtest/gtest.h>

#include "objecttree/DatabaseInitilazier.h"

#include "objecttree/NodeDatabaseModel.h"
#include "objecttree/PropertyDatabaseModel.h"
#include "runtime/LogPool.h"
#include "runtime/SystemRoot.h"

#include "runtime/DatagramReader.h"
#include "support/DamagedDatabasePage.h"
#include "support/SqlProbe.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitTimeout.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A table model of a later subsystem, as the composition root registers it.
class LaterModel : public Database::Model
{
public:
    static LaterModel* instance;
    // Creates the model on first use. The registry is given this function, not an object, so a
    // model comes into being only when it is asked for.
    static Database::Initializer* getInstance()
    {
        if (instance == nullptr) {
            instance = new LaterModel();
        }
        return instance;
    }
    // Clears the pointer so that the next getInstance builds a fresh model, and so that tests can
    // see from a null pointer that the model was released.
    ~LaterModel() override { instance = nullptr; }
    // With IF NOT EXISTS the command can run again on a file that already has the table.
    const char* getCreateCommand() override { return "CREATE TABLE IF NOT EXISTS later (x);"; }
    int prepareStatements(Database* database) override
    {
        // SQLite compiles a statement against the existing schema, so this works only after the
        // create command has run.
        return statement.prepare(database, "SELECT x FROM later;");
    }

    // Public so that tests can ask whether the sequence reached this model.
    Database::Statement statement;
};
LaterModel* LaterModel::instance = nullptr;

class DatabaseInitilazierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before each test, while the registry outlives them. A name that is already
        // registered is refused, so the repeats add no second entry and the result can be ignored.
        DatabaseInitilazier::registerModel("LaterModel", &LaterModel::getInstance);
    }
    // Also runs after tests that have destroyed the instance themselves, or never made one, so a
    // repeated destroy has to do no harm.
    void TearDown() override { DatabaseInitilazier::destroyInstance(); }

    // The first datagram that holds text, or "" when none came in time.
    std::string received(const char* text)
    {
        const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            std::string datagram = syslog_.receive(100);
            // A datagram that does not match is dropped, not kept for later. A test that waits for
            // several lines has to ask for them in the order they are sent.
            if (datagram.find(text) != std::string::npos) {
                return datagram;
            }
        }
        return std::string();
    }

    TemporaryDirectory dir_;
    // Opened with the fixture, before any init, so that lines sent during the bootstrap already
    // find a reader.
    DatagramReader syslog_{bxr::SystemRoot::resolve("/dev/log")};
};

}  // namespace

TEST_F(DatabaseInitilazierTest, NewFileGetsEveryRegisteredTable)
{
    const std::string path = dir_.file("db.sqlite3");
    ErrorCode result = DatabaseInitilazier::init(path.c_str(), false);
    EXPECT_FALSE(result.hasError());
    Database* database = DatabaseInitilazier::getInstance()->getDatabase();
    // An assertion rather than an expectation, because the next line dereferences the pointer.
    ASSERT_NE(nullptr, database);
    EXPECT_TRUE(database->isOpen());

    SqlProbe probe(path);
    EXPECT_EQ((SqlProbe::Rows{{"later"}, {"nodes"}, {"props"}}),
              probe.query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"));
    // The property model works on the open database.
    EXPECT_NE(0u, PropertyDatabaseModel::getInstance()->getNodeId("/SYS/CECU/LCD"));
}

TEST_F(DatabaseInitilazierTest, ExistingFileKeepsItsRows)
{
    const std::string path = dir_.file("db.sqlite3");
    {
        // The inner block closes this connection before init opens the same file.
        Database database;
        ASSERT_EQ(0, database.open(path.c_str(), false, nullptr, false));
        // The table and its row exist before any model runs, so the create step has to accept them
        // as they are.
        ASSERT_EQ(0, database.exec("CREATE TABLE nodes (id INTEGER PRIMARY KEY ASC, parent, name);"
                                   "INSERT INTO nodes (parent, name) VALUES ('/', 'KEPT');"));
    }
    EXPECT_FALSE(DatabaseInitilazier::init(path.c_str(), false).hasError());
    SqlProbe probe(path);
    EXPECT_EQ("KEPT", probe.scalar("SELECT name FROM nodes;"));
}

TEST_F(DatabaseInitilazierTest, UnopenableDatabaseIsReported)
{
    ErrorCode result =
        DatabaseInitilazier::init(dir_.file("no/such/dir/db.sqlite3").c_str(), false);
    EXPECT_EQ(1u, result.getValue());
    const std::string line = received("Opening database failed.");
    EXPECT_NE(std::string::npos, line.find("DatabaseInitilazier[")) << line;
    EXPECT_NE(std::string::npos, line.find("3;Database;0x00000000;Opening database failed."))
        << line;
    // Two outcomes show that the sequence stopped early: the model was never created, or it exists
    // without a prepared statement.
    EXPECT_TRUE(LaterModel::instance == nullptr || !LaterModel::instance->statement.isPrepared());
}

TEST_F(DatabaseInitilazierTest, CorruptFileIsReportedNotOverwritten)
{
    const std::string path = dir_.file("db.sqlite3");
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        // 4096 bytes of '#' have no SQLite header, so the file is not taken for a database.
        std::fputs(std::string(4096, '#').c_str(), file);
        std::fclose(file);
    }
    EXPECT_EQ(1u, DatabaseInitilazier::init(path.c_str(), false).getValue());
    EXPECT_NE("", received("Opening database failed."));
    // Done before the file is read again, so that a write made while closing would be caught too.
    DatabaseInitilazier::destroyInstance();
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    char head[16] = {};
    EXPECT_EQ(sizeof head, std::fread(head, 1, sizeof head, file));
    std::fclose(file);
    // An SQLite file starts with a 16-byte header string, so these 16 bytes are enough to show
    // that no database was written over the old content.
    EXPECT_EQ(std::string(16, '#'), std::string(head, sizeof head));
}

// The file opens and its pragmas pass; only reading its pages finds the
// damage. The file is left as it is, for the factory defaults to replace.
TEST_F(DatabaseInitilazierTest, DamagedPageIsRefusedBeforeAnyModel)
{
    const std::string path = dir_.file("db.sqlite3");
    {
        Database database;
        ASSERT_EQ(0, database.open(path.c_str(), false, nullptr, false));
        // The recursion yields 1 to 200, one row of 100 random bytes each. These roughly 20,000
        // bytes spread the table over several pages, so there is a page 3 to damage.
        ASSERT_EQ(
            0, database.exec("CREATE TABLE filler (x);"
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 200) INSERT INTO filler SELECT randomblob(100) FROM n;"));
    }
    ASSERT_TRUE(overwriteDatabasePage(path, 3));
    EXPECT_EQ(1u, DatabaseInitilazier::init(path.c_str(), false).getValue());
    // SQLite's finding itself, on the one line a log line is.
    const std::string line = received("Database integrity check failed: ");
    EXPECT_NE(std::string::npos,
              line.find("3;Database;0x00000000;Database integrity check failed: Page 3: "))
        << line;
    EXPECT_EQ(std::string::npos, line.find('\n')) << line;
    EXPECT_TRUE(LaterModel::instance == nullptr || !LaterModel::instance->statement.isPrepared());
    SqlProbe probe(path);
    // The extra model's table is missing, so its create command did not run on the damaged file.
    EXPECT_EQ("0", probe.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name='later';"));
}

// A key of an index decays while its table's row stays sound: the pages are
// well formed, so only comparing the index with its table finds it. Taken
// as sound, the stored value would read as missing and the next store would
// add a second row for the same key.
TEST_F(DatabaseInitilazierTest, DamagedIndexKeyIsRefusedBeforeAnyModel)
{
    const std::string path = dir_.file("db.sqlite3");
    {
        Database database;
        ASSERT_EQ(0, database.open(path.c_str(), false, nullptr, false));
        // This one command sets up both tables, as the inserts below fill nodes and props.
        ASSERT_EQ(0, database.exec(NodeDatabaseModel::createCommand));
        ASSERT_EQ(0, database.exec("INSERT INTO nodes (parent, name) VALUES ('/MANAGEMENT/', "
                                   "'LABEL');"
                                   "INSERT INTO props VALUES (1, 'DeviceLabel', 'Studio A');"));
    }
    SqlProbe probe(path);
    // SQLite gives this name to the index it makes by itself for a table's first key constraint.
    // With a single row the index fits on its root page, so that page holds the key to alter.
    const std::string root =
        probe.scalar("SELECT rootpage FROM sqlite_master WHERE name='sqlite_autoindex_props_1';");
    ASSERT_EQ(1,
              alterIndexKey(path, static_cast<unsigned int>(std::stoul(root)), 1, "DeviceLabel"));
    // The kind of damage the quick check cannot see.
    ASSERT_EQ("ok", probe.scalar("PRAGMA quick_check;"));
    // Taken after the damage and before init, so the comparison at the end covers just what the
    // bootstrap does to the file.
    const std::string before = fileBytes(path);

    EXPECT_EQ(1u, DatabaseInitilazier::init(path.c_str(), false).getValue());
    const std::string line = received("Database integrity check failed: ");
    EXPECT_NE(std::string::npos,
              line.find("3;Database;0x00000000;Database integrity check failed: row 1 missing "
                        "from index sqlite_autoindex_props_1"))
        << line;
    EXPECT_TRUE(LaterModel::instance == nullptr || !LaterModel::instance->statement.isPrepared());
    // Closes the database first, so the comparison also covers whatever closing might write.
    DatabaseInitilazier::destroyInstance();
    EXPECT_EQ(before, fileBytes(path));  // left as it is, for the factory defaults
}

// SQLite takes an empty file for a new database; the line tells the
// operator that the settings it may have held are gone.
TEST_F(DatabaseInitilazierTest, EmptyFileStartsAsANewDatabaseWithAWarning)
{
    const std::string path = dir_.file("db.sqlite3");
    // Opening for writing and closing at once leaves a file of zero bytes.
    std::fclose(std::fopen(path.c_str(), "wb"));
    ASSERT_EQ(std::string(), fileBytes(path));

    EXPECT_FALSE(DatabaseInitilazier::init(path.c_str(), false).hasError());
    const std::string line = received("is empty: starting a new database.");
    // The line carries the level 2, where the failures in the other tests carry 3, and init itself
    // succeeds.
    EXPECT_NE(std::string::npos, line.find("2;Database;0x00000000;Database file " + path +
                                           " is empty: starting a new database."))
        << line;
    SqlProbe probe(path);
    EXPECT_EQ((SqlProbe::Rows{{"later"}, {"nodes"}, {"props"}}),
              probe.query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"));
    EXPECT_NE(0u, PropertyDatabaseModel::getInstance()->getNodeId("/MANAGEMENT/LABEL"));
}

TEST_F(DatabaseInitilazierTest, MissingPathIsRefusedNotMadeATemporaryDatabase)
{
    for (const char* path : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_EQ(1u, DatabaseInitilazier::init(path, false).getValue());
        // A failed init still leaves an instance behind, so getInstance works and hands out a
        // database that is not open.
        EXPECT_FALSE(DatabaseInitilazier::getInstance()->getDatabase()->isOpen());
        EXPECT_NE("", received("No database path given."));
        // Needed in each round, because a second init on a living instance stops the process.
        DatabaseInitilazier::destroyInstance();
    }
}

TEST_F(DatabaseInitilazierTest, FailingModelStopsTheSequence)
{
    // A props table of another shape: the property model cannot prepare.
    const std::string path = dir_.file("db.sqlite3");
    {
        Database database;
        ASSERT_EQ(0, database.open(path.c_str(), false, nullptr, false));
        ASSERT_EQ(0, database.exec("CREATE TABLE props (other);"));
    }
    EXPECT_EQ(1u, DatabaseInitilazier::init(path.c_str(), false).getValue());
    EXPECT_NE("", received("PropertyDatabaseModel initialization failed."));
    SqlProbe probe(path);
    // The extra model comes after the property model in the registry, so its table must not have
    // been created.
    EXPECT_EQ("0", probe.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name='later';"));
}

TEST_F(DatabaseInitilazierTest, RegistryKeepsItsOrderAndFirstRegistration)
{
    const std::vector<DatabaseInitilazier::ModelEntry>& models =
        DatabaseInitilazier::getDatabaseModels();
    // Guards the access to the first and last entries below.
    ASSERT_GE(models.size(), 2u);
    EXPECT_STREQ("PropertyDatabaseModel", models[0].name);
    EXPECT_STREQ("LaterModel", models.back().name);
    const size_t count = models.size();
    // A known name is refused even with the same function, and so is a null name. Neither may
    // change the number of entries.
    EXPECT_FALSE(DatabaseInitilazier::registerModel("LaterModel", &LaterModel::getInstance));
    EXPECT_FALSE(DatabaseInitilazier::registerModel(nullptr, &LaterModel::getInstance));
    EXPECT_EQ(count, DatabaseInitilazier::getDatabaseModels().size());
}

TEST_F(DatabaseInitilazierTest, DestroyReleasesModelsLogAndDatabase)
{
    const std::string path = dir_.file("db.sqlite3");
    ASSERT_FALSE(DatabaseInitilazier::init(path.c_str(), false).hasError());
    EXPECT_NE(nullptr, LogPool::getInstance()->findStoredLog("DatabaseInitilazier"));
    DatabaseInitilazier::destroyInstance();
    EXPECT_EQ(nullptr, LogPool::getInstance()->findStoredLog("DatabaseInitilazier"));
    EXPECT_EQ(nullptr, LaterModel::instance);
    // A fresh model, on no database: it fails instead of touching freed
    // statements.
    EXPECT_EQ(0u, PropertyDatabaseModel::getInstance()->getNodeId("/P"));
    // The call above made this model outside any bootstrap, so the test deletes it itself before
    // init starts again.
    delete PropertyDatabaseModel::getInstance();
    // And the bootstrap can start again.
    EXPECT_FALSE(DatabaseInitilazier::init(path.c_str(), false).hasError());
}

TEST_F(DatabaseInitilazierTest, SqliteLogLineGoesToStandardError)
{
    ::testing::internal::CaptureStderr();
    // The parameters have the form of SQLite's log callback: a context pointer, a result code and
    // a message. Code 5 comes out in parentheses before the text.
    DatabaseInitilazier::databaseLogger(nullptr, 5, "database is locked");
    EXPECT_EQ("(5) database is locked\n\r", ::testing::internal::GetCapturedStderr());
}

using DatabaseInitilazierDeathTest = DatabaseInitilazierTest;

TEST_F(DatabaseInitilazierDeathTest, SecondInitStopsTheProcess)
{
    const std::string path = dir_.file("db.sqlite3");
    // The statement runs in a child process, so the instance made there never exists in this one
    // and the fixture's teardown finds nothing to release.
    EXPECT_DEATH(
        {
            // The second call stops the process: no result to look at.
            (void)DatabaseInitilazier::init(path.c_str(), false);
            (void)DatabaseInitilazier::init(path.c_str(), false);
        },
        "DatabaseInitilazier already initialized!");
}

TEST_F(DatabaseInitilazierDeathTest, UseBeforeInitStopsTheProcess)
{
    // This test calls no init, and the teardown of earlier tests has released their instance, so
    // there is none to return.
    EXPECT_DEATH(DatabaseInitilazier::getInstance(),
                 "DatabaseInitilazier must be initialized first!");
}
