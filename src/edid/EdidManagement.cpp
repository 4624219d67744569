/*
 * Holds the factory, dynamic, user and emulated EDIDs and decides which one each input port shows.
 * init() fills the storages and builds their tree nodes; assignInputPortWriteInterface() then
 * connects the writer for the ports and sends out the images the stored status asks for. After
 * that a switch copies a source into the emulated storage and records it in status_, while a write
 * to a dynamic or user slot comes back through onEdidWrite() and is copied to the ports that use
 * it. lock_ covers these changes, and the tree methods hold it across a whole argument list.
 */
#include "edid/EdidManagement.h"

#include "edid/EdidGroupNode.h"
#include "edid/FactoryEdidGenerator.h"
#include "objecttree/ArgumentList.h"
#include "objecttree/PropertyList.h"
#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"

#include <array>
#include <cstring>

namespace {

const unsigned char kManufacturerId[] = "BXR";

// One row for each tree method: its name, the member function to call, the number of arguments and
// the help text.
struct MethodEntry
{
    const char* name;
    Bx3ErrorCodes_t (EdidManagement::*call)(ArgumentList*, char*, unsigned int);
    unsigned int arguments;
    const char* manual;
};

// The argument of a one-argument method; null when there is none.
const char* argumentText(ArgumentList* arguments)
{
    return arguments != nullptr ? arguments->getElement(0) : nullptr;
}

}  // namespace

// Shared by all instances and null until someone is registered. The switches load it once into a
// local, so the null test and the call use the same pointer.
std::atomic<EdidStatusUpdaterInterface*> EdidManagement::edidStatusUpdaterInterface{nullptr};

// defaultNumber counts from 1 as in an ID and is kept as an index, so it must be at least 1:
// number 1 becomes index 0, while 0 would wrap round.
EdidManagement::EdidManagement(unsigned userCount, unsigned dynamicCount, unsigned portCount,
                               const FactoryEdidDescriptors::FactoryEdid_t* factoryTable,
                               unsigned factoryTableSize, EdidType::Type defaultType,
                               unsigned defaultNumber)
    : Bx3Node("EDID"),
      factoryTable_(factoryTable),
      factoryTableSize_(factoryTable != nullptr ? factoryTableSize : 0),
      portCount_(portCount),
      factory_(kFactorySlots),
      user_(userCount, 0),
      dynamic_(dynamicCount, userCount),
      emulated_(portCount),
      status_(std::make_shared<PropertyDatabaseContainer<EdidStatus>>(portCount, defaultType,
                                                                      defaultNumber - 1U)),
      features_(std::make_shared<PropertyList>("Features", 1, kFeatureWidth)),
      defaultType_(defaultType),
      defaultIndex_(defaultNumber - 1U),
      log_(CpuLog::getLog())
{
    features_->setReadOnly(true);
    addProperty(status_);
    addProperty(features_);
    static const MethodEntry kMethods[] = {
        {"copy", &EdidManagement::methodCopy, 1,
         "[1*[\\{<edid_id> \":\" <user_edid_id> \";\"\\}]] Copy factory, dynamic or user EDID to "
         "a user EDID"},
        {"delete", &EdidManagement::methodDelete, 1,
         "[1*[\\{<user_edid_id> \";\"\\}]] Delete one ore more user EDID"},
        {"reset", &EdidManagement::methodReset, 0, "[] Reset all settings to factory default"},
        {"switch", &EdidManagement::methodSwitch, 1,
         "[1*[\\{<edid_id> \":\" <emulated_edid_id> \";\"\\}]] Emulate a factory, dynamic or user "
         "EDID on one or more ports"},
        {"switchAll", &EdidManagement::methodSwitchAll, 1,
         "[<edid_id>] Emulate a factory, dynamic or user EDID on all ports"},
    };
    for (const MethodEntry& entry : kMethods) {
        // The methods call back into this object through a plain pointer, so they must not be used
        // after it is gone.
        auto method = std::make_shared<ObjectMethod<EdidManagement>>(entry.name, this, entry.call,
                                                                     entry.arguments);
        method->setManual(entry.manual);
        addMethod(method);
    }
}

