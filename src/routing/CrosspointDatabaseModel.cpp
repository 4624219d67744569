/*
 * Stores and reloads a layer's connections and its ports' mute and lock flags through five
 * prepared SQLite statements that are reused for every call. prepareStatements has to run first:
 * while database_ is null, each save, delete and load returns -1. After that an operation takes
 * the connection lock and its table's mutex, binds its values, and either executes once or walks
 * the rows with readRows. Port ids and types are converted on the way into the table and back on
 * the way out.
 */
#include "routing/CrosspointDatabaseModel.h"

#include "runtime/LockGuard.h"

#include <cstring>

namespace {

// The exact texts are the stored schema.
const char* const kCreateCommand =
    "CREATE TABLE IF NOT EXISTS crosspoint_state (layer TEXT,dst_port_id INTEGER,dst_port_type "
    "TEXT,src_port_id INTEGER,src_port_type TEXT,PRIMARY KEY(layer, dst_port_id, "
    "dst_port_type));"
    "CREATE TABLE IF NOT EXISTS crosspoint_port_settings (layer TEXT,port_id INTEGER,port_type "
    "TEXT,muted_src INTEGER,muted_dst INTEGER,locked_src INTEGER,locked_dst INTEGER,PRIMARY "
    "KEY(layer, port_id, port_type));";

// The primary key is layer, destination id and destination type, so a destination holds one source
// at most. Saving source 3 and then source 5 for output 2 leaves a single row with source 5.
const char* const kInsertState =
    "INSERT OR REPLACE INTO crosspoint_state (layer, dst_port_id, dst_port_type, src_port_id, "
    "src_port_type) VALUES (?, ?, ?, ?, ?);";
// Names all three primary key columns, so it removes one row at most.
const char* const kDeleteState =
    "DELETE FROM crosspoint_state WHERE layer=? and dst_port_id=? and dst_port_type=?;";
// loadCrosspointStates reads these columns by position, so their order here must match the numbers
// used there: destination in 0 and 1, source in 2 and 3.
const char* const kSelectStates =
    "SELECT dst_port_id, dst_port_type, src_port_id, src_port_type FROM crosspoint_state WHERE "
    "layer=?;";
// Replaces the whole row, not single flags: a caller that changes one flag must pass the current
// values of the other three as well.
const char* const kInsertSetting =
    "INSERT OR REPLACE INTO crosspoint_port_settings (layer, port_id, port_type, muted_src, "
    "muted_dst, locked_src, locked_dst) VALUES (?, ?, ?, ?, ?, ?, ?);";
// The positions count here too: loadAllPortSettings reads id and type from 0 and 1 and the four
// flags from 2 to 5.
const char* const kSelectSettings =
    "SELECT port_id, port_type, muted_src, muted_dst, locked_src, locked_dst FROM "
    "crosspoint_port_settings WHERE layer=?;";

// The statements bind signed ints. An id above 2147483647 is stored as a negative number, for
// example 4294967295 as -1, and portIdOf turns it back.
int toColumn(uint32_t value)
{
    return static_cast<int>(value);
}

// Reverses toColumn: a stored -1 becomes 4294967295 again.
uint32_t portIdOf(Database::Statement& statement, int column)
{
    return static_cast<uint32_t>(statement.getColumnInt(column));
}

// Steps a listing to its end, handing every row on; -1 when a step failed.
// The statement is reset on every way out.
template <typename Row>
int readRows(Database::Statement& statement, Row row)
{
    // A positive step is a row, 0 is the end of the listing and a negative value is a failure.
    // Rows handed on before a failure stay with the caller.
    for (;;) {
        const int step = statement.executeStep();
        if (step <= 0) {
            // The reset comes before the result is chosen. After a complete listing its own result
            // is returned, so a failing reset is reported as well.
            const int reset = statement.reset();
            return step < 0 ? -1 : reset;
        }
        row(statement);
    }
}

}  // namespace

// The connection lock, then the table's mutex (the lock order of the
// database layer).
class CrosspointDatabaseModel::Hold
{
public:
    // Dereferences the database, so callers test database_ for null before they create a Hold.
    Hold(Database* database, Mutex& mutex)
        : connection_(database->getConnectionLock()), table_(mutex)
    {}

private:
    // Members are constructed in the order of declaration and destroyed in reverse, so this order
    // is the lock order. Swapping the two lines would take the table's mutex first.
    LockGuard connection_;
    LockGuard table_;
};

CrosspointDatabaseModel* CrosspointDatabaseModel::getInstance()
{
    return TableModelInstance<CrosspointDatabaseModel>::get();
}

CrosspointDatabaseModel::~CrosspointDatabaseModel()
{
    TableModelInstance<CrosspointDatabaseModel>::forget(this);
}

const char* CrosspointDatabaseModel::getCreateCommand()
{
    return kCreateCommand;
}

