#pragma once

#include "runtime/hw/DeviceFile.h"

// A device whose registers are reached through a shared memory mapping.
class MappableDeviceFile : public DeviceFile
{
public:
    MappableDeviceFile() = default;
    ~MappableDeviceFile() override;

    int close() override;
    // Refused: a mappable device is only opened together with its mapping.
    [[nodiscard]] int open(const char* path) override;
    [[nodiscard]] virtual int openAndMap(const char* path, unsigned int length);
    virtual void* getAddress();

private:
    unsigned int length_ = 0;
    void* address_ = nullptr;
};
