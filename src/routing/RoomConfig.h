#pragma once

#include "routing/LayerType.h"
#include "routing/PortType.h"
#include "runtime/String.h"

#include <cstdint>
#include <memory>

class EdidManagement;
class PortStatusNodeBuilderInterface;
class RoomModel;
class RoomNameNode;
class RoomPortsBuilderInterface;

enum RoomType : uint8_t {
    ROOM_TYPE_FREE = 0,
    ROOM_TYPE_LINK = 1,
};

// The configuration of one room: its name, whether it is the router room,
// its type, its layers, the ports it shows per layer and type, and its
// database model. Every build has one room, the router room "MEDIA"; room
// management is offered in none, so no room is ever created, renamed or
// deleted at run time.
//
// Also the home of the process-wide values the room nodes need, each set
// once during start-up before the router room is built.
class RoomConfig
{
public:
    RoomConfig();
    virtual ~RoomConfig();
    RoomConfig(const RoomConfig&) = delete;
    RoomConfig& operator=(const RoomConfig&) = delete;

    // A router room's layers are not editable.
    void createRouterRoomConfig(const char* name);
    // Once per configuration: also creates the room's model.
    void setRoomName(const char* name);
    String getRoomName() const { return roomName_; }
    bool isRouterRoom() const { return routerRoom_; }
    // Not owned; the room node stores itself here.
    void setRoom(RoomNameNode* room) { room_ = room; }
    RoomNameNode* getRoom() const { return room_; }
    RoomType getRoomType() const { return roomType_; }
    bool areLayersEditable() const { return layersEditable_; }
    RoomModel* getModel() const { return model_.get(); }

    // Reads which layers the room has from its rows. A router room without
    // stored layers gets (and stores) every layer the build creates; a
    // failed read is logged and changes nothing.
    void loadBackAvailableLayers();
    // With `save` and a model the layer is recorded as present; false (and
    // the flag as before) when the database refuses.
    bool setLayerPresent(LayerType_t type, bool present, bool save);
    // False for a type beyond the table.
    bool isLayerPresent(LayerType_t type) const;
    bool isLayerAvailable(LayerType_t type) const { return isLayerPresent(type); }

    void setPortNumbers(LayerType_t layer, PortType type, uint16_t count);
    uint16_t getPortNumbers(LayerType_t layer, PortType type) const;

    static bool isRoomManagementAvailable() { return false; }
    // None is owned.
    static void setRoomPortsBuilder(RoomPortsBuilderInterface* builder);
    static RoomPortsBuilderInterface* getRoomPortsBuilder();
    static void setPortStatusBuilder(PortStatusNodeBuilderInterface* builder);
    static PortStatusNodeBuilderInterface* getPortStatusNodesBuilder();
    static void setEdidManagement(EdidManagement* management);
    static EdidManagement* getEdidManagement();

private:
    static constexpr unsigned kPortTypeCount = 3;

    // The layers every routing build creates.
    static bool isCreatedByBuild(LayerType_t type);

    String roomName_;
    RoomType roomType_ = ROOM_TYPE_FREE;
    RoomNameNode* room_ = nullptr;
    bool routerRoom_ = false;
    bool layersEditable_ = true;
    std::unique_ptr<RoomModel> model_;
    bool layerPresent_[kLayerTypeCount] = {};
    uint16_t portNumbers_[kLayerTypeCount][kPortTypeCount] = {};
};
