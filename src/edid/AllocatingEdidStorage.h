#pragma once

#include "edid/ReadOnlyAccessEdidStorage.h"

// A slot array that owns its memory: count x 384 bytes, zero at the start.
class AllocatingEdidStorage : public ReadOnlyAccessEdidStorage
{
public:
    explicit AllocatingEdidStorage(unsigned count);
    ~AllocatingEdidStorage() override;
};
