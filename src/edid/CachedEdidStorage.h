#pragma once

#include "edid/RandomAccessEdidStorage.h"

// A slot array that writes through to another writer first (the emulated
// EDIDs, whose writer pushes them to the input boards). A slot never shows
// an image its writer refused.
class CachedEdidStorage : public RandomAccessEdidStorage
{
public:
    explicit CachedEdidStorage(unsigned count);
    ~CachedEdidStorage() override;

    // The writer's error as it came, with the slot unchanged; else the
    // memory copy and the callbacks.
    [[nodiscard]] ErrorCode store(unsigned index, const Edid* edid) override;
    // Not owned; null: memory only.
    void setStorage(EdidStorageWriteInterface* writer) { writer_ = writer; }
    EdidStorageWriteInterface* getStorage() const { return writer_; }

private:
    EdidStorageWriteInterface* writer_ = nullptr;
};
