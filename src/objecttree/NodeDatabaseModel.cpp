/*
 * Stores tree nodes as rows of parent path and name and reads them and their property names back
 * through prepared SQLite statements. init creates the tables before it prepares the statements,
 * because SQLite cannot prepare a statement on a table that does not exist. Until
 * prepareStatements has stored the database, the row operations return -1. After that, each one
 * binds its parameters, runs its statement and resets it for the next call, with the connection
 * lock held throughout. The listings share one stepping loop and differ in what they do with a
 * row.
 */
#include "objecttree/NodeDatabaseModel.h"

#include "objecttree/ChildNodeNameList.h"
#include "objecttree/PropertyDatabaseModel.h"
#include "objecttree/StringList.h"
#include "runtime/Log.h"

#include <cstring>

// The runs of three blanks are part of the stored schema text.
const char* const NodeDatabaseModel::createCommand =
    "CREATE TABLE IF NOT EXISTS 'nodes' (   id INTEGER PRIMARY KEY ASC,   parent,   name);"
    "CREATE TABLE IF NOT EXISTS 'props' (   nodeid INTEGER,   prop,   value,"
    "FOREIGN KEY(nodeid) REFERENCES nodes(id) ON DELETE CASCADE,"
    "PRIMARY KEY (nodeid,prop) ON CONFLICT REPLACE);";

const char* const NodeDatabaseModel::kCreateIndexCommand =
    "CREATE INDEX IF NOT EXISTS 'nodes_parent_name' ON 'nodes' (parent, name);";

// Listings keep the order the rows were made in, which a read of the whole
// table gave and the index alone would not.
const char* const NodeDatabaseModel::kSelectNodeRowsSql =
    "SELECT `name` FROM `nodes` WHERE `parent`=? ORDER BY `id`;";
const char* const NodeDatabaseModel::kDeleteNodeSql =
    "DELETE FROM `nodes` WHERE `parent`=? AND `name`=?;";
const char* const NodeDatabaseModel::kSelectPropertiesSql =
    "SELECT `prop` FROM `nodes` INNER JOIN `props` ON `nodes`.`id` = `props`.`nodeid` "
    "WHERE `parent`=? AND `name`=?;";
const char* const NodeDatabaseModel::kSelectChildRowsSql =
    "SELECT `id`, `name` FROM `nodes` WHERE `parent`=? ORDER BY `id`;";
const char* const NodeDatabaseModel::kSelectRowPropertiesSql =
    "SELECT `prop` FROM `props` WHERE `nodeid`=?;";

namespace {

// Steps a listing statement to its end, handing it on at each row.
template <typename OnRow>
int stepRows(Database::Statement& statement, OnRow onRow)
{
    // A negative step is an error, 0 the end of the rows, and a positive one a row to hand on.
    // Rows handed on before an error are not taken back, so after -1 the caller's list may hold
    // part of the listing.
    for (;;) {
        const int step = statement.executeStep();
        if (step < 0) {
            // Reset on failure too: SQLite refuses new bindings on a statement that is still in
            // the middle of a run.
            statement.reset();
            return -1;
        }
        if (step == 0) {
            // The result of the reset is the result of the listing, so a failure reported only
            // here still reaches the caller.
            return statement.reset();
        }
        onRow(statement);
    }
}

// The same, handing each row's first column on.
template <typename Append>
int collectRows(Database::Statement& statement, Append append)
{
    return stepRows(statement, [&](Database::Statement& row) {
        const char* text = row.getColumnString(0);
        // The name columns are declared without NOT NULL, so a row may hold NULL; it is listed as
        // an empty name.
        append(text != nullptr ? text : "");
    });
}

}  // namespace

int NodeDatabaseModel::createTables(Database* database)
{
    // Both tables are in the one command text, and IF NOT EXISTS lets it run again on a database
    // that already has them.
    if (database == nullptr || database->exec(createCommand) != 0) {
        return -1;
    }
    if (database->exec(kCreateIndexCommand) != 0) {
        PropertyDatabaseModel::getLog()->log(
            Log::Warning, "DB", 0, "Cannot index the node rows by path, lookups read the table");
    }
    return 0;
}

int NodeDatabaseModel::init(Database* database)
{
    return createTables(database) != 0 ? -1 : prepareStatements(database);
}

const char* NodeDatabaseModel::getCreateCommand()
{
    return createCommand;
}

