#pragma once

// The simulated frame the Ethernet update benches run on: the first input
// slots (IB1, IB2, ...) at their frame addresses in a control network of the
// bench's own, the expander's reset lines, and a package in the sandbox whose
// board file (part number 73402208) holds the application, a DSP image and
// the firmware updater.
#include "support/TestNetworkNamespace.h"

#include "app/ZarnGpio.h"
#include "sim/SimChassis.h"
#include "sim/SimPlatform.h"
#include "update/ResetPinControlManager.h"

#include <cstddef>
#include <memory>
#include <string>

// Bytes of an image that differ from block to block.
std::string updateBenchImage(char seed, std::size_t size);

class UpdateBenchChassis
{
public:
    // The first `boardCount` input slots configured, none seated yet; the
    // package's application image is `applicationSize` bytes. False when the
    // namespace, its address or the expander is missing.
    bool setUp(const std::string& sandbox, unsigned int boardCount, std::size_t applicationSize);
    void tearDown();

    // A fresh, empty board of the package's part number in the slot: its
    // flash folder, "" when it could not be seated.
    std::string seat(const std::string& slot, const std::string& serialNumber);

    static std::string slotName(unsigned int index);

    TestNetworkNamespace ns;
    std::string root;
    std::string package;
    std::string boards;
    std::string versionFile;
    std::unique_ptr<sim::SimChassis> chassis;
    std::unique_ptr<sim::SimPlatform> platform;
    std::unique_ptr<ZarnGpio> gpio;
    std::unique_ptr<ResetPinControlManager> resetPins;

private:
    void writePackage(std::size_t applicationSize);
};
