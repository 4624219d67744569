/*
 * Ties a device descriptor to one shared read-write mapping: openAndMap sets up both, and close
 * takes the mapping away before the descriptor.
 */
#include "runtime/hw/MappableDeviceFile.h"

#include <sys/mman.h>

MappableDeviceFile::~MappableDeviceFile()
{
    // The mapping goes before the base destructor closes the descriptor.
    if (address_ != nullptr) {
        munmap(address_, length_);
    }
}

int MappableDeviceFile::close()
{
    if (address_ != nullptr) {
        // When unmapping fails, the address and the descriptor are both kept, so close can be
        // called again.
        if (munmap(address_, length_) != 0) {
            return -1;
        }
        address_ = nullptr;
        length_ = 0;
    }
    return DeviceFile::close();
}

int MappableDeviceFile::open(const char*)
{
    return -1;
}

int MappableDeviceFile::openAndMap(const char* path, unsigned int length)
{
    if (DeviceFile::open(path) != 0) {
        return -1;
    }
    if (address_ != nullptr) {
        return 0;
    }
    void* address =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, getRawFileDescriptor(), 0);
    // mmap reports failure as MAP_FAILED, not null. The descriptor is closed again so that no
    // device stays open without its mapping.
    if (address == MAP_FAILED) {
        DeviceFile::close();
        return -1;
    }
    address_ = address;
    length_ = length;
    return 0;
}

void* MappableDeviceFile::getAddress()
{
    return address_;
}
