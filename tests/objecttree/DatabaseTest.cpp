/*
 * Exercises the Database wrapper against real SQLite files, each test in a temporary directory of
 * its own. The first group opens connections itself and looks at flags, refusals and closing; the
 * DatabaseTest group starts from an open database with one table and covers statements,
 * transactions, locking, backup and models. Calls answer 0 for success and -1 for failure, while a
 * step answers 1 for a row and 0 at the end. Stored results are often read back through a SqlProbe
 * given the file's path, so that they do not depend on the wrapper under test.
 */
#include "objecttree/Database.h"

#include "support/SqlProbe.h"
#include "support/TemporaryDirectory.h"
#include "support/ThreadState.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

int readPragma(Database& database, const char* sql)
{
    int value = -1;
    database.exec(
        sql,
        [](void* argument, int, char** values, char**) {
            *static_cast<int*>(argument) = std::atoi(values[0]);
            // Zero tells SQLite to carry on; any other value from a row callback aborts the whole
            // exec.
            return 0;
        },
        &value, nullptr);
    return value;
}

// Members are destroyed in reverse order, so database_ closes its file before dir_ goes away. Keep
// dir_ declared first.
class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path_ = dir_.file("test.sqlite3");
        ASSERT_EQ(0, database_.open(path_.c_str(), false, nullptr, false));
        // An INTEGER PRIMARY KEY is SQLite's rowid itself, so ORDER BY id gives the insertion
        // order when ids are assigned automatically. Columns a and b have no type, so text,
        // numbers and blobs are stored as they were bound.
        ASSERT_EQ(0, database_.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a, b);"));
    }

    TemporaryDirectory dir_;
    std::string path_;
    Database database_;
};

}  // namespace

TEST(DatabaseOpenTest, CreatesTheFileWithFullSyncAndForeignKeys)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("new.sqlite3");
    Database database;
    ASSERT_EQ(0, database.open(path.c_str(), false, nullptr, true));
    EXPECT_TRUE(database.isOpen());
    EXPECT_TRUE(exists(path));
    EXPECT_EQ(2, readPragma(database, "PRAGMA synchronous;"));  // FULL
    // SQLite normally leaves foreign keys off for a new connection, so a 1 here comes from open().
    // The deferred key test further down depends on it.
    EXPECT_EQ(1, readPragma(database, "PRAGMA foreign_keys;"));
}

TEST(DatabaseOpenTest, RefusesPathsThatWouldLoseTheData)
{
    // SQLite turns an empty name into a temporary database.
    for (const char* path : {static_cast<const char*>(nullptr), ""}) {
        // A new object for each path, so that a refusal cannot stem from a connection that is
        // already open.
        Database database;
        EXPECT_EQ(-1, database.open(path, false, nullptr, false));
        EXPECT_FALSE(database.isOpen());
    }
}

TEST(DatabaseOpenTest, ReadOnlyOnAMissingFileFailsAndCreatesNothing)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("missing.sqlite3");
    Database database;
    EXPECT_EQ(-1, database.open(path.c_str(), true, nullptr, false));
    EXPECT_FALSE(exists(path));
}

TEST(DatabaseOpenTest, ReadOnlyConnectionRefusesWrites)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("ro.sqlite3");
    {
        // A read-only open cannot create the file or the table, so a writer does it first. Its
        // block ends before the reader opens, which closes the writing connection.
        Database writer;
        ASSERT_EQ(0, writer.open(path.c_str(), false, nullptr, false));
        ASSERT_EQ(0, writer.exec("CREATE TABLE t (a);"));
    }
    Database reader;
    ASSERT_EQ(0, reader.open(path.c_str(), true, nullptr, false));
    EXPECT_EQ(-1, reader.exec("INSERT INTO t VALUES (1);"));
    EXPECT_NE(0, std::strlen(reader.getLastErrorMessage()));
}

TEST(DatabaseOpenTest, FileThatIsNotADatabaseFailsAtThePragma)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("garbage.sqlite3");
    {
        // The block closes the stream, which flushes the bytes to disk before SQLite looks at the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << std::string(4096, 'x');
    }
    Database database;
    // SQLite does not read the file when it opens a handle, only when a statement first needs it.
    // That is why open() can fail here and still leave a handle behind, unlike the refused paths
    // above.
    EXPECT_EQ(-1, database.open(path.c_str(), false, nullptr, false));
    // The handle stays and is closed by the destructor.
    EXPECT_TRUE(database.isOpen());
    EXPECT_EQ(SQLITE_NOTADB, database.getExtendedErrorCode());
}

