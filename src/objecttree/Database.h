#pragma once

#include "runtime/LockGuard.h"
#include "runtime/RecursiveMutex.h"

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection, opened in serialized mode, and the thin layer every
// access goes through. Results are 0 (or a count) for success and -1 for
// failure; nothing here logs, callers decide what to report.
//
// The connection lock makes a transaction belong to the thread that began
// it: every statement step and every exec takes the lock, and a Transaction
// holds it from BEGIN to COMMIT or ROLLBACK, so another thread's statement
// waits instead of joining (and being rolled back with) a transaction that
// is not its own. Lock order: a property's lock, then the connection lock,
// then the lock of a table model. Code that sets properties inside a
// transaction therefore makes them and takes their locks before it begins
// (PropertyDatabaseContainer asserts it).
class Database
{
public:
    class Statement;
    class Transaction;
    class Initializer;
    class Model;

    using LogCallback = void (*)(void* context, int code, const char* message);
    using ExecCallback = int (*)(void* argument, int columns, char** values, char** names);

    Database();
    virtual ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A read-write open creates a missing file. A null or empty path is
    // refused: SQLite would open a private temporary database for it, and
    // every setting written there would be lost at close.
    virtual int open(const char* path, bool readOnly, LogCallback logCallback,
                     bool extendedResultCodes);

    int close();
    int exec(const char* sql, ExecCallback callback = nullptr, void* callbackArgument = nullptr,
             char** errorMessage = nullptr);

    // Copies the live database into the file at targetPath; SQLite's own
    // result code (0 on success).
    int backup(const char* targetPath);

    const char* getLastErrorMessage();
    int getExtendedErrorCode();

    bool isOpen() const { return handle_ != nullptr; }

    // Held by transactions and statement steps; table models hold it across
    // a whole bind-step-reset sequence before taking their own lock.
    Lock* getConnectionLock() { return &connectionLock_; }

    // The connection locks the calling thread holds, of every database, as
    // one lock for LockCheck: a lock that comes before the connection lock
    // must not be taken while this is held.
    class HeldConnectionLocks
    {
    public:
        bool isHeldByCurrentThread() const;
    };

private:
    friend class Statement;

    // Counts, per thread, how deep it holds connection locks.
    class ConnectionLock : public RecursiveMutex
    {
    public:
        ConnectionLock() : RecursiveMutex(LockPlace::databaseConnection) {}
        int lock() override;
        int unlock() override;
    };

    sqlite3* handle_ = nullptr;
    ConnectionLock connectionLock_;
};

// A prepared statement, owned: finalized when replaced or destroyed. It has
// no lock of its own; whoever shares one between threads serialises every
// bind-step-reset sequence.
class Database::Statement
{
public:
    Statement() = default;
    ~Statement();

    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int prepare(Database* database, const char* sql);

    // The plain forms let SQLite use the caller's bytes, which must stay
    // valid until the statement is reset or rebound; the copy forms do not.
    int bindBinary(int index, const unsigned char* data, unsigned int length);
    int bindBinaryCopy(int index, const unsigned char* data, unsigned int length);
    int bindString(int index, const char* text);
    int bindStringCopy(int index, const char* text);
    int bindInt(int index, int value);
    int bindNull(int index);

    // 1 a row is ready, 0 done, -1 anything else; never resets.
    int executeStep();
    // Steps once and always resets; 0 only when the statement completed.
    int executeAndReset();

    int getColumnBinary(int column, unsigned char* buffer, unsigned int bufferLength);
    const char* getColumnString(int column);
    int getColumnInt(int column);
    bool isNull(int column);

    // Row id of the last INSERT on the connection, cut to its low 32 bits.
    int getLastInsertId();

    int reset();
    Database* getDatabase() { return database_; }
    bool isPrepared() const { return statement_ != nullptr; }

private:
    void finalize();

    Database* database_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// BEGIN at construction, ROLLBACK at destruction unless committed. Holds the
// connection lock for its whole life, so it must end on the thread that
// began it (it is a scoped object).
class Database::Transaction
{
public:
    explicit Transaction(Database* database);
    ~Transaction();

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    int commit();

private:
    Database* database_;
    bool committed_ = false;
};

// Everything the database bootstrap initialises.
class Database::Initializer
{
public:
    virtual int init(Database* database) = 0;
    virtual ~Initializer() = default;
};

// Base of every table model: creates the tables (the texts use
// "IF NOT EXISTS", so init may run again) and prepares the statements.
class Database::Model : public Database::Initializer
{
public:
    int init(Database* database) override;
    ~Model() override = default;
    virtual const char* getCreateCommand() = 0;
    virtual int prepareStatements(Database* database) = 0;
};
