#pragma once

#include "objecttree/Database.h"

#include <string>
#include <vector>

class ChildNodeNameList;
class StringList;

// The `nodes` and `props` tables seen by parent path: the router rooms
// record their rooms, presets and layers as node rows and list them back.
// No lock of its own: its owner serialises its use. Each operation holds the
// connection lock, so a listing never interleaves with another thread's
// transaction.
class NodeDatabaseModel : public Database::Model
{
public:
    // Creates both tables; every model of them returns this one text.
    static const char* const createCommand;
    // The rows by path (parent part and name, the form they are stored in),
    // so that a lookup, a removal or a listing by path reads only its rows.
    static const char* const kCreateIndexCommand;
    // Both tables, then the index, which a database written without it gets
    // at its next start. The index only speeds lookups up: a database that
    // cannot take it (a full disk) is logged and used without it. 0 or -1.
    static int createTables(Database* database);

    NodeDatabaseModel() = default;
    ~NodeDatabaseModel() override = default;

    // The tables and their index, then the statements.
    int init(Database* database) override;
    const char* getCreateCommand() override;
    int prepareStatements(Database* database) override;

    virtual int addChildNode(const char* parentPath, const char* name);
    // Removes every row of that parent and name and, by the cascade, their
    // stored properties.
    virtual int removeChildNode(const char* parentPath, const char* name);
    // In the order the rows were made.
    virtual int getChildNodes(const char* parentPath, ChildNodeNameList* list);
    // The stored property names of every row whose path is nodePath, looked
    // up by its parent part (up to the last "/") and name, as rows are
    // stored.
    virtual int getProperties(const char* nodePath, StringList* list);

    struct ChildRow
    {
        unsigned int id;
        std::string name;
    };
    // The rows of getChildNodes with their ids, in the same order: what a
    // loader of many children reads once instead of looking each child's
    // row up by path.
    virtual int getChildRows(const char* parentPath, std::vector<ChildRow>& rows);
    // The stored property names of one row, found through the key of
    // `props`.
    virtual int getRowProperties(unsigned int nodeId, StringList* list);

    // The statements' texts, for a look at how SQLite runs them.
    static const char* const kSelectNodeRowsSql;
    static const char* const kDeleteNodeSql;
    static const char* const kSelectPropertiesSql;
    static const char* const kSelectChildRowsSql;
    static const char* const kSelectRowPropertiesSql;

private:
    Database* database_ = nullptr;
    Database::Statement insertNode_;
    Database::Statement deleteNode_;
    Database::Statement selectChildren_;
    Database::Statement selectProperties_;
    Database::Statement selectChildRows_;
    Database::Statement selectRowProperties_;
};
