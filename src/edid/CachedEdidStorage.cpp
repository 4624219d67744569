/*
 * Puts a writer in front of the memory slots: store asks it first and returns early on its error,
 * so memory changes last.
 */
#include "edid/CachedEdidStorage.h"

CachedEdidStorage::CachedEdidStorage(unsigned count) : RandomAccessEdidStorage(count) {}

CachedEdidStorage::~CachedEdidStorage() = default;

ErrorCode CachedEdidStorage::store(unsigned index, const Edid* edid)
{
    if (writer_ != nullptr) {
        ErrorCode written = writer_->store(index, edid);
        if (written.hasError()) {
            return written;
        }
    }
    return RandomAccessEdidStorage::store(index, edid);
}
