/*
 * Keeps the process-wide choice of DeviceIo in one atomic pointer, with null standing for the
 * kernel.
 */
#include "runtime/hw/DeviceIo.h"

#include "runtime/hw/KernelDeviceIo.h"

#include <atomic>

namespace bxr {

namespace {
std::atomic<DeviceIo*>& installedDeviceIo()
{
    static std::atomic<DeviceIo*> io{nullptr};
    return io;
}
}  // namespace

DeviceIo& DeviceIo::current()
{
    // Pairs with the release store in install(): whoever sees the pointer also sees the object
    // fully built.
    DeviceIo* io = installedDeviceIo().load(std::memory_order_acquire);
    return io != nullptr ? *io : KernelDeviceIo::getInstance();
}

void DeviceIo::install(DeviceIo* io)
{
    installedDeviceIo().store(io, std::memory_order_release);
}

}  // namespace bxr
