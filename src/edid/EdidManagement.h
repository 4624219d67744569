#pragma once

#include "edid/CachedEdidStorage.h"
#include "edid/DatabaseEdidStorage.h"
#include "edid/EdidStatus.h"
#include "edid/EdidStatusUpdaterInterface.h"
#include "edid/EdidStorageWriteCallbackInterface.h"
#include "edid/EdidType.h"
#include "edid/FactoryEdidDescriptors.h"
#include "edid/RandomAccessEdidStorage.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyDatabaseContainer.h"
#include "runtime/ErrorCode.h"
#include "runtime/RecursiveMutex.h"

#include <atomic>
#include <functional>
#include <memory>

class ArgumentList;
class EdidGroupNode;
class Log;
class PropertyList;

// The EDID memory of the controller and the node /EDID: the factory (F,
// generated at start), dynamic (D, learned from the sinks, persisted), user
// (U, persisted) and emulated (E, one per input port, written through to
// the input-port writer) slot arrays, "EdidStatus" (which EDID each input
// port emulates, persisted), and the methods copy, delete, reset, switch
// and switchAll. A port whose D or U EDID changes is emulated again at once.
//
// Internal results are ErrorCodes: code 1 database, 2 no such EDID or slot,
// 3 the input-port writer refused. Slot indexes are 0-based inside; ids
// (F48, U1) count from 1 at the protocol's edge.
//
// Lock order: the node lock of a method, this object's recursive lock (it
// guards every slot array and "EdidStatus"), the stores' callbacks, the
// "EdidStatus" property lock, the writer's own lock.
class EdidManagement : public Bx3Node, public EdidStorageWriteCallbackInterface
{
public:
    static constexpr unsigned kFactorySlots = FactoryEdidDescriptors::maxFactoryEdidIndex;
    static constexpr unsigned kFeatureWidth = 16;

    // Told of every switch when set; empty unless somebody sets it (the
    // daemon does not), and whoever sets it empties it before the updater
    // goes.
    static std::atomic<EdidStatusUpdaterInterface*> edidStatusUpdaterInterface;

    EdidManagement(unsigned userCount, unsigned dynamicCount, unsigned portCount,
                   const FactoryEdidDescriptors::FactoryEdid_t* factoryTable,
                   unsigned factoryTableSize, EdidType::Type defaultType, unsigned defaultNumber);
    ~EdidManagement() override;

    // Once, after the node hangs under the root: generates the factory
    // EDIDs, loads D and U, builds F, D, U, E and loads "EdidStatus". Code 1
    // added to a load failure.
    [[nodiscard]] ErrorCode init(bool generatorFlag);
    // Attaches the writer of the input ports and emulates every port from
    // "EdidStatus"; an EDID that does not exist gives way to the default.
    // A port the writer refuses still shows its EDID under /EDID/E (the
    // writer keeps it for the board's initialisation); the refusal is
    // logged and its code added to the result.
    [[nodiscard]] ErrorCode assignInputPortWriteInterface(EdidStorageWriteInterface* writer);

    [[nodiscard]] ErrorCode storeDynamicEdid(unsigned index, const Edid* edid);
    [[nodiscard]] virtual ErrorCode storeUserEdid(unsigned index, const Edid* edid);
    [[nodiscard]] ErrorCode copy(EdidType::Type type, unsigned index, unsigned userIndex);
    // Writes an all-zero image into the user slot.
    [[nodiscard]] ErrorCode remove(unsigned userIndex);
    [[nodiscard]] ErrorCode reset();
    // saveAndNotify saves and announces "EdidStatus" at once (else the
    // caller does); notifyUpdater tells the updater of the port.
    [[nodiscard]] ErrorCode switchOne(EdidType::Type type, unsigned index, unsigned port,
                                      bool saveAndNotify, bool notifyUpdater);
    // Tells the updater of all ports once every port is switched.
    [[nodiscard]] ErrorCode switchAll(EdidType::Type type, unsigned index);
    [[nodiscard]] ErrorCode getEmulatedEdid(unsigned port, EdidType::Type* type, unsigned* index);
    unsigned getEmulatedEdidCount() const { return portCount_; }
    // Null beyond the store and for X.
    Edid* getStoredEdid(EdidType::Type type, unsigned index);
    // The first table entry whose factory number is slot + 1; 0 when none.
    FactoryEdidDescriptors::FactoryEdid_t searchFactoryEdidForIndex(unsigned slot) const;

    // 0, or -1 for no id (an X letter included).
    static int parseEdidId(const char* text, EdidType::Type* type, unsigned* index);
    // Last code 0 -> 0, 2 -> 4, 3 -> 7, anything else -> 10.
    [[nodiscard]] static Bx3ErrorCodes_t convertErrorCode(const ErrorCode& error);

    void onEdidWrite(EdidStorageWriteInterface* writer, unsigned index) override;

    PropertyDatabaseContainer<EdidStatus>* getEdidStatusProperty() const { return status_.get(); }
    EdidGroupNode* getGroupNode(EdidType::Type type) const;

private:
    using PairAction = std::function<ErrorCode(EdidType::Type, unsigned, unsigned)>;
    // The items "<id>:<target id>" joined by ";" of copy and switch, each
    // handed to action until one fails: 4 for an item that does not read
    // or names a target of another kind, else the converted failure.
    [[nodiscard]] static Bx3ErrorCodes_t forEachPair(ArgumentList* arguments,
                                                     EdidType::Type targetKind,
                                                     const PairAction& action);
    [[nodiscard]] Bx3ErrorCodes_t methodCopy(ArgumentList* arguments, char* result,
                                             unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t methodDelete(ArgumentList* arguments, char* result,
                                               unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t methodReset(ArgumentList* arguments, char* result,
                                              unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t methodSwitch(ArgumentList* arguments, char* result,
                                               unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t methodSwitchAll(ArgumentList* arguments, char* result,
                                                  unsigned int size);
    // Source checks of switchOne and switchAll: null for E, a missing slot
    // and an invalid factory image.
    Edid* emulationSource(EdidType::Type type, unsigned index);
    std::shared_ptr<EdidGroupNode> addGroup(EdidType::Type type, EdidStorageReadInterface* storage,
                                            EdidManagement* management);

    mutable RecursiveMutex lock_{LockPlace::edidManagement};
    const FactoryEdidDescriptors::FactoryEdid_t* factoryTable_;  // not owned
    const unsigned factoryTableSize_;
    const unsigned portCount_;
    RandomAccessEdidStorage factory_;
    DatabaseEdidStorage user_;
    DatabaseEdidStorage dynamic_;
    CachedEdidStorage emulated_;
    std::shared_ptr<PropertyDatabaseContainer<EdidStatus>> status_;
    std::shared_ptr<PropertyList> features_;
    const EdidType::Type defaultType_;
    const unsigned defaultIndex_;
    std::shared_ptr<EdidGroupNode> groups_[4];
    Log* log_;
};
