#pragma once

class Edid;

// Reads the slots of an EDID slot array (0-based indexes).
class EdidStorageReadInterface
{
public:
    virtual ~EdidStorageReadInterface() = default;
    virtual unsigned getEdidCount() = 0;
    // Null when index >= count. The view stays valid while the storage
    // lives; stores change the bytes under it.
    virtual Edid* getEdid(unsigned index) = 0;
};
