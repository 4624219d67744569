/*
 * Hands out one bus object per path, created on first request and kept in a map, so later callers
 * share it. A request for a bus that is not open tries to open it again, and the bus is returned
 * even if that fails; only openResult tells. The maps are keyed by the path as given, and the
 * system root is applied just for opening.
 */
#include "runtime/hw/DevicePlatform.h"

#include "runtime/SystemRoot.h"
#include "runtime/hw/KernelDeviceIo.h"

namespace bxr {

namespace {
void report(int* openResult, int value)
{
    if (openResult != nullptr) {
        *openResult = value;
    }
}
}  // namespace

DevicePlatform& DevicePlatform::getInstance()
{
    static DevicePlatform instance;
    return instance;
}

I2cBus* DevicePlatform::i2cBus(const std::string& path, int* openResult)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A new path gets an empty slot here, and the reference lets the assignment below fill it in
    // place.
    std::unique_ptr<LinuxI2cBus>& bus = i2c_[path];
    if (!bus) {
        bus = std::make_unique<LinuxI2cBus>();
    }
    report(openResult, bus->isValid() ? 0 : bus->open(SystemRoot::resolve(path).c_str()));
    return bus.get();
}

SpiBus* DevicePlatform::spiBus(const std::string& path, int* openResult)
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::unique_ptr<LinuxSpiBus>& bus = spi_[path];
    if (!bus) {
        // Buses with the same controllerOf() result share one lock, made along with the first of
        // them.
        std::shared_ptr<RecursiveMutex>& controller =
            spiControllers_[LinuxSpiBus::controllerOf(path)];
        if (!controller) {
            controller = LinuxSpiBus::newControllerLock();
        }
        bus = std::make_unique<LinuxSpiBus>(controller);
    }
    report(openResult, bus->isValid() ? 0 : bus->open(SystemRoot::resolve(path).c_str()));
    return bus.get();
}

SmiInterface* DevicePlatform::smiBus(const std::string& path, int* openResult)
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::unique_ptr<LinuxSmiBus>& bus = smi_[path];
    if (!bus) {
        // A new bus receives its path in the constructor, so the open() below is just for one that
        // exists but is not valid.
        bus = std::make_unique<LinuxSmiBus>(SystemRoot::resolve(path).c_str());
    } else if (!bus->isValid()) {
        // Reported below from the node's state.
        (void)bus->open(SystemRoot::resolve(path).c_str());
    }
    report(openResult, bus->isValid() ? 0 : -1);
    return bus.get();
}

void DevicePlatform::clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    i2c_.clear();
    spi_.clear();
    spiControllers_.clear();
    smi_.clear();
}

DeviceIo& DevicePlatform::deviceIo()
{
    return KernelDeviceIo::getInstance();
}

}  // namespace bxr
