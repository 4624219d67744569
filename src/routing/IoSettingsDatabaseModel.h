#pragma once

#include "objecttree/Database.h"
#include "routing/TableModelInstance.h"
#include "runtime/Mutex.h"

#include <cstdint>

// The table `iosettings`: the settings a controller made on the ports of
// the I/O boards (one value text per port, layer, board-side node and
// property), replayed onto a board when it comes up. The board type is
// stored but is no part of the key: a second write of the same port, layer,
// node and property replaces the row with its board type.
//
// Lock order: the connection lock, then the model's mutex. The range reload
// has a mutex of its own: every board thread may run one, and it hands the
// rows to the board only after it has released the locks, since a board
// may take seconds to answer.
class IoSettingsDatabaseModel : public Database::Model
{
public:
    class ReloadInterface
    {
    public:
        virtual ~ReloadInterface() = default;
        virtual void reloadProperty(const char* node, const char* property, const char* value) = 0;
    };

    // Created on first use; the database bootstrap deletes it at shutdown.
    static IoSettingsDatabaseModel* getInstance();

    ~IoSettingsDatabaseModel() override;

    const char* getCreateCommand() override;
    int prepareStatements(Database* database) override;

    // 0 or -1.
    virtual int setValue(uint32_t port, const char* boardType, uint8_t layer, const char* node,
                         const char* property, const char* value);
    // Hands every stored setting of the ports firstPort to firstPort + count
    // - 1 of that board type and layer to the interface. -1 when the read
    // fails or a row lacks one of its texts: the rows before it have been
    // handed on, none after it.
    virtual int reloadValuesForRange(uint32_t firstPort, uint32_t count, const char* boardType,
                                     uint8_t layer, ReloadInterface* reloadInterface);
    virtual int removeAllProperties(uint32_t port, uint8_t layer);

protected:
    friend class TableModelInstance<IoSettingsDatabaseModel>;
    IoSettingsDatabaseModel() = default;

private:
    Database* database_ = nullptr;
    Mutex mutex_;
    Mutex reloadMutex_;
    Database::Statement insert_;
    Database::Statement selectRange_;
    Database::Statement deletePort_;
};
