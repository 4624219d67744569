#pragma once

#include "boards/ZarnAudioPortConfig.h"
#include "boards/ZarnPortConfigurator.h"

#include <map>
#include <memory>
#include <string>

class PhysicalCrosspoint;

// The AUDIO layer's configurator: a destination is told the stream of its
// source (the nine fields its board reported, each sent when it differs
// from what the destination holds) and enabled, or disabled and cleared
// when it has no source.
class ZarnAudioPortConfigurator : public ZarnPortConfigurator
{
public:
    // The crosspoint is not owned.
    explicit ZarnAudioPortConfigurator(PhysicalCrosspoint* crosspoint);
    ~ZarnAudioPortConfigurator() override;

    PortConfig* getPortConfig(PortType type, unsigned short port) override;
    // The port is always a destination, whatever the type.
    void setPortConfig(PortType type, unsigned short port, PortConfig* sourceConfig) override;
    void updateSourcePortConfig(PortType type, unsigned short port, const std::string& property,
                                const std::string& value) override;
    void updateDestinationPortConfig(PortType type, unsigned short port) override;

private:
    void applyToDestination(unsigned short port, PortConfig* sourceConfig, bool force);
    // Disable and clear; caller holds recordsMutex_.
    void switchNothingToDestinationPort(ZarnAudioPortConfig* destination, const std::string& path,
                                        unsigned short port, std::vector<Setting>* settings);

    std::map<unsigned short, std::unique_ptr<ZarnAudioPortConfig>> inputs_;
    std::map<unsigned short, std::unique_ptr<ZarnAudioPortConfig>> outputs_;
    PhysicalCrosspoint* crosspoint_;  // not owned
};