EdidManagement::~EdidManagement() = default;

// The group reads its storage while it is being built, so factory images must be in place before
// this call or their slots get no nodes.
std::shared_ptr<EdidGroupNode> EdidManagement::addGroup(EdidType::Type type,
                                                        EdidStorageReadInterface* storage,
                                                        EdidManagement* management)
{
    auto group = std::make_shared<EdidGroupNode>(type, storage, management);
    groups_[type] = group;
    addChildNode(group);
    return group;
}

// The order matters: each storage is filled first, then gets its group, then its watchers. A
// failure ends init() at once, and the groups after that point do not exist.
ErrorCode EdidManagement::init(bool generatorFlag)
{
    const FactoryEdidGenerator generator(kManufacturerId, generatorFlag);
    for (unsigned slot = 0; slot < kFactorySlots; ++slot) {
        const FactoryEdidDescriptors::FactoryEdid_t entry = searchFactoryEdidForIndex(slot);
        // A slot the table does not name is not generated.
        if (entry != FactoryEdidDescriptors::noFactoryEdid) {
            generator.getFactoryEdid(factory_.getEdid(slot), entry);
        }
    }
    addGroup(EdidType::F, &factory_, nullptr);

    ErrorCode loaded = dynamic_.load();
    if (loaded.hasError()) {
        return loaded.addError(1);
    }
    // Watchers are set only after load(), so reading the stored images does not set off
    // onEdidWrite() while status_ is not loaded yet.
    dynamic_.setCallbackInterface(addGroup(EdidType::D, &dynamic_, nullptr).get());
    dynamic_.setCallbackInterface(this);

    loaded = user_.load();
    if (loaded.hasError()) {
        return loaded.addError(1);
    }
    user_.setCallbackInterface(addGroup(EdidType::U, &user_, this).get());
    user_.setCallbackInterface(this);

    // This object does not watch the emulated storage: it writes there itself, and nothing follows
    // from such a write.
    emulated_.setCallbackInterface(addGroup(EdidType::E, &emulated_, nullptr).get());

    const int status = status_->loadWithNotFoundDontCare();
    if (status != BX3_OK) {
        return ErrorCode(1);
    }
    // Not an error: the ports concerned run on the default source, and only the log tells of it.
    if (status_->getFallbackCount() != 0) {
        log_->log(Log::Warning, "EDID", 0,
                  "Stored EDID status unreadable for %u ports, using %c%u there.",
                  status_->getFallbackCount(), EdidType::getCharByType(defaultType_),
                  defaultIndex_ + 1U);
    }
    features_->setItem(0, "DisplayID");
    return ErrorCode::ok;
}

// Needs init() first, as both the status and the source images are read here. One port's failure
// does not stop the others; the errors are collected in the result.
ErrorCode EdidManagement::assignInputPortWriteInterface(EdidStorageWriteInterface* writer)
{
    LockGuard guard(lock_);
    emulated_.setStorage(writer);
    ErrorCode result = ErrorCode::ok;
    for (unsigned port = 0; port < portCount_; ++port) {
        // Preset with the default, so both values are defined whatever the status query writes.
        EdidType::Type type = defaultType_;
        unsigned index = defaultIndex_;
        status_->getEdidStatus(port, &type, &index);
        Edid* source = getStoredEdid(type, index);
        if (source == nullptr) {
            log_->log(Log::Warning, "EDID", 0,
                      "Emulated EDID %c%u does not exist on port %u, using %c%u instead.",
                      EdidType::getCharByType(type), index + 1U, port + 1U,
                      EdidType::getCharByType(defaultType_), defaultIndex_ + 1U);
            // The status is corrected along with the source, so that it names what the port really
            // shows.
            status_->setEdidStatusWithUpdate(defaultType_, defaultIndex_, port);
            source = getStoredEdid(defaultType_, defaultIndex_);
        }
        ErrorCode stored = emulated_.store(port, source);
        if (stored.hasError()) {
            log_->log(Log::Error, "EDID", stored.getValue(),
                      "Emulated EDID write failed on port %u", port + 1U);
            result.addError(stored.getLastError());
            // The writer kept the image for the board's initialisation: the
            // E node shows what the port will emulate. Memory only: never fails.
            emulated_.RandomAccessEdidStorage::store(port, source).ignoreErrorCheck();
        }
    }
    return result;
}