TEST(DatabaseOpenTest, SecondOpenKeepsTheFirstConnection)
{
    TemporaryDirectory dir;
    Database database;
    ASSERT_EQ(0, database.open(dir.file("a.sqlite3").c_str(), false, nullptr, false));
    EXPECT_EQ(-1, database.open(dir.file("b.sqlite3").c_str(), false, nullptr, false));
    // Creating a table proves that the first connection still works after the refused open, and
    // the missing b file proves that the refusal came before anything was created.
    EXPECT_EQ(0, database.exec("CREATE TABLE t (a);"));
    EXPECT_FALSE(exists(dir.file("b.sqlite3")));
}

TEST(DatabaseOpenTest, CloseRefusedWhileAStatementIsOpen)
{
    TemporaryDirectory dir;
    Database database;
    ASSERT_EQ(0, database.open(dir.file("a.sqlite3").c_str(), false, nullptr, false));
    {
        // The inner block limits the statement's life: while it exists close() must fail and leave
        // the connection usable, and once its destructor has run the same call succeeds.
        Database::Statement statement;
        ASSERT_EQ(0, statement.prepare(&database, "SELECT 1;"));
        EXPECT_EQ(-1, database.close());
        EXPECT_TRUE(database.isOpen());
    }
    EXPECT_EQ(0, database.close());
    EXPECT_FALSE(database.isOpen());
}

TEST_F(DatabaseTest, ExecRunsEveryStatementOfTheText)
{
    EXPECT_EQ(0, database_.exec("INSERT INTO t (a) VALUES (1);INSERT INTO t (a) VALUES (2);"));
    SqlProbe probe(path_);
    EXPECT_EQ("2", probe.scalar("SELECT COUNT(*) FROM t;"));
    EXPECT_EQ(-1, database_.exec("INSERT INTO nowhere VALUES (1);"));
}

TEST_F(DatabaseTest, BoundValuesRoundTrip)
{
    Database::Statement insert;
    ASSERT_EQ(0, insert.prepare(&database_, "INSERT INTO t (a, b) VALUES (?, ?);"));
    // Pasted into the SQL text, the quote would end the literal and the rest would run as a
    // command. As a bound value it has to come back unchanged. The string outlives the execution,
    // so the pointer given to bindString() stays valid for as long as it is needed.
    std::string text = "it's; DROP TABLE t;--";
    ASSERT_EQ(0, insert.bindString(1, text.c_str()));
    ASSERT_EQ(0, insert.bindInt(2, -42));
    ASSERT_EQ(0, insert.executeAndReset());
    // SQLite keeps bindings across a reset, so both parameters are set again for every row;
    // otherwise the second row would inherit -42. Rebinding is possible only because
    // executeAndReset() has reset the statement.
    ASSERT_EQ(0, insert.bindStringCopy(1, "copied"));
    ASSERT_EQ(0, insert.bindNull(2));
    ASSERT_EQ(0, insert.executeAndReset());
    // The leading zero byte would make this an empty string if the length were taken from a
    // terminator, and 0xFF is never valid in UTF-8.
    const unsigned char bytes[] = {0x00, 0xFF, 0x10};
    ASSERT_EQ(0, insert.bindBinaryCopy(1, bytes, sizeof bytes));
    ASSERT_EQ(0, insert.bindBinary(2, bytes, sizeof bytes));
    ASSERT_EQ(0, insert.executeAndReset());

    Database::Statement select;
    ASSERT_EQ(0, select.prepare(&database_, "SELECT a, b FROM t ORDER BY id;"));
    ASSERT_EQ(1, select.executeStep());
    // Columns count from 0, whereas the parameters above count from 1.
    EXPECT_STREQ(text.c_str(), select.getColumnString(0));
    EXPECT_EQ(-42, select.getColumnInt(1));
    ASSERT_EQ(1, select.executeStep());
    EXPECT_STREQ("copied", select.getColumnString(0));
    EXPECT_TRUE(select.isNull(1));
    // NULL is reported as a null pointer, so callers must test for it before using the text.
    EXPECT_EQ(nullptr, select.getColumnString(1));
    ASSERT_EQ(1, select.executeStep());
    unsigned char out[8] = {};
    EXPECT_EQ(3, select.getColumnBinary(0, out, sizeof out));
    EXPECT_EQ(0, std::memcmp(bytes, out, 3));
    EXPECT_EQ(0, select.executeStep());
    EXPECT_EQ(0, select.reset());
    EXPECT_EQ(&database_, select.getDatabase());
}

