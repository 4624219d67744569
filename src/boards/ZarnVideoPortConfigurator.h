#pragma once

#include "boards/ZarnPortConfigurator.h"
#include "boards/ZarnVideoPortConfig.h"

#include <map>
#include <memory>
#include <string>

class PhysicalCrosspoint;

// The VIDEO layer's configurator: every output board carries the HDCP
// level, scrambling and TMDS clock ratio its source needs. It learns the
// sources from the input boards, writes the outputs on every route change,
// on a source's change and while an output board initialises, and forces
// an output board's value back when the board changes it on its own.
class ZarnVideoPortConfigurator : public ZarnPortConfigurator
{
public:
    using ActiveHdcpVersion = ZarnVideoPortConfig::ActiveHdcpVersion;
    using HdcpStreamType = ZarnVideoPortConfig::HdcpStreamType;
    using HdcpRequiredElevation = ZarnVideoPortConfig::HdcpRequiredElevation;

    // The crosspoint is not owned. elevationOff: every output's required
    // HDCP level is 0.
    ZarnVideoPortConfigurator(PhysicalCrosspoint* crosspoint, bool elevationOff);
    ~ZarnVideoPortConfigurator() override;

    PortConfig* getPortConfig(PortType type, unsigned short port) override;
    void setPortConfig(PortType type, unsigned short port, PortConfig* sourceConfig) override;

    void updateSourcePortConfig(PortType type, unsigned short port, const std::string& property,
                                const std::string& value) override;
    // An output board has no stored record of its own to replay: the
    // current source's values are pushed.
    void updateDestinationPortConfig(PortType type, unsigned short port) override
    {
        updateDestinationPortConfigDuringBoardInit(type, port);
    }
    void updateDestinationPortConfigDuringBoardInit(PortType type, unsigned short port) override;
    void handlePropertyChangeOnOutputPort(unsigned short port, const std::string& property,
                                          const std::string& value) override;

    HdcpRequiredElevation calculateHdcpRequiredElevationForOutput(ActiveHdcpVersion version,
                                                                  HdcpStreamType streamType) const;

private:
    // setPortConfig, sending everything when forced.
    void applyToOutput(unsigned short port, PortConfig* sourceConfig, bool force);
    // Caller holds recordsMutex_.
    ZarnVideoPortConfig* outputRecord(unsigned short port);
    ZarnVideoPortConfig* inputRecord(unsigned short port);
    void setNewHdcpRequiredElevationForOutput(ZarnVideoPortConfig* input);
    void handleHdcpRequiredElevationPropertyChangeOnOutputPort(unsigned short outputPort,
                                                               const std::string& value);
    // The flag of a changed SetScramble or SetTmdsClockRate put back.
    void forceBack(unsigned short port, const char* property, const std::string& value,
                   bool scramble);
    // The main ports of the sources connected to an output, read under
    // the crosspoint's lock.
    std::vector<unsigned short> sourcesOf(unsigned short outputPort) const;

    std::map<unsigned short, std::unique_ptr<ZarnVideoPortConfig>> inputs_;
    std::map<unsigned short, std::unique_ptr<ZarnVideoPortConfig>> outputs_;
    PhysicalCrosspoint* crosspoint_;  // not owned
    const bool elevationOff_;
};
