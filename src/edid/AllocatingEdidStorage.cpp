/*
 * Allocates the zeroed slot memory, computing its size in size_t, and passes it to the base.
 */
#include "edid/AllocatingEdidStorage.h"

#include <cstddef>

AllocatingEdidStorage::AllocatingEdidStorage(unsigned count)
    : ReadOnlyAccessEdidStorage(
          count, std::make_unique<unsigned char[]>(static_cast<std::size_t>(count) * Edid::kSize))
{}

AllocatingEdidStorage::~AllocatingEdidStorage() = default;
