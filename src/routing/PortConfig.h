#pragma once

// The base of one port's configuration record; each layer's configurator
// defines what a record holds.
class PortConfig
{
public:
    PortConfig() = default;
    virtual ~PortConfig() = default;
    PortConfig(const PortConfig&) = delete;
    PortConfig& operator=(const PortConfig&) = delete;
};
