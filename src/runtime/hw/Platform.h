#pragma once

#include "runtime/hw/DeviceIo.h"
#include "runtime/hw/I2cBus.h"
#include "runtime/hw/SmiInterface.h"
#include "runtime/hw/SpiBus.h"

#include <string>

namespace bxr {

// The hardware a program runs on: the buses behind the device nodes the daemon
// names ("/dev/i2c-2", "/dev/spidev3.0", "/dev/smi") and the door through which
// every other device file is reached.
//
// Which platform is in effect is decided in one place, the program's entry point
// (select()); everything else asks get(). The device platform drives the Linux
// drivers, the simulated one (sim/) chip models.
//
// A platform owns one bus object per node, shared by every caller, so the bus
// lock covers the physical bus. The bus is returned also when its node could not
// be opened: every transfer then fails, and the next call tries to open it again.
// openResult (optional) receives 0, or -1 when the node could not be opened.
class Platform
{
public:
    virtual ~Platform() = default;

    virtual I2cBus* i2cBus(const std::string& path, int* openResult = nullptr) = 0;
    // The nodes of one controller share one bus lock.
    virtual SpiBus* spiBus(const std::string& path, int* openResult = nullptr) = 0;
    virtual SmiInterface* smiBus(const std::string& path, int* openResult = nullptr) = 0;
    virtual DeviceIo& deviceIo() = 0;

    // The selected platform; the device platform when none was selected.
    static Platform& get();
    // Selects the platform (not owned) and its device-file door; null returns to
    // the device platform. Called by an entry point (or a test) before threads start.
    static void select(Platform* platform);
};

}  // namespace bxr
