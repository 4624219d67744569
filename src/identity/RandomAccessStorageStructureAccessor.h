#pragma once

#include "identity/StructureMemberAccessor.h"
#include "runtime/ErrorCode.h"
#include "runtime/hw/RandomAccessStorageInterface.h"

#include <cstdint>

// A structure laid out from offset 0 of a storage: every member read or
// written goes straight to the storage at the member's offset, and the
// storage's result word comes back unchanged. Nothing is kept in memory.
template <class Structure>
class RandomAccessStorageStructureAccessor
    : public StructureMemberAccessor<RandomAccessStorageStructureAccessor<Structure>, Structure,
                                     ErrorCode>
{
public:
    // The storage is not owned and must outlive the accessor.
    explicit RandomAccessStorageStructureAccessor(RandomAccessStorageInterface* storage)
        : storage_(storage)
    {}

    [[nodiscard]] ErrorCode read(uint32_t offset, uint8_t* data, uint32_t length) const
    {
        return storage_->read(offset, data, length);
    }
    [[nodiscard]] ErrorCode write(uint32_t offset, const uint8_t* data, uint32_t length)
    {
        return storage_->write(offset, data, length);
    }

    RandomAccessStorageInterface* getStorage() const { return storage_; }

private:
    RandomAccessStorageInterface* storage_;
};
