#pragma once

// The standard simulated chassis of a frame in the current system root,
// selected as the platform while the object lives, as the daemon's entry
// point does.
#include "app/ZarnStmpeLiveLed.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/Platform.h"
#include "runtime/hw/TerminalIo.h"
#include "sim/SimChassis.h"
#include "sim/SimPlatform.h"

#include <fstream>
#include <string>
#include <vector>

class SimulatedChassis
{
public:
    explicit SimulatedChassis(sim::SimChassis::Frame frame = sim::SimChassis::Frame::matrix)
        : chassis(bxr::SystemRoot::get()), platform(chassis)
    {
        chassis.populateStandard(frame);
        bxr::Platform::select(&platform);
        bxr::TerminalIo::install(&chassis.terminalIo());
    }
    ~SimulatedChassis()
    {
        // The live LED is the process's; it must not outlive the chassis.
        ZarnStmpeLiveLed::destroyInstance();
        bxr::TerminalIo::install(nullptr);
        bxr::Platform::select(nullptr);
    }
    SimulatedChassis(const SimulatedChassis&) = delete;
    SimulatedChassis& operator=(const SimulatedChassis&) = delete;

    std::vector<std::string> logLines() const
    {
        std::ifstream in(chassis.getRoot() + "/sim/transactions.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    sim::SimChassis chassis;
    sim::SimPlatform platform;
};
