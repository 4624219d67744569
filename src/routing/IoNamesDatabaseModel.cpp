/*
 * Reads, writes and deletes port names through three prepared statements that all callers share.
 * prepareStatements() has to run first; until then the operations report failure, or no name. Each
 * operation locks, binds the port and layer, executes and resets its statement so that the next
 * caller finds it ready.
 */
#include "routing/IoNamesDatabaseModel.h"

#include "runtime/LockGuard.h"

#include <cstring>

namespace {

// The blanks are part of the stored schema text.
const char* const kCreateIoNames =
    "CREATE TABLE IF NOT EXISTS `ionames` (   `port` INTEGER ,   `layer` INTEGER,   `value`,   "
    "PRIMARY KEY (`port`, `layer`) ON CONFLICT REPLACE);";

}  // namespace

IoNamesDatabaseModel* IoNamesDatabaseModel::getInstance()
{
    return TableModelInstance<IoNamesDatabaseModel>::get();
}

IoNamesDatabaseModel::~IoNamesDatabaseModel()
{
    TableModelInstance<IoNamesDatabaseModel>::forget(this);
}

const char* IoNamesDatabaseModel::getCreateCommand()
{
    return kCreateIoNames;
}

int IoNamesDatabaseModel::prepareStatements(Database* database)
{
    database_ = database;
    // The first prepare that fails ends the sequence with -1, and the result of the last one is
    // passed on as it is.
    if (select_.prepare(database, "SELECT `value` FROM `ionames` WHERE `port`=? AND `layer`=?;") !=
            0 ||
        insert_.prepare(
            database, "INSERT INTO `ionames` (`port`, `layer`, `value`) VALUES (?, ?, ?);") != 0) {
        return -1;
    }
    return delete_.prepare(database, "DELETE FROM `ionames` WHERE `port`=? AND `layer`=?;");
}

// The three SQL texts all take the port as parameter 1 and the layer as parameter 2, which is what
// lets them share this. A failed bind resets the statement here, so callers can simply return.
// They must hold the locks.
int IoNamesDatabaseModel::bindKey(Database::Statement& statement, uint32_t port, uint8_t layer)
{
    if (statement.bindInt(1, static_cast<int>(port)) != 0 || statement.bindInt(2, layer) != 0) {
        statement.reset();
        return -1;
    }
    return 0;
}

bool IoNamesDatabaseModel::hasPortName(uint32_t port, uint8_t layer)
{
    if (database_ == nullptr) {
        return false;
    }
    LockGuard connection(database_->getConnectionLock());
    LockGuard guard(mutex_);
    if (bindKey(select_, port, layer) != 0) {
        return false;
    }
    // The step result is kept across the reset: 1 means a row was found, 0 none, and a negative
    // value a failure.
    const int step = select_.executeStep();
    select_.reset();
    return step == 1;
}

int IoNamesDatabaseModel::getPortName(uint32_t port, uint8_t layer, char* buffer, unsigned int size)
{
    if (database_ == nullptr || buffer == nullptr || size == 0) {
        return -1;
    }
    LockGuard connection(database_->getConnectionLock());
    LockGuard guard(mutex_);
    if (bindKey(select_, port, layer) != 0) {
        return -1;
    }
    const int step = select_.executeStep();
    if (step < 0) {
        select_.reset();
        return -1;
    }
    // Emptied only once the query has succeeded, so a failed bind or step leaves the caller's
    // buffer untouched.
    buffer[0] = '\0';
    if (step == 1) {
        const char* value = select_.getColumnString(0);
        // A row whose value is NULL still counts as found: the buffer stays empty and the result
        // is 1.
        if (value != nullptr) {
            // strncpy adds no terminator when it cuts, hence the explicit one. With size 8,
            // "Projector" becomes "Project". The copy is made before the reset gives up the row.
            std::strncpy(buffer, value, size - 1);
            buffer[size - 1] = '\0';
        }
    }
    if (select_.reset() != 0) {
        return -1;
    }
    return step == 1 ? 1 : 0;
}

// Also serves to rename: the table's ON CONFLICT REPLACE makes the insert displace an existing row
// with the same port and layer.
int IoNamesDatabaseModel::setPortName(uint32_t port, uint8_t layer, const char* text)
{
    if (database_ == nullptr) {
        return -1;
    }
    LockGuard connection(database_->getConnectionLock());
    LockGuard guard(mutex_);
    if (bindKey(insert_, port, layer) != 0) {
        return -1;
    }
    if (insert_.bindStringCopy(3, text) != 0) {
        insert_.reset();
        return -1;
    }
    return insert_.executeAndReset();
}

int IoNamesDatabaseModel::removePortName(uint32_t port, uint8_t layer)
{
    if (database_ == nullptr) {
        return -1;
    }
    LockGuard connection(database_->getConnectionLock());
    LockGuard guard(mutex_);
    if (bindKey(delete_, port, layer) != 0) {
        return -1;
    }
    // Deleting a name that does not exist is no error in SQL; it just matches no row.
    return delete_.executeAndReset();
}