// Stops at the first statement that fails to prepare and returns its error code; 0 means that all
// of them are ready.
int CrosspointDatabaseModel::prepareStatements(Database* database)
{
    database_ = database;
    // Paired by index with the texts below: entry 1 prepares deleteState_ from kDeleteState. A new
    // statement needs an entry at the same place in both arrays.
    Database::Statement* statements[] = {&insertState_, &deleteState_, &selectStates_,
                                         &insertSetting_, &selectSettings_};
    const char* texts[] = {kInsertState, kDeleteState, kSelectStates, kInsertSetting,
                           kSelectSettings};
    for (unsigned i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i) {
        const int result = statements[i]->prepare(database, texts[i]);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

const char* CrosspointDatabaseModel::getPortTypeText(PortType type)
{
    return type == PORT_INPUT ? kInputTypeText : kOutputTypeText;
}

PortType CrosspointDatabaseModel::getPortType(const char* text)
{
    // The null test comes first because strcmp must not be given a null pointer; a null text
    // therefore reads as an output.
    return text != nullptr && std::strcmp(text, kInputTypeText) == 0 ? PORT_INPUT : PORT_OUTPUT;
}

int CrosspointDatabaseModel::saveCrosspointState(const char* layerName, uint32_t dstPort,
                                                 PortType dstType, uint32_t srcPort,
                                                 PortType srcType)
{
    if (database_ == nullptr) {
        return -1;
    }
    Hold hold(database_, stateMutex_);
    // Parameters are numbered from 1, result columns from 0. The chain stops at the first bind
    // that fails, and the statement is then reset without being executed.
    if (insertState_.bindStringCopy(1, layerName) != 0 ||
        insertState_.bindInt(2, toColumn(dstPort)) != 0 ||
        insertState_.bindStringCopy(3, getPortTypeText(dstType)) != 0 ||
        insertState_.bindInt(4, toColumn(srcPort)) != 0 ||
        insertState_.bindStringCopy(5, getPortTypeText(srcType)) != 0) {
        insertState_.reset();
        return -1;
    }
    return insertState_.executeAndReset();
}

int CrosspointDatabaseModel::deleteCrosspointState(const char* layerName, uint32_t dstPort,
                                                   PortType dstType)
{
    if (database_ == nullptr) {
        return -1;
    }
    Hold hold(database_, stateMutex_);
    if (deleteState_.bindStringCopy(1, layerName) != 0 ||
        deleteState_.bindInt(2, toColumn(dstPort)) != 0 ||
        deleteState_.bindStringCopy(3, getPortTypeText(dstType)) != 0) {
        deleteState_.reset();
        return -1;
    }
    return deleteState_.executeAndReset();
}

int CrosspointDatabaseModel::savePortSetting(const char* layerName, uint32_t port, PortType type,
                                             bool mutedSrc, bool mutedDst, bool lockedSrc,
                                             bool lockedDst)
{
    if (database_ == nullptr) {
        return -1;
    }
    Hold hold(database_, settingsMutex_);
    // Flags are stored as 1 or 0; loadAllPortSettings takes any nonzero value as true.
    if (insertSetting_.bindStringCopy(1, layerName) != 0 ||
        insertSetting_.bindInt(2, toColumn(port)) != 0 ||
        insertSetting_.bindStringCopy(3, getPortTypeText(type)) != 0 ||
        insertSetting_.bindInt(4, mutedSrc ? 1 : 0) != 0 ||
        insertSetting_.bindInt(5, mutedDst ? 1 : 0) != 0 ||
        insertSetting_.bindInt(6, lockedSrc ? 1 : 0) != 0 ||
        insertSetting_.bindInt(7, lockedDst ? 1 : 0) != 0) {
        insertSetting_.reset();
        return -1;
    }
    return insertSetting_.executeAndReset();
}

int CrosspointDatabaseModel::loadCrosspointStates(const char* layerName, ConnectionList& entries)
{
    if (database_ == nullptr) {
        return -1;
    }
    Hold hold(database_, stateMutex_);
    if (selectStates_.bindStringCopy(1, layerName) != 0) {
        return -1;
    }
    // The row lists the destination first, the entry the source first, hence columns 2 and 3
    // before 0 and 1.
    return readRows(selectStates_, [&entries](Database::Statement& row) {
        entries.push_back({portIdOf(row, 2), getPortType(row.getColumnString(3)), portIdOf(row, 0),
                           getPortType(row.getColumnString(1))});
    });
}

int CrosspointDatabaseModel::loadAllPortSettings(const char* layerName, MuteLockList& entries)
{
    if (database_ == nullptr) {
        return -1;
    }
    Hold hold(database_, settingsMutex_);
    if (selectSettings_.bindStringCopy(1, layerName) != 0) {
        return -1;
    }
    return readRows(selectSettings_, [&entries](Database::Statement& row) {
        entries.push_back({portIdOf(row, 0), getPortType(row.getColumnString(1)),
                           row.getColumnInt(2) != 0, row.getColumnInt(3) != 0,
                           row.getColumnInt(4) != 0, row.getColumnInt(5) != 0});
    });
}