TEST_F(DatabaseTest, ExecuteAndResetOnARowFailsButResets)
{
    ASSERT_EQ(0, database_.exec(
                     "INSERT INTO t (a) VALUES ('first');INSERT INTO t (a) VALUES ('second');"));
    Database::Statement select;
    ASSERT_EQ(0, select.prepare(&database_, "SELECT a FROM t ORDER BY id;"));
    // A returned row counts as a failure here, since executeAndReset() is meant for statements
    // that yield none. Without the reset, the next step would deliver 'second'.
    EXPECT_EQ(-1, select.executeAndReset());
    // Reset: the next step starts again at the first row.
    ASSERT_EQ(1, select.executeStep());
    EXPECT_STREQ("first", select.getColumnString(0));
}

TEST_F(DatabaseTest, ColumnBinaryIsCutToTheBuffer)
{
    ASSERT_EQ(0, database_.exec("INSERT INTO t (a, b) VALUES (x'0102030405', NULL);"));
    Database::Statement select;
    ASSERT_EQ(0, select.prepare(&database_, "SELECT a, b FROM t;"));
    ASSERT_EQ(1, select.executeStep());
    unsigned char out[3] = {};
    // The blob holds 1 to 5 and the buffer three bytes, so 1, 2, 3 are copied and the result is
    // the number copied, not the blob's full size. A NULL column gives 0.
    EXPECT_EQ(3, select.getColumnBinary(0, out, sizeof out));
    EXPECT_EQ(3, out[2]);
    EXPECT_EQ(0, select.getColumnBinary(1, out, sizeof out));
    // A length that would be negative as a signed int copies the blob only.
    unsigned char big[8] = {};
    // UINT_MAX would be -1 as an int, and a signed comparison would then pick it as the smaller
    // length. The buffer really has 8 bytes, so keep the stored blob within that when changing
    // this.
    EXPECT_EQ(5, select.getColumnBinary(0, big, UINT_MAX));
}

TEST_F(DatabaseTest, LastInsertIdKeepsTheLow32Bits)
{
    struct Case
    {
        long long rowId;
        int expected;
    };
    // The rowid is 64 bits wide and the result an int: 2^32 + 5 leaves 5, and 2^31 sets just the
    // sign bit, which reads as INT_MIN.
    const Case cases[] = {{7, 7}, {(1LL << 32) + 5, 5}, {1LL << 31, INT_MIN}};
    Database::Statement insert;
    // This statement is never executed. It only gives access to the connection, whose last rowid
    // also covers the inserts made through exec().
    ASSERT_EQ(0, insert.prepare(&database_, "INSERT INTO t (id) VALUES (?);"));
    for (const Case& c : cases) {
        ASSERT_EQ(0, database_.exec(
                         ("INSERT INTO t (id) VALUES (" + std::to_string(c.rowId) + ");").c_str()));
        EXPECT_EQ(c.expected, insert.getLastInsertId()) << c.rowId;
    }
}

TEST_F(DatabaseTest, UnpreparedStatementFailsEverything)
{
    Database::Statement statement;
    EXPECT_EQ(-1, statement.bindInt(1, 1));
    EXPECT_EQ(-1, statement.bindString(1, "x"));
    EXPECT_EQ(-1, statement.executeStep());
    EXPECT_EQ(-1, statement.executeAndReset());
    EXPECT_EQ(-1, statement.reset());
    EXPECT_EQ(nullptr, statement.getColumnString(0));
    // A failed prepare leaves the statement in the same unprepared state as one that was never
    // prepared.
    EXPECT_EQ(-1, statement.prepare(&database_, "SELECT nothing FROM nowhere;"));
    EXPECT_FALSE(statement.isPrepared());
    Database closed;
    EXPECT_EQ(-1, statement.prepare(&closed, "SELECT 1;"));
    EXPECT_EQ(-1, closed.exec("SELECT 1;"));
}

