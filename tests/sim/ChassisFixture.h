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
        savedRoot = bxr::SystemRoot::get();
        root = savedRoot + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(sim::Sandbox::layOut(root));
        chassis = std::make_unique<sim::SimChassis>(root);
        chassis->populateStandard(chassisFrame);
    }

    void TearDown() override
    {
        chassis.reset();
        bxr::SystemRoot::set(savedRoot);
    }

    std::vector<std::string> logLines() const
    {
        std::ifstream in(root + "/sim/transactions.log");
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            lines.push_back(line);
        }
        return lines;
    }

    // The log from this point on.
    void markLog() { mark = logLines().size(); }
    std::vector<std::string> newLines() const
    {
        std::vector<std::string> all = logLines();
        return std::vector<std::string>(all.begin() + static_cast<long>(mark), all.end());
    }

    sim::SimChassis::Frame chassisFrame = sim::SimChassis::Frame::matrix;
    std::string savedRoot;
    std::string root;
    std::unique_ptr<sim::SimChassis> chassis;
    size_t mark = 0;
};