// The lock is held through the store because the write calls onEdidWrite(), which reads status_
// and writes the emulated images.
ErrorCode EdidManagement::storeDynamicEdid(unsigned index, const Edid* edid)
{
    LockGuard guard(lock_);
    return dynamic_.store(index, edid);
}

ErrorCode EdidManagement::storeUserEdid(unsigned index, const Edid* edid)
{
    LockGuard guard(lock_);
    return user_.store(index, edid);
}

ErrorCode EdidManagement::copy(EdidType::Type type, unsigned index, unsigned userIndex)
{
    LockGuard guard(lock_);
    const Edid* source = getStoredEdid(type, index);
    // Code 2 becomes BX3_INVALID_VALUE in convertErrorCode(): the ID was well formed but names
    // nothing.
    if (source == nullptr) {
        return ErrorCode(2);
    }
    return user_.store(userIndex, source);
}

ErrorCode EdidManagement::remove(unsigned userIndex)
{
    LockGuard guard(lock_);
    // A deleted slot is one that holds only zeros. This goes through the normal store, so ports
    // emulating the slot are given the empty image as well and keep pointing to it.
    std::array<unsigned char, Edid::kSize> zeros{};
    const Edid empty(zeros.data());
    return user_.store(userIndex, &empty);
}

// Only the choice of source goes back to the default on all ports; the user and dynamic images
// stay.
ErrorCode EdidManagement::reset()
{
    return switchAll(defaultType_, defaultIndex_);
}

// Emulated EDIDs cannot be a source themselves, and a factory slot must hold a valid image. Empty
// dynamic and user slots are accepted: the port then follows the slot and gets its image when one
// is written.
Edid* EdidManagement::emulationSource(EdidType::Type type, unsigned index)
{
    if (type == EdidType::E) {
        return nullptr;
    }
    Edid* source = getStoredEdid(type, index);
    if (source == nullptr || (type == EdidType::F && !source->isHeaderAndChecksumValid())) {
        return nullptr;
    }
    return source;
}

ErrorCode EdidManagement::switchOne(EdidType::Type type, unsigned index, unsigned port,
                                    bool saveAndNotify, bool notifyUpdater)
{
    LockGuard guard(lock_);
    const Edid* source = emulationSource(type, index);
    if (source == nullptr) {
        return ErrorCode(2);
    }
    // Stored before the status is touched, so after a failure the status still names the previous
    // source.
    ErrorCode stored = emulated_.store(port, source);
    if (stored.hasError()) {
        return stored.addError(3);
    }
    // A caller that switches several ports passes false and asks for one update itself at the end.
    if (saveAndNotify) {
        status_->setEdidStatusWithUpdate(type, index, port);
    } else {
        status_->setEdidStatus(type, index, port);
    }
    // Told last, when both the image and the status are already new.
    EdidStatusUpdaterInterface* updater = edidStatusUpdaterInterface.load();
    if (updater != nullptr && notifyUpdater) {
        updater->updateOne(port);
    }
    return ErrorCode::ok;
}

ErrorCode EdidManagement::switchAll(EdidType::Type type, unsigned index)
{
    LockGuard guard(lock_);
    const Edid* source = emulationSource(type, index);
    if (source == nullptr) {
        return ErrorCode(2);
    }
    for (unsigned port = 0; port < portCount_; ++port) {
        // Stops at the first failure without undoing: if port 2 fails, ports 0 and 1 stay
        // switched, and the update request below makes that state known.
        ErrorCode stored = emulated_.store(port, source);
        if (stored.hasError()) {
            status_->requestUpdate();
            return stored.addError(3);
        }
        status_->setEdidStatus(type, index, port);
    }
    status_->requestUpdate();
    EdidStatusUpdaterInterface* updater = edidStatusUpdaterInterface.load();
    if (updater != nullptr) {
        updater->updateAll();
    }
    return ErrorCode::ok;
}

