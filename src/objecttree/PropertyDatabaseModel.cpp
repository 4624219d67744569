#include "objecttree/PropertyDatabaseModel.h"

#include "objecttree/NodeDatabaseModel.h"
#include "runtime/CpuLog.h"
#include "runtime/LockCheck.h"

#include <cstring>
#include <mutex>
#include <string>

PropertyDatabaseModel* PropertyDatabaseModel::instance = nullptr;
const char* const PropertyDatabaseModel::kSelectNodeIdSql =
    "SELECT `id` FROM `nodes` WHERE `parent`=? AND `name`=?;";
const char* const PropertyDatabaseModel::kSelectValueSql =
    "SELECT `value` FROM `props` WHERE `nodeid`=? AND `prop`=?;";
Log* PropertyDatabaseModel::log = nullptr;

namespace {
std::mutex instanceMutex;
}  // namespace

// The connection lock of the model's database, then the model mutex. The
// database may be swapped by a repeated init, so it is checked again once
// both are held.
class PropertyDatabaseModel::Hold
{
public:
    explicit Hold(PropertyDatabaseModel& model) : model_(model)
    {
        LockCheck::assertNotHeld(model_.mutex_, "the property model's mutex");
        for (;;) {
            database_ = model_.database_.load();
            if (database_ != nullptr) {
                database_->getConnectionLock()->lock();
            }
            model_.mutex_.lock();
            if (database_ == model_.database_.load()) {
                return;
            }
            model_.mutex_.unlock();
            if (database_ != nullptr) {
                database_->getConnectionLock()->unlock();
            }
        }
    }
    ~Hold()
    {
        model_.mutex_.unlock();
        if (database_ != nullptr) {
            database_->getConnectionLock()->unlock();
        }
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    PropertyDatabaseModel& model_;
    Database* database_ = nullptr;
};

PropertyDatabaseModel* PropertyDatabaseModel::getInstance()
{
    std::lock_guard<std::mutex> guard(instanceMutex);
    if (instance == nullptr) {
        instance = new PropertyDatabaseModel();
    }
    return instance;
}

Log* PropertyDatabaseModel::getLog()
{
    return log != nullptr ? log : CpuLog::getLog();
}

PropertyDatabaseModel::~PropertyDatabaseModel()
{
    std::lock_guard<std::mutex> guard(instanceMutex);
    if (instance == this) {
        instance = nullptr;
    }
}

int PropertyDatabaseModel::init(Database* database)
{
    return NodeDatabaseModel::createTables(database) != 0 ? -1 : prepareStatements(database);
}

const char* PropertyDatabaseModel::getCreateCommand()
{
    return NodeDatabaseModel::createCommand;
}

int PropertyDatabaseModel::prepareStatements(Database* database)
{
    if (database == nullptr) {
        return -1;
    }
    LockGuard connection(database->getConnectionLock());
    LockGuard guard(&mutex_);
    const bool prepared = selectNodeId_.isPrepared() && insertNode_.isPrepared() &&
                          selectValue_.isPrepared() && insertValue_.isPrepared() &&
                          deleteValue_.isPrepared();
    if (prepared && database_.load() == database) {
        return 0;
    }
    // Another thread may be inside an operation on the old database: it
    // holds the mutex, so the swap waits for it; the old connection lock is
    // not needed for that.
    int result = 0;
    if (selectNodeId_.prepare(database, kSelectNodeIdSql) != 0) {
        result = -1;
    }
    if (insertNode_.prepare(database, "INSERT INTO `nodes` (`parent`, `name`) VALUES(?, ?);") !=
        0) {
        result = -1;
    }
    if (selectValue_.prepare(database, kSelectValueSql) != 0) {
        result = -1;
    }
    if (insertValue_.prepare(
            database, "INSERT INTO `props` (`nodeid`, `prop`, `value`) VALUES (?, ?, ?);") != 0) {
        result = -1;
    }
    if (deleteValue_.prepare(database, "DELETE FROM `props` WHERE `nodeid`=? AND `prop`=?;") != 0) {
        result = -1;
    }
    database_.store(database);
    return result;
}

unsigned int PropertyDatabaseModel::getNodeId(const char* nodePath)
{
    if (nodePath == nullptr) {
        return 0;
    }
    // Every row is stored split at the last "/" of its path, so its parent
    // part and name find the same rows as the joined path would, without
    // joining two texts for each row read.
    const char* slash = std::strrchr(nodePath, '/');
    if (slash == nullptr) {
        return 0;
    }
    const std::string parent(nodePath, static_cast<size_t>(slash - nodePath) + 1);
    const char* name = slash + 1;

    Hold hold(*this);
    if (selectNodeId_.bindString(1, parent.c_str()) != 0 ||
        selectNodeId_.bindString(2, name) != 0) {
        return 0;
    }
    // A failed step counts as no row: the insert is tried. The first row
    // wins when several carry the path.
    unsigned int id = 0;
    if (selectNodeId_.executeStep() == 1) {
        id = static_cast<unsigned int>(selectNodeId_.getColumnInt(0));
    }
    selectNodeId_.reset();
    if (id != 0) {
        return id;
    }
    if (parent.size() >= kMaxParentPathSize) {
        return 0;
    }
    if (insertNode_.bindString(1, parent.c_str()) != 0 || insertNode_.bindString(2, name) != 0) {
        return 0;
    }
    if (insertNode_.executeAndReset() != 0) {
        return 0;
    }
    // Still under both locks: this is the row just inserted.
    return static_cast<unsigned int>(insertNode_.getLastInsertId());
}

int PropertyDatabaseModel::getValue(unsigned int nodeId, const char* property, char* buffer,
                                    unsigned int bufferLength)
{
    if (buffer == nullptr || bufferLength == 0) {
        return -1;
    }
    Hold hold(*this);
    if (selectValue_.bindInt(1, static_cast<int>(nodeId)) != 0 ||
        selectValue_.bindString(2, property) != 0) {
        return -1;
    }
    const int step = selectValue_.executeStep();
    if (step < 0) {
        selectValue_.reset();
        return -1;
    }
    buffer[0] = '\0';
    if (step == 1) {
        const char* value = selectValue_.getColumnString(0);
        if (value != nullptr) {
            std::strncpy(buffer, value, bufferLength);
            buffer[bufferLength - 1] = '\0';
        }
    }
    if (selectValue_.reset() != 0) {
        return -1;
    }
    return step;
}

int PropertyDatabaseModel::setValue(unsigned int nodeId, const char* property, const char* value)
{
    Hold hold(*this);
    if (insertValue_.bindInt(1, static_cast<int>(nodeId)) != 0 ||
        insertValue_.bindString(2, property) != 0 || insertValue_.bindString(3, value) != 0) {
        return -1;
    }
    return insertValue_.executeAndReset();
}

int PropertyDatabaseModel::removeProperty(unsigned int nodeId, const char* property)
{
    Hold hold(*this);
    if (deleteValue_.bindInt(1, static_cast<int>(nodeId)) != 0 ||
        deleteValue_.bindString(2, property) != 0) {
        return -1;
    }
    return deleteValue_.executeAndReset();
}