TEST_F(DatabaseTest, PreparingAgainReplacesTheStatement)
{
    Database::Statement statement;
    ASSERT_EQ(0, statement.prepare(&database_, "SELECT 1;"));
    ASSERT_EQ(0, statement.prepare(&database_, "SELECT 2;"));
    ASSERT_EQ(1, statement.executeStep());
    EXPECT_EQ(2, statement.getColumnInt(0));
    statement.reset();
}

TEST_F(DatabaseTest, CommittedTransactionKeepsItsRows)
{
    {
        Database::Transaction transaction(&database_);
        ASSERT_EQ(0, database_.exec("INSERT INTO t (a) VALUES ('kept');"));
        EXPECT_EQ(0, transaction.commit());
        // A second commit runs nothing: the transaction begun here stays open.
        ASSERT_EQ(0, database_.exec("BEGIN;INSERT INTO t (a) VALUES ('later');"));
        EXPECT_EQ(-1, transaction.commit());
        // Succeeds only while the transaction begun by hand is still open. Had the second commit()
        // run a COMMIT, SQLite would refuse this for lack of a transaction and 'later' would be in
        // the table.
        ASSERT_EQ(0, database_.exec("ROLLBACK;"));
    }
    SqlProbe probe(path_);
    EXPECT_EQ((SqlProbe::Rows{{"kept"}}), probe.query("SELECT a FROM t;"));
}

TEST_F(DatabaseTest, TransactionWithoutCommitRollsBack)
{
    {
        Database::Transaction transaction(&database_);
        ASSERT_EQ(0, database_.exec("INSERT INTO t (a) VALUES ('gone');"));
    }
    SqlProbe probe(path_);
    EXPECT_EQ("0", probe.scalar("SELECT COUNT(*) FROM t;"));
}

