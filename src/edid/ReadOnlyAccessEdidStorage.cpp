/*
 * Lays one Edid view over each slot of a single memory block, so that getEdid and getEdidData
 * reach the same bytes for an index. Both give null from the count upwards.
 */
#include "edid/ReadOnlyAccessEdidStorage.h"

#include <cstddef>

ReadOnlyAccessEdidStorage::ReadOnlyAccessEdidStorage(unsigned count, unsigned char* memory)
    : memory_(memory), count_(memory != nullptr ? count : 0)
{
    views_.reserve(count_);
    for (unsigned i = 0; i < count_; ++i) {
        views_.emplace_back(memory_ + static_cast<std::size_t>(i) * Edid::kSize);
    }
}

ReadOnlyAccessEdidStorage::ReadOnlyAccessEdidStorage(unsigned count,
                                                     std::unique_ptr<unsigned char[]> memory)
    : ReadOnlyAccessEdidStorage(count, memory.get())
{
    // Moving the pointer does not move the block, so the views built by the delegated constructor
    // stay valid.
    owned_ = std::move(memory);
}

ReadOnlyAccessEdidStorage::~ReadOnlyAccessEdidStorage() = default;

unsigned ReadOnlyAccessEdidStorage::getEdidCount()
{
    return count_;
}

Edid* ReadOnlyAccessEdidStorage::getEdid(unsigned index)
{
    return index < count_ ? &views_[index] : nullptr;
}

unsigned char* ReadOnlyAccessEdidStorage::getEdidData(unsigned index)
{
    return index < count_ ? memory_ + static_cast<std::size_t>(index) * Edid::kSize : nullptr;
}
