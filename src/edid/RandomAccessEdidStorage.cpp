/*
 * Copies images into the slots of the base class, then notifies the registered callbacks, which
 * therefore find the new bytes already in place.
 */
#include "edid/RandomAccessEdidStorage.h"

#include "edid/EdidStorageWriteCallbackInterface.h"

RandomAccessEdidStorage::RandomAccessEdidStorage(unsigned count) : AllocatingEdidStorage(count) {}

RandomAccessEdidStorage::~RandomAccessEdidStorage() = default;

ErrorCode RandomAccessEdidStorage::store(unsigned index, const Edid* edid)
{
    Edid* slot = getEdid(index);
    if (slot != nullptr && edid != nullptr) {
        // Storing a slot's own view skips the copy but still runs the callbacks, so an edit made
        // in place can be announced.
        if (slot->getData() != edid->getData()) {
            edid->copyTo(slot->getData());
        }
        for (EdidStorageWriteCallbackInterface* callback : callbacks_) {
            callback->onEdidWrite(this, index);
        }
    }
    return ErrorCode::ok;
}

void RandomAccessEdidStorage::setCallbackInterface(EdidStorageWriteCallbackInterface* callback)
{
    if (callback != nullptr) {
        callbacks_.push_back(callback);
    }
}
