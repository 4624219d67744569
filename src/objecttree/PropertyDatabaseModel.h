#pragma once

#include "objecttree/Database.h"
#include "runtime/Mutex.h"

#include <atomic>

class Log;

// The stored values of the persisted properties: a node path maps to a row
// of `nodes` (made on demand), each property value is a row of `props`
// keyed by that node id and the property name.
//
// Every operation holds the connection lock and then the model mutex for its
// whole bind-step-reset sequence, so one statement is never used by two
// threads at once and a node row is made only once per path.
class PropertyDatabaseModel : public Database::Model
{
public:
    static PropertyDatabaseModel* getInstance();

    // Where failed saves are reported; the main log instance unless a test
    // puts its own here.
    static Log* log;
    static Log* getLog();

    ~PropertyDatabaseModel() override;

    // The tables and their index (NodeDatabaseModel::createTables), then
    // the statements.
    int init(Database* database) override;
    const char* getCreateCommand() override;
    // May run again (the router rooms initialise the model each time they
    // are set up): statements in use by another thread are never replaced.
    int prepareStatements(Database* database) override;

    // 0 when no id could be found or made (a path without "/"; a row is not
    // made for a parent part of kMaxParentPathSize characters or more). The
    // path is looked up as its parent part (up to its last "/") and its
    // name, the form every row is stored in and the index of `nodes`
    // holds.
    virtual unsigned int getNodeId(const char* nodePath);
    // 1 found (value in buffer), 0 no row (buffer empty), -1 failure.
    virtual int getValue(unsigned int nodeId, const char* property, char* buffer,
                         unsigned int bufferLength);
    virtual int setValue(unsigned int nodeId, const char* property, const char* value);
    virtual int removeProperty(unsigned int nodeId, const char* property);

    // A parent part of a node path, with its terminating zero, fits this.
    static constexpr unsigned int kMaxParentPathSize = 256;
    // The lookup of a node row by parent part and name, and of a value by
    // node id and property name.
    static const char* const kSelectNodeIdSql;
    static const char* const kSelectValueSql;

protected:
    PropertyDatabaseModel() = default;

private:
    class Hold;

    static PropertyDatabaseModel* instance;

    Mutex mutex_;
    // Read before the lock is taken, to find the connection lock; changes
    // only under both locks.
    std::atomic<Database*> database_{nullptr};
    Database::Statement selectNodeId_;
    Database::Statement insertNode_;
    Database::Statement selectValue_;
    Database::Statement insertValue_;
    Database::Statement deleteValue_;
};