// Ports beyond the count give code 2 and leave both outputs untouched.
ErrorCode EdidManagement::getEmulatedEdid(unsigned port, EdidType::Type* type, unsigned* index)
{
    if (port >= portCount_) {
        return ErrorCode(2);
    }
    LockGuard guard(lock_);
    status_->getEdidStatus(port, type, index);
    return ErrorCode::ok;
}

// The result points into the storage and is not a copy, so hold lock_ for as long as it is used.
// Type X has no storage and gives null.
Edid* EdidManagement::getStoredEdid(EdidType::Type type, unsigned index)
{
    switch (type) {
        case EdidType::F:
            return factory_.getEdid(index);
        case EdidType::D:
            return dynamic_.getEdid(index);
        case EdidType::U:
            return user_.getEdid(index);
        case EdidType::E:
            return emulated_.getEdid(index);
        case EdidType::X:
            break;
    }
    return nullptr;
}

FactoryEdidDescriptors::FactoryEdid_t EdidManagement::searchFactoryEdidForIndex(unsigned slot) const
{
    for (unsigned i = 0; i < factoryTableSize_; ++i) {
        // Factory numbers count from 1, so slot 0 looks for number 1. The first entry that matches
        // wins.
        if (FactoryEdidDescriptors::getFactoryIndex(factoryTable_[i]) == slot + 1U) {
            return factoryTable_[i];
        }
    }
    return FactoryEdidDescriptors::noFactoryEdid;
}

int EdidManagement::parseEdidId(const char* text, EdidType::Type* type, unsigned* index)
{
    return EdidType::parseId(text, type, index) != nullptr ? 0 : -1;
}

Bx3ErrorCodes_t EdidManagement::convertErrorCode(const ErrorCode& error)
{
    // Goes by the last code added: 2 is a source that does not exist, 3 a port that could not be
    // written; the rest, including 1 from loading, is internal.
    switch (error.getLastError()) {
        case 0:
            return BX3_OK;
        case 2:
            return BX3_INVALID_VALUE;
        case 3:
            return BX3_ACCESS_DENIED;
        default:
            return BX3_INTERNAL_ERROR;
    }
}

// Keeps ports in step with their source: when a dynamic or user slot is written, the new image
// goes to the ports that emulate it. Their status stays as it is, since they still use the same
// slot.
void EdidManagement::onEdidWrite(EdidStorageWriteInterface* writer, unsigned index)
{
    EdidType::Type kind = EdidType::X;
    // Both sides are compared as interface pointers, because the address of a base part can differ
    // from that of the whole object.
    if (writer == static_cast<EdidStorageWriteInterface*>(&dynamic_)) {
        kind = EdidType::D;
    } else if (writer == static_cast<EdidStorageWriteInterface*>(&user_)) {
        kind = EdidType::U;
    } else {
        return;
    }
    const Edid* source = getStoredEdid(kind, index);
    for (unsigned port = 0; port < portCount_; ++port) {
        // X matches neither kind, so a port for which the query sets nothing is passed over.
        EdidType::Type type = EdidType::X;
        unsigned used = 0;
        status_->getEdidStatus(port, &type, &used);
        if (type != kind || used != index) {
            continue;
        }
        ErrorCode stored = emulated_.store(port, source);
        // Logged only, so that the remaining ports still get the new image.
        if (stored.hasError()) {
            log_->log(Log::Error, "EDID", stored.getValue(),
                      "Emulated EDID write failed on port %u", port + 1U);
        }
    }
}

EdidGroupNode* EdidManagement::getGroupNode(EdidType::Type type) const
{
    // X lies behind the last group and must not be used as an index. Before init() the entries are
    // null.
    return type < EdidType::X ? groups_[type].get() : nullptr;
}

// The methods ---------------------------------------------------------------

