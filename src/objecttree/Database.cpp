/*
 * Wraps one SQLite connection, its prepared statements and its transactions around a shared
 * recursive lock. A statement is prepared, bound, stepped, read and reset in that order; stepping
 * takes the lock, as do exec, close and backup, while binding and reading columns do not. A
 * transaction keeps the lock from its constructor until commit or rollback, so its own thread
 * re-enters it at every step and other threads wait. A per-thread counter follows the lock so that
 * code can ask whether the current thread holds one.
 */
#include "objecttree/Database.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {
// Without SQLITE_OPEN_CREATE a read-only open of a missing file fails instead of creating it.
constexpr int kReadOnlyFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX;
constexpr int kReadWriteFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;

// Each lock and unlock of a connection lock by this thread, counted.
thread_local unsigned int connectionLocksHeld = 0;
}  // namespace

int Database::ConnectionLock::lock()
{
    // Counted only on success, and once per recursive level: a transaction that runs one exec goes
    // 1, 2, 1 and back to 0 at its end.
    const int result = RecursiveMutex::lock();
    if (result == 0) {
        ++connectionLocksHeld;
    }
    return result;
}

int Database::ConnectionLock::unlock()
{
    const int result = RecursiveMutex::unlock();
    // A failed unlock released nothing, so the count must stay as it is.
    if (result == 0) {
        --connectionLocksHeld;
    }
    return result;
}

bool Database::HeldConnectionLocks::isHeldByCurrentThread() const
{
    return connectionLocksHeld != 0;
}

Database::Database() = default;

Database::~Database()
{
    // A statement still prepared refuses the close; the connection then
    // goes once that statement is finalized instead of staying open for good.
    if (handle_ != nullptr && close() != 0) {
        sqlite3_close_v2(handle_);
    }
}

int Database::open(const char* path, bool readOnly, LogCallback logCallback,
                   bool extendedResultCodes)
{
    // A second connection would orphan the first and its statements.
    if (handle_ != nullptr) {
        errno = EBUSY;
        return -1;
    }
    if (path == nullptr || path[0] == '\0') {
        errno = EINVAL;
        return -1;
    }
    const int flags = readOnly ? kReadOnlyFlags : kReadWriteFlags;
    if (logCallback != nullptr) {
        // Accepted only before SQLite initialises itself; ignored after.
        sqlite3_config(SQLITE_CONFIG_LOG, logCallback, nullptr);
    }
    // The handle comes back even on failure; it stays here and is closed by
    // the destructor.
    if (sqlite3_open_v2(path, &handle_, flags, nullptr) != SQLITE_OK) {
        return -1;
    }
    if (extendedResultCodes && sqlite3_extended_result_codes(handle_, 1) != SQLITE_OK) {
        return -1;
    }
    // This setting and the next belong to the connection, not to the file, so every open has to
    // issue them again.
    if (exec("PRAGMA synchronous=FULL;") != 0) {
        return -1;
    }
    // The cascade from nodes to props depends on it.
    if (exec("PRAGMA foreign_keys=ON;") != 0) {
        return -1;
    }
    return 0;
}

int Database::close()
{
    // SQLite refuses to close while statements are unfinalized; handle_ is then kept, so the
    // connection stays usable and close can be tried again. Closing with no handle succeeds.
    LockGuard guard(&connectionLock_);
    if (sqlite3_close(handle_) != SQLITE_OK) {
        return -1;
    }
    handle_ = nullptr;
    return 0;
}

int Database::exec(const char* sql, ExecCallback callback, void* callbackArgument,
                   char** errorMessage)
{
    if (handle_ == nullptr) {
        return -1;
    }
    LockGuard guard(&connectionLock_);
    return sqlite3_exec(handle_, sql, callback, callbackArgument, errorMessage) == SQLITE_OK ? 0
                                                                                             : -1;
}

int Database::backup(const char* targetPath)
{
    sqlite3* target = nullptr;
    int result = sqlite3_open(targetPath, &target);
    if (result == SQLITE_OK) {
        // Waits for another thread's transaction, so the copy never holds
        // its uncommitted pages.
        LockGuard guard(&connectionLock_);
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", handle_, "main");
        if (backup != nullptr) {
            // -1 copies all remaining pages in a single step, so the lock is held for the whole
            // copy.
            sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
        }
        // A failed init, step or finish leaves its error on the target connection, so this one
        // query covers all three.
        result = sqlite3_errcode(target);
    }
    // A failed open can still hand back a handle, so the close runs on every path.
    sqlite3_close(target);
    return result;
}

const char* Database::getLastErrorMessage()
{
    return sqlite3_errmsg(handle_);
}

int Database::getExtendedErrorCode()
{
    return sqlite3_extended_errcode(handle_);
}

Database::Statement::~Statement()
{
    finalize();
}

