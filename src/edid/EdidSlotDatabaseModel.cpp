/*
 * Reads, writes and deletes one blob per slot through three statements that are prepared once and
 * reused. prepareStatements has to run first, as the operations return -1 while database_ is null.
 * Each operation then binds, executes and resets under both locks.
 */
#include "edid/EdidSlotDatabaseModel.h"

#include "runtime/LockGuard.h"

#include <cstring>

// Copies the pointers and not the characters, so the SQL strings must outlive the model.
EdidSlotDatabaseModel::EdidSlotDatabaseModel(const Texts& texts) : texts_(texts) {}

EdidSlotDatabaseModel::~EdidSlotDatabaseModel() = default;

const char* EdidSlotDatabaseModel::getCreateCommand()
{
    return texts_.create;
}

int EdidSlotDatabaseModel::prepareStatements(Database* database)
{
    database_ = database;
    if (select_.prepare(database, texts_.select) != 0) {
        return -1;
    }
    if (insert_.prepare(database, texts_.insert) != 0) {
        return -1;
    }
    return delete_.prepare(database, texts_.remove);
}

int EdidSlotDatabaseModel::getSlot(unsigned slot, unsigned char* buffer, unsigned length)
{
    if (database_ == nullptr || buffer == nullptr) {
        return -1;
    }
    LockGuard connection(database_->getConnectionLock());
    LockGuard guard(mutex_);
    if (select_.bindInt(1, static_cast<int>(slot)) != 0) {
        // Failure paths reset too, so the shared statement does not carry a half-finished run into
        // the next call.
        select_.reset();
        return -1;
    }
    const int step = select_.executeStep();
    if (step < 0) {
        select_.reset();
        return -1;
    }
    int copied = 0;
    // A step of 1 means a row was found. Without one, copied stays 0 and the buffer is cleared
    // below.
    if (step == 1 && !select_.isNull(0)) {
        copied = select_.getColumnBinary(0, buffer, length);
    }
    if (copied <= 0) {
        std::memset(buffer, 0, length);
    }
    return select_.reset() == 0 ? 0 : -1;
}

int EdidSlotDatabaseModel::setSlot(unsigned slot, const unsigned char* data, unsigned length)
{
    if (database_ == nullptr) {
        return -1;
    }
    LockGuard connection(database_->getConnectionLock());
    LockGuard guard(mutex_);
    // The result is kept so that both bindings share one failure path with its reset.
    const int bound =
        data != nullptr ? insert_.bindBinaryCopy(2, data, length) : insert_.bindNull(2);
    if (insert_.bindInt(1, static_cast<int>(slot)) != 0 || bound != 0) {
        insert_.reset();
        return -1;
    }
    return insert_.executeAndReset() == 0 ? 0 : -1;
}

int EdidSlotDatabaseModel::clearSlot(unsigned slot)
{
    if (database_ == nullptr) {
        return -1;
    }
    LockGuard connection(database_->getConnectionLock());
    LockGuard guard(mutex_);
    if (delete_.bindInt(1, static_cast<int>(slot)) != 0) {
        delete_.reset();
        return -1;
    }
    return delete_.executeAndReset() == 0 ? 0 : -1;
}
