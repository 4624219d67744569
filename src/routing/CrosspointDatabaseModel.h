#pragma once

#include "objecttree/Database.h"
#include "routing/PortType.h"
#include "routing/TableModelInstance.h"
#include "runtime/Mutex.h"

#include <cstdint>
#include <vector>

// One stored connection of a layer, in the order the physical crosspoint
// takes it.
struct ConnectionEntry
{
    uint32_t srcPortId;
    PortType srcType;
    uint32_t dstPortId;
    PortType dstType;
};

// The stored mute and lock flags of one port.
struct MuteLockEntry
{
    uint32_t portId;
    PortType type;
    bool mutedSrc;
    bool mutedDst;
    bool lockedSrc;
    bool lockedDst;
};

// The tables `crosspoint_state` (one row per connected destination) and
// `crosspoint_port_settings` (one row per port), keyed by the layer's name.
// Port types are stored as "IN" for an input and "OUT" for anything else;
// on reading, every text but "IN" is an output. The table and column names
// and the stored texts are the stored format: they never change.
//
// Each table's statements run under that table's mutex, taken after the
// connection lock, so a statement is never used by two threads at once.
class CrosspointDatabaseModel : public Database::Model
{
public:
    using ConnectionList = std::vector<ConnectionEntry>;
    using MuteLockList = std::vector<MuteLockEntry>;

    static constexpr const char* kInputTypeText = "IN";
    static constexpr const char* kOutputTypeText = "OUT";

    // Created on first use; the database bootstrap deletes it at shutdown.
    static CrosspointDatabaseModel* getInstance();

    ~CrosspointDatabaseModel() override;

    const char* getCreateCommand() override;
    int prepareStatements(Database* database) override;

    // 0 or -1, as every operation of the database layer.
    virtual int saveCrosspointState(const char* layerName, uint32_t dstPort, PortType dstType,
                                    uint32_t srcPort, PortType srcType);
    virtual int deleteCrosspointState(const char* layerName, uint32_t dstPort, PortType dstType);
    virtual int savePortSetting(const char* layerName, uint32_t port, PortType type, bool mutedSrc,
                                bool mutedDst, bool lockedSrc, bool lockedDst);
    // The rows of the layer in the order SQLite returns them, appended to
    // `entries`. -1 when the read failed; the rows read before the failure
    // are kept, so a caller may still use what was readable.
    virtual int loadCrosspointStates(const char* layerName, ConnectionList& entries);
    virtual int loadAllPortSettings(const char* layerName, MuteLockList& entries);

    static const char* getPortTypeText(PortType type);
    static PortType getPortType(const char* text);

protected:
    friend class TableModelInstance<CrosspointDatabaseModel>;
    CrosspointDatabaseModel() = default;

private:
    class Hold;

    Database* database_ = nullptr;
    Mutex stateMutex_;
    Mutex settingsMutex_;
    Database::Statement insertState_;
    Database::Statement deleteState_;
    Database::Statement selectStates_;
    Database::Statement insertSetting_;
    Database::Statement selectSettings_;
};
