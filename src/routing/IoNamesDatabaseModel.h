#pragma once

#include "objecttree/Database.h"
#include "routing/TableModelInstance.h"
#include "runtime/Mutex.h"

#include <cstdint>

// The table `ionames`: the user-given name of each port per layer, keyed by
// the port's PhyIO value and the layer's number. Every operation runs under
// the connection lock and then the model's mutex.
class IoNamesDatabaseModel : public Database::Model
{
public:
    // Created on first use; the database bootstrap deletes it at shutdown.
    static IoNamesDatabaseModel* getInstance();

    ~IoNamesDatabaseModel() override;

    const char* getCreateCommand() override;
    int prepareStatements(Database* database) override;

    // False also when the query fails.
    virtual bool hasPortName(uint32_t port, uint8_t layer);
    // 1 found (copied, cut to size - 1 characters), 0 none (buffer empty),
    // -1 failure.
    virtual int getPortName(uint32_t port, uint8_t layer, char* buffer, unsigned int size);
    // 0 or -1.
    virtual int setPortName(uint32_t port, uint8_t layer, const char* text);
    virtual int removePortName(uint32_t port, uint8_t layer);

protected:
    friend class TableModelInstance<IoNamesDatabaseModel>;
    IoNamesDatabaseModel() = default;

private:
    // Binds port and layer to the first two parameters; 0 or -1.
    static int bindKey(Database::Statement& statement, uint32_t port, uint8_t layer);

    Database* database_ = nullptr;
    Mutex mutex_;
    Database::Statement select_;
    Database::Statement insert_;
    Database::Statement delete_;
};