void Database::Statement::finalize()
{
    if (statement_ != nullptr) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

int Database::Statement::prepare(Database* database, const char* sql)
{
    database_ = database;
    // The old statement goes first, so a failed prepare leaves none and later calls take their
    // null branch.
    finalize();
    if (database == nullptr || database->handle_ == nullptr) {
        return -1;
    }
    return sqlite3_prepare_v2(database->handle_, sql, -1, &statement_, nullptr) == SQLITE_OK ? 0
                                                                                             : -1;
}

int Database::Statement::bindBinary(int index, const unsigned char* data, unsigned int length)
{
    if (statement_ == nullptr) {
        return -1;
    }
    return sqlite3_bind_blob(statement_, index, data, static_cast<int>(length), SQLITE_STATIC) ==
                   SQLITE_OK
               ? 0
               : -1;
}

int Database::Statement::bindBinaryCopy(int index, const unsigned char* data, unsigned int length)
{
    if (statement_ == nullptr) {
        return -1;
    }
    return sqlite3_bind_blob(statement_, index, data, static_cast<int>(length), SQLITE_TRANSIENT) ==
                   SQLITE_OK
               ? 0
               : -1;
}

int Database::Statement::bindString(int index, const char* text)
{
    if (statement_ == nullptr) {
        return -1;
    }
    // -1 makes SQLite read up to the terminating zero. A null text binds SQL NULL. Parameter
    // indexes start at 1, column indexes at 0.
    return sqlite3_bind_text(statement_, index, text, -1, SQLITE_STATIC) == SQLITE_OK ? 0 : -1;
}

int Database::Statement::bindStringCopy(int index, const char* text)
{
    if (statement_ == nullptr) {
        return -1;
    }
    return sqlite3_bind_text(statement_, index, text, -1, SQLITE_TRANSIENT) == SQLITE_OK ? 0 : -1;
}

int Database::Statement::bindInt(int index, int value)
{
    if (statement_ == nullptr) {
        return -1;
    }
    return sqlite3_bind_int(statement_, index, value) == SQLITE_OK ? 0 : -1;
}

int Database::Statement::bindNull(int index)
{
    if (statement_ == nullptr) {
        return -1;
    }
    return sqlite3_bind_null(statement_, index) == SQLITE_OK ? 0 : -1;
}

int Database::Statement::executeStep()
{
    if (statement_ == nullptr) {
        return -1;
    }
    // A non-null statement_ implies a successful prepare, which also set database_.
    LockGuard guard(&database_->connectionLock_);
    switch (sqlite3_step(statement_)) {
        case SQLITE_ROW:
            return 1;
        case SQLITE_DONE:
            return 0;
        default:
            return -1;
    }
}

int Database::Statement::executeAndReset()
{
    if (statement_ == nullptr) {
        return -1;
    }
    // A statement that yields a row returns 1 here and so counts as failure. The reset comes on
    // every outcome, because SQLite refuses new bindings on a statement that is still mid-run.
    const int step = executeStep();
    reset();
    return step == 0 ? 0 : -1;
}

int Database::Statement::getColumnBinary(int column, unsigned char* buffer,
                                         unsigned int bufferLength)
{
    if (statement_ == nullptr) {
        return 0;
    }
    const void* blob = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    // An SQL NULL and a zero-length blob both end here and give 0; isNull tells them apart.
    if (blob == nullptr || size <= 0) {
        return 0;
    }
    // Compared unsigned: a huge buffer length must not turn negative.
    const unsigned int count = static_cast<unsigned int>(size) < bufferLength
                                   ? static_cast<unsigned int>(size)
                                   : bufferLength;
    std::memcpy(buffer, blob, count);
    // The result is the number of bytes copied, not the stored size: a 40-byte blob read into a
    // 16-byte buffer gives 16.
    return static_cast<int>(count);
}

const char* Database::Statement::getColumnString(int column)
{
    if (statement_ == nullptr) {
        return nullptr;
    }
    // The text belongs to SQLite and lasts only until the next step, reset or finalize, so copy it
    // to keep it. An SQL NULL gives nullptr.
    return reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
}

int Database::Statement::getColumnInt(int column)
{
    if (statement_ == nullptr) {
        return 0;
    }
    return sqlite3_column_int(statement_, column);
}

bool Database::Statement::isNull(int column)
{
    if (statement_ == nullptr) {
        return true;
    }
    // Ask before reading the column through another getter: once SQLite has converted the value,
    // its reported type is undefined.
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int Database::Statement::getLastInsertId()
{
    if (database_ == nullptr || database_->handle_ == nullptr) {
        return 0;
    }
    const auto rowId = static_cast<std::uint64_t>(sqlite3_last_insert_rowid(database_->handle_));
    // Row id 4294967297 (0x100000001) comes back as 1.
    return static_cast<int>(static_cast<std::uint32_t>(rowId & 0xFFFFFFFFu));
}

int Database::Statement::reset()
{
    if (statement_ == nullptr) {
        return -1;
    }
    // SQLite repeats the error of the last step here, so -1 can mean that the step failed although
    // the statement was reset. Bindings survive a reset.
    return sqlite3_reset(statement_) == SQLITE_OK ? 0 : -1;
}

Database::Transaction::Transaction(Database* database) : database_(database)
{
    // Locked before BEGIN, so no other thread's statement can slip in between; the exec below
    // takes the same lock again recursively.
    database_->connectionLock_.lock();
    // A failed BEGIN shows up as a failed COMMIT.
    database_->exec("BEGIN");
}

Database::Transaction::~Transaction()
{
    if (!committed_) {
        database_->exec("ROLLBACK");
        database_->connectionLock_.unlock();
    }
}

int Database::Transaction::commit()
{
    if (committed_) {
        return -1;
    }
    if (database_->exec("COMMIT") != 0) {
        // The lock stays held and committed_ stays false, so the destructor still rolls back and
        // unlocks.
        return -1;
    }
    committed_ = true;
    database_->connectionLock_.unlock();
    return 0;
}

int Database::Model::init(Database* database)
{
    // The tables must exist first: SQLite compiles a statement against the current schema and
    // fails on an unknown table.
    if (database == nullptr || database->exec(getCreateCommand()) != 0) {
        return -1;
    }
    return prepareStatements(database);
}
