#pragma once

#include "runtime/ErrorCode.h"

class Edid;
class EdidStorageWriteCallbackInterface;

// Writes whole 384-byte images into the slots of an EDID slot array.
class EdidStorageWriteInterface
{
public:
    virtual ~EdidStorageWriteInterface() = default;
    [[nodiscard]] virtual ErrorCode store(unsigned index, const Edid* edid) = 0;
    // Appended to the callbacks told of every successful write; not owned.
    virtual void setCallbackInterface(EdidStorageWriteCallbackInterface* callback) = 0;
};