Bx3ErrorCodes_t EdidManagement::forEachPair(ArgumentList* arguments, EdidType::Type targetKind,
                                            const PairAction& action)
{
    // Walks a list such as "F1:U2;D3:U4": F1 is parsed at p, U2 after the colon, the action runs,
    // and p moves behind the semicolon to D3. An empty or absent argument does nothing and gives
    // BX3_OK.
    const char* p = argumentText(arguments);
    while (p != nullptr && *p != '\0') {
        EdidType::Type type = EdidType::X;
        unsigned index = 0;
        EdidType::Type target = EdidType::X;
        unsigned targetIndex = 0;
        const char* colon =
            EdidType::parseId(p, &type, &index) != nullptr ? std::strchr(p, ':') : nullptr;
        // Checked pair by pair just before its action, so the pairs ahead of a bad one have
        // already taken effect.
        if (colon == nullptr || EdidType::parseId(colon + 1, &target, &targetIndex) == nullptr ||
            target != targetKind) {
            return BX3_INVALID_VALUE;
        }
        const ErrorCode done = action(type, index, targetIndex);
        if (done.hasError()) {
            return convertErrorCode(done);
        }
        // Whatever stands between the target and the next ";" is ignored.
        p = std::strchr(colon + 1, ';');
        // Without another semicolon p becomes null; with a trailing one it stands on the final
        // zero. Either ends the loop.
        p = p != nullptr ? p + 1 : nullptr;
    }
    return BX3_OK;
}

Bx3ErrorCodes_t EdidManagement::methodCopy(ArgumentList* arguments, char*, unsigned int)
{
    // copy() takes lock_ again inside, so it must be a lock the same thread can take twice.
    // Holding it here keeps other callers out between two pairs.
    LockGuard guard(lock_);
    return forEachPair(arguments, EdidType::U,
                       [this](EdidType::Type type, unsigned index, unsigned userIndex) {
                           return copy(type, index, userIndex);
                       });
}

Bx3ErrorCodes_t EdidManagement::methodDelete(ArgumentList* arguments, char*, unsigned int)
{
    LockGuard guard(lock_);
    const char* p = argumentText(arguments);
    // The same walk as forEachPair() with a single ID per entry: "U1;U3" clears two slots. An
    // entry of another kind stops it, and earlier deletions stay.
    while (p != nullptr && *p != '\0') {
        EdidType::Type type = EdidType::X;
        unsigned userIndex = 0;
        if (EdidType::parseId(p, &type, &userIndex) == nullptr || type != EdidType::U) {
            return BX3_INVALID_VALUE;
        }
        const ErrorCode removed = remove(userIndex);
        if (removed.hasError()) {
            return convertErrorCode(removed);
        }
        p = std::strchr(p, ';');
        p = p != nullptr ? p + 1 : nullptr;
    }
    return BX3_OK;
}

Bx3ErrorCodes_t EdidManagement::methodReset(ArgumentList*, char*, unsigned int)
{
    return convertErrorCode(reset());
}

Bx3ErrorCodes_t EdidManagement::methodSwitch(ArgumentList* arguments, char*, unsigned int)
{
    LockGuard guard(lock_);
    const Bx3ErrorCodes_t result = forEachPair(
        arguments, EdidType::E, [this](EdidType::Type type, unsigned index, unsigned port) {
            // false leaves the saving to the single request below; true still tells the updater
            // about each port as it changes.
            return switchOne(type, index, port, false, true);
        });
    // One store and one notification for the whole call, however it ended.
    status_->requestUpdate();
    return result;
}

Bx3ErrorCodes_t EdidManagement::methodSwitchAll(ArgumentList* arguments, char*, unsigned int)
{
    EdidType::Type type = EdidType::X;
    unsigned index = 0;
    // Parsed in full before switchAll() is called, so a bad ID changes no port. The lock is taken
    // in there.
    if (parseEdidId(argumentText(arguments), &type, &index) != 0) {
        return BX3_INVALID_VALUE;
    }
    return convertErrorCode(switchAll(type, index));
}
