/*
 * Builds the path from a switch driver down to a simulated switch and lets a test look at both
 * ends of it. Set-up goes from the platform through the bus and the accessor to the driver, since
 * each is constructed on the one before, and teardown runs the other way. A test acts through
 * driver_, then reads the logged transactions through linesOf() and writesTo(), or the chip
 * model's own registers through internal() and phyRegister().
 */
#pragma once

#include "ChassisFixture.h"
#include "network/Marvell88EE6176.h"
#include "network/SmiIndirectAccessor.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/LinuxSmiBus.h"
#include "runtime/hw/Platform.h"
#include "sim/SimPlatform.h"

#include <memory>
#include <string>
#include <vector>

// The standard chassis as the daemon reaches its switch: the Linux SMI driver
// on the simulated "/dev/smi", the multi-chip accessor at 0x02 and the
// 88E6176 driver on it.
class SwitchFixture : public ChassisFixture
{
protected:
    static constexpr SmiIndirectAccessor::Settings kSwitchSettings = {0x02, 0, 1, 20};

    void SetUp() override
    {
        ChassisFixture::SetUp();
        platform_ = std::make_unique<sim::SimPlatform>(*chassis_);
        bxr::Platform::select(platform_.get());
        bus_ = std::make_unique<LinuxSmiBus>(bxr::SystemRoot::resolve("/dev/smi").c_str());
        // A failed assertion leaves only this SetUp(); TearDown() still runs and its resets accept
        // the null members.
        ASSERT_TRUE(bus_->isValid());
        accessor_ = std::make_unique<SmiIndirectAccessor>(bus_.get(), &kSwitchSettings);
        driver_ = std::make_unique<Marvell88EE6176>(accessor_.get());
        model_ = chassis_->findSwitch(0x02);
        ASSERT_NE(model_, nullptr);
        markLog();
    }

    void TearDown() override
    {
        driver_.reset();
        accessor_.reset();
        bus_.reset();
        // The platform is deselected before it is destroyed, so the global selection does not
        // point to a dead object.
        bxr::Platform::select(nullptr);
        platform_.reset();
        ChassisFixture::TearDown();
    }

    // The new log lines that start with the prefix, without it.
    std::vector<std::string> linesOf(const std::string& prefix) const
    {
        std::vector<std::string> result;
        for (const std::string& line : newLines()) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                result.push_back(line.substr(prefix.size()));
            }
        }
        return result;
    }

    // The new writes into one register block of the switch: "07 W 0300".
    std::vector<std::string> writesTo(const std::string& device) const
    {
        std::vector<std::string> result;
        for (const std::string& line : linesOf("switch 02 " + device + " ")) {
            // The W is either first in what remains of the line or follows a register, as in the
            // example.
            if (line.compare(0, 2, "W ") == 0 || line.find(" W ") != std::string::npos) {
                result.push_back(line);
            }
        }
        return result;
    }

    uint16_t internal(uint8_t device, uint8_t reg)
    {
        uint16_t value = 0;
        // A failed peek fails the test but does not end it.
        EXPECT_TRUE(model_->peekInternal(device, reg, &value));
        return value;
    }

    uint16_t phyRegister(uint8_t phy, uint8_t page, uint8_t reg)
    {
        uint16_t value = 0;
        EXPECT_TRUE(model_->peekPhy(phy, page, reg, &value));
        return value;
    }

    std::unique_ptr<sim::SimPlatform> platform_;
    std::unique_ptr<LinuxSmiBus> bus_;
    std::unique_ptr<SmiIndirectAccessor> accessor_;
    std::unique_ptr<Marvell88EE6176> driver_;
    std::shared_ptr<sim::MarvellSwitchChip> model_;
};
