#pragma once

#include "routing/LogicalCrosspoint.h"
#include "routing/XpPropertyUpdateInterface.h"
#include "runtime/String.h"

#include <string>
#include <vector>

// A room's XP layer node that logs what it is told to refresh:
// "connections(VIDEO)", "sourceStatus(VIDEO)", "destinationStatus(VIDEO)",
// "bx2()", and so on. Given its room, it also recomputes the text it is told
// to, as the XP layer node does, and keeps the last one of each.
class RecordingXpPropertyUpdate : public XpPropertyUpdateInterface
{
public:
    void updateDestinationPortStatus(LayerType_t layer) override
    {
        add("destinationStatus", layer);
        if (room != nullptr) {
            room->getPortStatus(ROLE_DESTINATION, text_);
            destinationPortStatus = text_.data();
        }
    }
    void updateSourcePortStatus(LayerType_t layer) override
    {
        add("sourceStatus", layer);
        if (room != nullptr) {
            room->getPortStatus(ROLE_SOURCE, text_);
            sourcePortStatus = text_.data();
        }
    }
    void updateDestinationConnectionStatus(LayerType_t layer) override
    {
        add("connections", layer);
        if (room != nullptr) {
            (void)room->getDestinationConnectionStatus(text_);  // always gives a text
            destinationConnectionStatus = text_.data();
        }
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
    // Not owned; none: only the log is kept.
    const LogicalCrosspoint* room = nullptr;
    std::string sourcePortStatus;
    std::string destinationPortStatus;
    std::string destinationConnectionStatus;

private:
    void add(const char* what, LayerType_t layer)
    {
        log.push_back(std::string(what) + "(" + getLayerTypeName(layer) + ")");
    }

    String text_;
};
