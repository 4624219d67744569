#pragma once

#include "objecttree/Database.h"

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

    NodeDatabaseModel() = default;
    ~NodeDatabaseModel() override = default;

    const char* getCreateCommand() override;
    int prepareStatements(Database* database) override;

    virtual int addChildNode(const char* parentPath, const char* name);
    // Removes every row of that parent and name and, by the cascade, their
    // stored properties.
    virtual int removeChildNode(const char* parentPath, const char* name);
    virtual int getChildNodes(const char* parentPath, ChildNodeNameList* list);
    virtual int getProperties(const char* nodePath, StringList* list);

private:
    Database* database_ = nullptr;
    Database::Statement insertNode_;
    Database::Statement deleteNode_;
    Database::Statement selectChildren_;
    Database::Statement selectProperties_;
};