int NodeDatabaseModel::prepareStatements(Database* database)
{
    database_ = database;
    // The chain stops at the first statement that cannot be prepared and leaves those after it
    // untouched, so the model is usable only after a result of 0.
    if (insertNode_.prepare(database, "INSERT INTO `nodes` (`parent`, `name`) VALUES (?, ?);") !=
            0 ||
        deleteNode_.prepare(database, kDeleteNodeSql) != 0 ||
        selectChildren_.prepare(database, kSelectNodeRowsSql) != 0 ||
        selectProperties_.prepare(database, kSelectPropertiesSql) != 0 ||
        selectChildRows_.prepare(database, kSelectChildRowsSql) != 0 ||
        selectRowProperties_.prepare(database, kSelectRowPropertiesSql) != 0) {
        return -1;
    }
    return 0;
}

// The schema does not make parent and name unique: adding the same pair twice gives two rows,
// which one removeChildNode deletes together.
int NodeDatabaseModel::addChildNode(const char* parentPath, const char* name)
{
    if (database_ == nullptr) {
        return -1;
    }
    // Held from the first bind to the reset, since the bound values belong to the statement and
    // must not change before it has run.
    LockGuard connection(database_->getConnectionLock());
    // Parameters count from 1, whereas the result columns read in the listings count from 0.
    if (insertNode_.bindString(1, parentPath) != 0 || insertNode_.bindString(2, name) != 0) {
        return -1;
    }
    return insertNode_.executeAndReset();
}

int NodeDatabaseModel::removeChildNode(const char* parentPath, const char* name)
{
    if (database_ == nullptr) {
        return -1;
    }
    LockGuard connection(database_->getConnectionLock());
    if (deleteNode_.bindString(1, parentPath) != 0 || deleteNode_.bindString(2, name) != 0) {
        return -1;
    }
    return deleteNode_.executeAndReset();
}

int NodeDatabaseModel::getChildNodes(const char* parentPath, ChildNodeNameList* list)
{
    if (database_ == nullptr || list == nullptr) {
        return -1;
    }
    LockGuard connection(database_->getConnectionLock());
    if (selectChildren_.bindString(1, parentPath) != 0) {
        return -1;
    }
    return collectRows(selectChildren_, [list](const char* name) { list->addChildNodeName(name); });
}

int NodeDatabaseModel::getProperties(const char* nodePath, StringList* list)
{
    if (database_ == nullptr || list == nullptr || nodePath == nullptr) {
        return -1;
    }
    // Rows are stored split at the last "/"; a path without one has none.
    const char* slash = std::strrchr(nodePath, '/');
    if (slash == nullptr) {
        return 0;
    }
    // The parent part keeps its slash: "/MEDIA/XP" is looked up as parent "/MEDIA/" and name "XP".
    // Rows must have been added with the parent in that form to be found here.
    const std::string parent(nodePath, static_cast<size_t>(slash - nodePath) + 1);
    LockGuard connection(database_->getConnectionLock());
    if (selectProperties_.bindString(1, parent.c_str()) != 0 ||
        selectProperties_.bindString(2, slash + 1) != 0) {
        return -1;
    }
    return collectRows(selectProperties_,
                       [list](const char* name) { list->pushBackElement(name); });
}

int NodeDatabaseModel::getChildRows(const char* parentPath, std::vector<ChildRow>& rows)
{
    if (database_ == nullptr) {
        return -1;
    }
    LockGuard connection(database_->getConnectionLock());
    if (selectChildRows_.bindString(1, parentPath) != 0) {
        return -1;
    }
    // Rows are appended to what the vector already holds; it is not cleared first.
    return stepRows(selectChildRows_, [&](Database::Statement& row) {
        const char* name = row.getColumnString(1);
        rows.push_back(
            {static_cast<unsigned int>(row.getColumnInt(0)), name != nullptr ? name : ""});
    });
}

int NodeDatabaseModel::getRowProperties(unsigned int nodeId, StringList* list)
{
    if (database_ == nullptr || list == nullptr) {
        return -1;
    }
    LockGuard connection(database_->getConnectionLock());
    // Casts the id back to the int that getChildRows read it as. An id without properties, or
    // without a row, gives 0 and adds no names.
    if (selectRowProperties_.bindInt(1, static_cast<int>(nodeId)) != 0) {
        return -1;
    }
    return collectRows(selectRowProperties_,
                       [list](const char* name) { list->pushBackElement(name); });
}
