/*
 * Stores port settings as text rows and replays those of a port range to a callback. Writing and
 * deleting each run one prepared statement under the locks. A reload works in two phases: it first
 * gathers the matching rows into a local list, then releases the locks and hands them over one by
 * one. The statements must have been prepared before any of this works.
 */
#include "routing/IoSettingsDatabaseModel.h"

#include "runtime/LockGuard.h"

#include <string>
#include <vector>

namespace {

// The blanks are part of the stored schema text.
const char* const kCreateIoSettings =
    "CREATE TABLE IF NOT EXISTS `iosettings` (   `port` INTEGER,   `boardType`,   `layer` "
    "INTEGER,   `node`,   `property`,   `value`,  PRIMARY KEY (`port`, `layer`, `node`, "
    "`property`) ON CONFLICT REPLACE);";

// Owns copies of one row's texts, because they are used after the statement has moved on and the
// locks are released.
struct Setting
{
    std::string node;
    std::string property;
    std::string value;
};

}  // namespace

IoSettingsDatabaseModel* IoSettingsDatabaseModel::getInstance()
{
    return TableModelInstance<IoSettingsDatabaseModel>::get();
}

IoSettingsDatabaseModel::~IoSettingsDatabaseModel()
{
    TableModelInstance<IoSettingsDatabaseModel>::forget(this);
}

const char* IoSettingsDatabaseModel::getCreateCommand()
{
    return kCreateIoSettings;
}

int IoSettingsDatabaseModel::prepareStatements(Database* database)
{
    database_ = database;
    if (insert_.prepare(database,
                        "INSERT INTO `iosettings` (`port`, `layer`, `node`, `property`, `value`, "
                        "`boardType`) VALUES (?, ?, ?, ?, ?, ?);") != 0 ||
        selectRange_.prepare(database,
                             "SELECT `node`, `property`, `value` FROM `iosettings` WHERE "
                             "?<=`port` AND `port`<? AND `boardType`=? AND `layer`=?;") != 0) {
        return -1;
    }
    return deletePort_.prepare(database, "DELETE FROM `iosettings` WHERE `port`=? AND `layer`=?;");
}

int IoSettingsDatabaseModel::setValue(uint32_t port, const char* boardType, uint8_t layer,
                                      const char* node, const char* property, const char* value)
{
    if (database_ == nullptr) {
        return -1;
    }
    LockGuard connection(database_->getConnectionLock());
    LockGuard guard(mutex_);
    // The board type is the second argument but parameter 6, following the column order of the
    // INSERT. The first bind that fails stops the chain, and the reset leaves the statement ready
    // for the next call without a row being written.
    if (insert_.bindInt(1, static_cast<int>(port)) != 0 || insert_.bindInt(2, layer) != 0 ||
        insert_.bindStringCopy(3, node) != 0 || insert_.bindStringCopy(4, property) != 0 ||
        insert_.bindStringCopy(5, value) != 0 || insert_.bindStringCopy(6, boardType) != 0) {
        insert_.reset();
        return -1;
    }
    return insert_.executeAndReset();
}

int IoSettingsDatabaseModel::reloadValuesForRange(uint32_t firstPort, uint32_t count,
                                                  const char* boardType, uint8_t layer,
                                                  ReloadInterface* reloadInterface)
{
    if (database_ == nullptr || reloadInterface == nullptr) {
        return -1;
    }
    // Bound as 64-bit wide sums would be; the port column never holds more
    // than 16 bits, so an end past the int range means "to the last port".
    const uint64_t end = static_cast<uint64_t>(firstPort) + count;
    // The end is exclusive: first port 65 with count 32 gives 97 and covers ports 65 to 96, and a
    // count of 0 matches nothing. First port 1 with count 0xFFFFFFFF gives 0x100000000, which is
    // limited to 0x7FFFFFFF; a 32-bit sum would have wrapped to 0 and matched no port.
    const int endColumn = end > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(end);
    std::vector<Setting> settings;
    int result = 0;
    {
        LockGuard connection(database_->getConnectionLock());
        // Guards selectRange_, which no other operation executes; mutex_ guards the insert and
        // delete statements.
        LockGuard reload(reloadMutex_);
        if (selectRange_.bindInt(1, static_cast<int>(firstPort)) != 0 ||
            selectRange_.bindInt(2, endColumn) != 0 ||
            selectRange_.bindStringCopy(3, boardType) != 0 || selectRange_.bindInt(4, layer) != 0) {
            selectRange_.reset();
            // Leaves before anything was read, so the receiver is not called at all.
            return -1;
        }
        for (;;) {
            const int step = selectRange_.executeStep();
            // 0 is the regular end of the rows, and a negative step is a failure. Either way the
            // rows gathered so far are kept.
            if (step <= 0) {
                result = step < 0 ? -1 : 0;
                break;
            }
            const char* node = selectRange_.getColumnString(0);
            const char* property = selectRange_.getColumnString(1);
            const char* value = selectRange_.getColumnString(2);
            // A std::string must not be built from a null pointer, so a row with a missing text
            // ends the read before it is copied.
            if (node == nullptr || property == nullptr || value == nullptr) {
                result = -1;
                break;
            }
            settings.push_back({node, property, value});
        }
        // A failing reset turns an otherwise complete read into -1, though its rows are still
        // replayed.
        if (selectRange_.reset() != 0 && result == 0) {
            result = -1;
        }
    }
    // Runs after a broken-off read too, with the rows collected until then. The query has no ORDER
    // BY, so a receiver must not rely on the order of the settings.
    for (const Setting& setting : settings) {
        reloadInterface->reloadProperty(setting.node.c_str(), setting.property.c_str(),
                                        setting.value.c_str());
    }
    return result;
}

// Clears the port's settings on this layer for all nodes, properties and board types, since the
// DELETE filters by port and layer only.
int IoSettingsDatabaseModel::removeAllProperties(uint32_t port, uint8_t layer)
{
    if (database_ == nullptr) {
        return -1;
    }
    LockGuard connection(database_->getConnectionLock());
    LockGuard guard(mutex_);
    if (deletePort_.bindInt(1, static_cast<int>(port)) != 0 || deletePort_.bindInt(2, layer) != 0) {
        deletePort_.reset();
        return -1;
    }
    return deletePort_.executeAndReset();
}
