#pragma once

class EdidStorageWriteInterface;

// Told of every successful slot write, on the storing thread and inside the
// storer's lock. writer tells storages apart when one callback watches
// several.
class EdidStorageWriteCallbackInterface
{
public:
    virtual ~EdidStorageWriteCallbackInterface() = default;
    virtual void onEdidWrite(EdidStorageWriteInterface* writer, unsigned index) = 0;
};
