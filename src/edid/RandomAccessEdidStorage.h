#pragma once

#include "edid/AllocatingEdidStorage.h"
#include "edid/EdidStorageWriteInterface.h"

#include <vector>

// An in-memory slot array that can be written. No lock of its own: its
// users serialise access, and the callbacks run inside their lock.
class RandomAccessEdidStorage : public AllocatingEdidStorage, public EdidStorageWriteInterface
{
public:
    explicit RandomAccessEdidStorage(unsigned count);
    ~RandomAccessEdidStorage() override;

    // Copies the image into the slot and tells the callbacks in the order
    // they came. An index beyond the count writes nothing, tells nobody and
    // is still OK.
    [[nodiscard]] ErrorCode store(unsigned index, const Edid* edid) override;
    void setCallbackInterface(EdidStorageWriteCallbackInterface* callback) override;

private:
    std::vector<EdidStorageWriteCallbackInterface*> callbacks_;  // not owned
};
