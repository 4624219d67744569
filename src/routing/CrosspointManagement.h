#pragma once

#include "routing/LayerType.h"
#include "runtime/TimerService.h"

#include <memory>

class Bx3Node;
class CpuRedundancyHandlerInterface;
class CrosspointHardwareInterface;
class Database;
class HDCPManagerInterface;
class Log;
class RoomConfig;

// The facade through which the crosspoint start-up wires the routing
// engine: it hands the hardware routers and port counts to the physical
// crosspoint manager, creates the VIDEO and AUDIO layers, refreshes the
// ports' signal status once a second and builds the router room "MEDIA".
// It also keeps the database that the routing tables use.
//
// Start order: construct, initPhysicalCrosspointManagement, the hardware
// interfaces and port numbers, updateLayers, the layers' start states,
// then initLogicalCrosspointManagement once the node skeleton exists.
class CrosspointManagement : public TimerService::CallbackInterface
{
public:
    static constexpr unsigned kTickPeriodMs = 1000;
    static constexpr const char* kRouterRoomName = "MEDIA";

    // Builds the room node over its configuration, which it takes over.
    using RoomNodeBuilder = std::shared_ptr<Bx3Node> (*)(const char* name,
                                                         std::unique_ptr<RoomConfig> config);

    // Becomes the instance; the database is not owned. The timer service is
    // the process's unless a test brings its own.
    explicit CrosspointManagement(Database* database,
                                  TimerService* timerService = TimerService::getInstance());
    // Unregisters the tick; the instance and the database are forgotten.
    ~CrosspointManagement() override;
    CrosspointManagement(const CrosspointManagement&) = delete;
    CrosspointManagement& operator=(const CrosspointManagement&) = delete;

    static CrosspointManagement* getInstance();
    // None before the first construction and after the instance is gone.
    static Database* getDatabase();
    static std::shared_ptr<Bx3Node> getRoomBase();

    // Not owned.
    void setVideoCrosspointHardwareInterface(CrosspointHardwareInterface* router)
    {
        videoRouter_ = router;
    }
    void setAudioCrosspointHardwareInterface(CrosspointHardwareInterface* router)
    {
        audioRouter_ = router;
    }
    void setPortNumbers(LayerType_t type, unsigned short inputs, unsigned short outputs);

    void initPhysicalCrosspointManagement(CpuRedundancyHandlerInterface* handler,
                                          HDCPManagerInterface* hdcpManager, Log* log);
    // Creates the missing VIDEO and AUDIO layers with their routers; the
    // first call registers the tick.
    void updateLayers(bool force);
    // Stops the process when the layers do not exist yet or a layer has no
    // ports: both are start-order faults, not user input. Hangs the router
    // room under root when it could be built; true.
    bool initLogicalCrosspointManagement(Bx3Node* root);
    // None when the room's tables cannot be prepared (logged) or nothing
    // builds room nodes.
    std::shared_ptr<Bx3Node> createRouterRoom(const char* name);

    // The router room node sets it; the room is built only with it.
    static void setRoomNodeBuilder(RoomNodeBuilder builder);

    // Refreshes the signal status of the layers' ports.
    void tick() override;

    bool areLayersInitialized() const { return layersInitialized_; }

private:
    TimerService* timerService_;
    CrosspointHardwareInterface* videoRouter_ = nullptr;
    CrosspointHardwareInterface* audioRouter_ = nullptr;
    bool layersInitialized_ = false;
};
