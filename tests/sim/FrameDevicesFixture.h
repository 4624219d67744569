#pragma once

#include "ChassisFixture.h"
#include "sim/SimPlatform.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The standard chassis selected as the platform, so the frame's drivers
// reach its models as the daemon's do.
class FrameDevicesFixture : public ChassisFixture
{
protected:
    void SetUp() override
    {
        ChassisFixture::SetUp();
        platform_ = std::make_unique<sim::SimPlatform>(*chassis_);
        bxr::Platform::select(platform_.get());
        markLog();
    }

    void TearDown() override
    {
        bxr::Platform::select(nullptr);
        platform_.reset();
        ChassisFixture::TearDown();
    }

    // The new lines that begin with the prefix.
    std::vector<std::string> newLinesOf(const std::string& prefix) const
    {
        std::vector<std::string> result;
        for (const std::string& line : newLines()) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                result.push_back(line);
            }
        }
        return result;
    }

    std::unique_ptr<sim::SimPlatform> platform_;
};

using Lines = std::vector<std::string>;