TEST_F(DatabaseTest, FailedCommitStaysUncommittedAndRollsBack)
{
    // The deferred constraint moves the check from the INSERT to the COMMIT. With an immediate one
    // the insert of 99, which has no parent row, would fail first and commit() would never be
    // tested on a failure.
    ASSERT_EQ(0,
              database_.exec(
                  "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                  "CREATE TABLE child (p REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"));
    {
        Database::Transaction transaction(&database_);
        ASSERT_EQ(0, database_.exec("INSERT INTO child VALUES (99);"));
        // SQLite keeps the transaction open when COMMIT fails this way, so the destructor still
        // has to roll back; it may not treat the attempt as finished.
        EXPECT_EQ(-1, transaction.commit());  // deferred foreign key fails at COMMIT
    }
    SqlProbe probe(path_);
    EXPECT_EQ("0", probe.scalar("SELECT COUNT(*) FROM child;"));
}

TEST_F(DatabaseTest, OtherThreadWaitsForATransactionInsteadOfJoiningIt)
{
    Database::Statement insert;
    ASSERT_EQ(0, insert.prepare(&database_, "INSERT INTO t (a) VALUES ('other');"));
    std::atomic<pid_t> otherThread{0};
    std::atomic<bool> done{false};
    // A plain int written by the other thread, so it may be read only after join(). The initial -2
    // is neither success nor failure and shows if the thread never stored a result.
    int result = -2;
    // Declared outside the block because the thread can finish only after the transaction has
    // ended. Joining inside the block would wait forever.
    std::thread other;
    {
        Database::Transaction transaction(&database_);
        ASSERT_EQ(0, database_.exec("INSERT INTO t (a) VALUES ('own');"));
        other = std::thread([&] {
            otherThread = currentThreadId();
            result = insert.executeAndReset();
            done = true;
        });
        // Held back by the transaction, or through where nothing held it.
        EXPECT_TRUE(waitUntil([&] { return isBlocked(otherThread) || done; }));
        EXPECT_FALSE(done);
    }  // rolled back
    other.join();
    EXPECT_EQ(0, result);
    SqlProbe probe(path_);
    // Only 'other' remains. Had the insert slipped into the open transaction, the rollback would
    // have taken it along with 'own'.
    EXPECT_EQ((SqlProbe::Rows{{"other"}}), probe.query("SELECT a FROM t;"));
}

// What LockCheck asks about the connection locks: whether the calling thread
// holds one, however deep and through whichever path it took it.
TEST_F(DatabaseTest, HeldConnectionLocksAreTheCallingThreadsOwn)
{
    const Database::HeldConnectionLocks held{};
    EXPECT_FALSE(held.isHeldByCurrentThread());
    EXPECT_EQ(EPERM, database_.getConnectionLock()->unlock());  // not held: nothing counted
    EXPECT_FALSE(held.isHeldByCurrentThread());
    {
        Database::Transaction transaction(&database_);
        EXPECT_TRUE(held.isHeldByCurrentThread());
        {
            // Locking again on the same thread must not block, and releasing this inner level must
            // leave the transaction's own hold in place.
            LockGuard again(database_.getConnectionLock());
        }
        EXPECT_TRUE(held.isHeldByCurrentThread());
        // Starts as true so that the check fails unless the thread really wrote its answer. The
        // join makes the value ready to read.
        bool elsewhere = true;
        std::thread([&] { elsewhere = held.isHeldByCurrentThread(); }).join();
        EXPECT_FALSE(elsewhere);
        EXPECT_EQ(0, transaction.commit());
        // commit() already gives the lock back, before the destructor runs. The block below covers
        // the other way out, a release by rollback.
        EXPECT_FALSE(held.isHeldByCurrentThread());
    }
    {
        Database::Transaction rolledBack(&database_);
    }
    EXPECT_FALSE(held.isHeldByCurrentThread());
}

TEST_F(DatabaseTest, BackupCopiesTheDatabase)
{
    ASSERT_EQ(0, database_.exec("INSERT INTO t (a) VALUES ('saved');"));
    const std::string copy = dir_.file("copy.sqlite3");
    EXPECT_EQ(0, database_.backup(copy.c_str()));
    SqlProbe probe(copy);
    EXPECT_EQ("saved", probe.scalar("SELECT a FROM t;"));
}

TEST_F(DatabaseTest, BackupToAnUnwritablePathFailsAndLeavesTheDatabase)
{
    ASSERT_EQ(0, database_.exec("INSERT INTO t (a) VALUES ('live');"));
    // The parent directories do not exist, so SQLite cannot create the target file. The source
    // must keep its row and stay readable.
    EXPECT_NE(0, database_.backup(dir_.file("no/such/dir/copy.sqlite3").c_str()));
    SqlProbe probe(path_);
    EXPECT_EQ("live", probe.scalar("SELECT a FROM t;"));
}

namespace {

// Records how init() drives a model: it runs the create command first and then calls
// prepareStatements(). The command pointer is stored without a copy, so the text must outlive the
// model, as the literals used here do.
class CountingModel : public Database::Model
{
public:
    explicit CountingModel(const char* create) : create_(create) {}
    const char* getCreateCommand() override { return create_; }
    int prepareStatements(Database* database) override
    {
        // Counted before preparing, so the number tells how often init() got this far, even if the
        // prepare itself fails.
        ++prepared;
        return statement.prepare(database, "SELECT COUNT(*) FROM m;");
    }
    int prepared = 0;
    Database::Statement statement;

private:
    const char* create_;
};

}  // namespace

TEST_F(DatabaseTest, ModelCreatesThenPreparesAndMayRunAgain)
{
    // IF NOT EXISTS is what lets init() run twice: a plain CREATE TABLE would fail the second
    // time, and nothing would be prepared again.
    CountingModel model("CREATE TABLE IF NOT EXISTS m (x);");
    ASSERT_EQ(0, model.init(&database_));
    ASSERT_EQ(0, database_.exec("INSERT INTO m VALUES (1);"));
    ASSERT_EQ(0, model.init(&database_));
    EXPECT_EQ(2, model.prepared);
    ASSERT_EQ(1, model.statement.executeStep());
    EXPECT_EQ(1, model.statement.getColumnInt(0));  // rows kept
    model.statement.reset();
}

TEST_F(DatabaseTest, ModelWithAFailingCreatePreparesNothing)
{
    CountingModel model("CREATE TABLE broken (;");
    EXPECT_EQ(-1, model.init(&database_));
    EXPECT_EQ(0, model.prepared);
    EXPECT_EQ(-1, model.init(nullptr));
}
