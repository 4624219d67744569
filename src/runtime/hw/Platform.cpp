/*
 * Keeps the process-wide platform choice in one atomic pointer, which select writes and get reads;
 * null stands for the device platform.
 */
#include "runtime/hw/Platform.h"

#include "runtime/hw/DevicePlatform.h"

#include <atomic>

namespace bxr {

namespace {
std::atomic<Platform*>& selected()
{
    static std::atomic<Platform*> platform{nullptr};
    return platform;
}
}  // namespace

Platform& Platform::get()
{
    Platform* platform = selected().load(std::memory_order_acquire);
    return platform != nullptr ? *platform : DevicePlatform::getInstance();
}

void Platform::select(Platform* platform)
{
    // Release pairs with the acquire in get, so a thread that sees the pointer also sees the
    // platform fully built.
    selected().store(platform, std::memory_order_release);
    DeviceIo::install(platform != nullptr ? &platform->deviceIo() : nullptr);
}

}  // namespace bxr
