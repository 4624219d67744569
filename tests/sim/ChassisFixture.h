#pragma once

#include "runtime/SystemRoot.h"
#include "sim/Sandbox.h"
#include "sim/SimChassis.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A laid-out sandbox inside the test program's own, with a standard chassis
// of the frame (the matrix frame unless a test's constructor says). The
// system root is put back afterwards.
class ChassisFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedRoot_ = bxr::SystemRoot::get();
        root_ = savedRoot_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(sim::Sandbox::layOut(root_));
        chassis_ = std::make_unique<sim::SimChassis>(root_);
        chassis_->populateStandard(chassisFrame_);
    }

    void TearDown() override
    {
        chassis_.reset();
        bxr::SystemRoot::set(savedRoot_);
    }

    std::vector<std::string> logLines() const
    {
        std::ifstream in(root_ + "/sim/transactions.log");
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            lines.push_back(line);
        }
        return lines;
    }

    // The log from this point on.
    void markLog() { mark_ = logLines().size(); }
    std::vector<std::string> newLines() const
    {
        std::vector<std::string> all = logLines();
        return std::vector<std::string>(all.begin() + static_cast<long>(mark_), all.end());
    }

    sim::SimChassis::Frame chassisFrame_ = sim::SimChassis::Frame::matrix;
    std::string savedRoot_;
    std::string root_;
    std::unique_ptr<sim::SimChassis> chassis_;
    size_t mark_ = 0;
};
