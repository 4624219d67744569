#pragma once

#include "routing/XpPropertyUpdateInterface.h"

#include <string>
#include <vector>

// A room's XP layer node that only logs what it is told to refresh:
// "connections(VIDEO)", "sourceStatus(VIDEO)", "destinationStatus(VIDEO)",
// "bx2()", and so on.
class RecordingXpPropertyUpdate : public XpPropertyUpdateInterface
{
public:
    void updateDestinationPortStatus(LayerType_t layer) override
    {
        add("destinationStatus", layer);
    }
    void updateSourcePortStatus(LayerType_t layer) override { add("sourceStatus", layer); }
    void updateDestinationConnectionStatus(LayerType_t layer) override
    {
        add("connections", layer);
    }
    void updateSourcePortGuiStatus(LayerType_t layer) override { add("sourceGui", layer); }
    void updateDestinationPortGuiStatus(LayerType_t layer) override
    {
        add("destinationGui", layer);
    }
    void updatePortStatusItemCount(Role role, unsigned count) override
    {
        log.push_back("itemCount(" + std::to_string(role) + "," + std::to_string(count) + ")");
    }
    void updateDestinationConnectionStatusItemCount(unsigned count) override
    {
        log.push_back("connectionItemCount(" + std::to_string(count) + ")");
    }
    void updateForBX2Client() override { log.push_back("bx2()"); }

    std::vector<std::string> log;

private:
    void add(const char* what, LayerType_t layer)
    {
        log.push_back(std::string(what) + "(" + getLayerTypeName(layer) + ")");
    }
};
