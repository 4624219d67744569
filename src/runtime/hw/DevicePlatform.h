#pragma once

#include "runtime/RecursiveMutex.h"
#include "runtime/hw/LinuxI2cBus.h"
#include "runtime/hw/LinuxSmiBus.h"
#include "runtime/hw/LinuxSpiBus.h"
#include "runtime/hw/Platform.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace bxr {

// The real chassis: the Linux drivers on the nodes under the system root.
class DevicePlatform : public Platform
{
public:
    static DevicePlatform& getInstance();

    I2cBus* i2cBus(const std::string& path, int* openResult = nullptr) override;
    SpiBus* spiBus(const std::string& path, int* openResult = nullptr) override;
    SmiInterface* smiBus(const std::string& path, int* openResult = nullptr) override;
    DeviceIo& deviceIo() override;

    // For tests: closes and forgets every bus. Nothing may use them afterwards.
    void clear();

private:
    std::mutex mutex_;  // guards the maps, not the buses
    std::map<std::string, std::unique_ptr<LinuxI2cBus>> i2c_;
    std::map<std::string, std::unique_ptr<LinuxSpiBus>> spi_;
    std::map<std::string, std::shared_ptr<RecursiveMutex>> spiControllers_;
    std::map<std::string, std::unique_ptr<LinuxSmiBus>> smi_;
};

}  // namespace bxr
