/*
 * Creates the video and audio layers, hangs the router room under the root, and refreshes both
 * layers' port status from a periodic timer. The expected order is the hardware and port numbers,
 * then updateLayers, then initLogicalCrosspointManagement, which verifies that the first two were
 * done. The current management, its database, the room and the room builder are kept at file
 * scope, so static accessors reach them without an instance. The layers themselves belong to
 * PhysicalCrosspointManager and are looked up there each time.
 */
#include "routing/CrosspointManagement.h"

#include "objecttree/Bx3Node.h"
#include "routing/HighSpeedLayer.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/RoomConfig.h"
#include "routing/RoomManagementLock.h"
#include "routing/RoomModel.h"
#include "routing/RoomNameNode.h"
#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/OsSystem.h"

#include <atomic>

namespace {

// Set by the constructor and cleared by the destructor; if a second management is constructed, the
// later one is current.
std::atomic<CrosspointManagement*> theManagement{nullptr};
// Read by every save on the protocol thread.
std::atomic<Database*> theDatabase{nullptr};
std::shared_ptr<Bx3Node> roomBase;
CrosspointManagement::RoomNodeBuilder roomNodeBuilder = nullptr;

// Used by updateLayers and tick, which both cast these layers to HighSpeedLayer without a check. A
// type added here must have a layer of that class.
constexpr LayerType_t kRoutedLayers[] = {LAYER_VIDEO, LAYER_AUDIO};

}  // namespace

CrosspointManagement::CrosspointManagement(Database* settings, TimerService* timerService)
    : timerService_(timerService)
{
    theManagement.store(this);
    theDatabase.store(settings);
}

CrosspointManagement::~CrosspointManagement()
{
    // The timer is registered only together with layersInitialized_, so there is nothing to remove
    // before that.
    if (layersInitialized_ && timerService_ != nullptr) {
        timerService_->unregisterTimer(this);
    }
    // A local copy is needed because a failed exchange overwrites the expected value. If a newer
    // management has taken over, the exchange fails and its database and room are left alone.
    CrosspointManagement* self = this;
    if (theManagement.compare_exchange_strong(self, nullptr)) {
        theDatabase.store(nullptr);
        roomBase.reset();
    }
}

CrosspointManagement* CrosspointManagement::getInstance()
{
    return theManagement.load();
}

Database* CrosspointManagement::getDatabase()
{
    return theDatabase.load();
}

std::shared_ptr<Bx3Node> CrosspointManagement::getRoomBase()
{
    return roomBase;
}

void CrosspointManagement::setPortNumbers(LayerType_t type, unsigned short inputs,
                                          unsigned short outputs)
{
    PhysicalCrosspointManager::getInstance()->setPortNumbers(type, inputs, outputs);
}

void CrosspointManagement::initPhysicalCrosspointManagement(CpuRedundancyHandlerInterface* handler,
                                                            HDCPManagerInterface* hdcpManager,
                                                            Log* log)
{
    PhysicalCrosspointManager* manager = PhysicalCrosspointManager::getInstance();
    // The three pointers are set under one hold of the room management lock, so a thread that
    // takes the same lock sees either none or all of them changed.
    LockGuard guard(roommgm_lock);
    manager->setSystemLogger(log);
    manager->setCPURedundancyInterface(handler);
    manager->setHDCPManager(hdcpManager);
}

// Safe to repeat: a layer that exists is skipped and keeps the router it got when it was created.
// The argument has no effect.
void CrosspointManagement::updateLayers(bool /*force*/)
{
    PhysicalCrosspointManager* manager = PhysicalCrosspointManager::getInstance();
    for (LayerType_t type : kRoutedLayers) {
        if (manager->getLayer(type) != nullptr) {
            continue;
        }
        manager->initLayer(type);
        HighSpeedLayer* layer = static_cast<HighSpeedLayer*>(manager->getLayer(type));
        if (layer != nullptr) {
            layer->setRouter(type == LAYER_VIDEO ? videoRouter_ : audioRouter_);
        }
    }
    // Every layer type other than video and audio is taken down, on each call.
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        const LayerType_t type = static_cast<LayerType_t>(t);
        if (type != LAYER_VIDEO && type != LAYER_AUDIO) {
            manager->deinitLayer(type);
        }
    }
    if (!layersInitialized_) {
        // A timer that cannot be registered is logged, but the layers still count as initialised
        // and the periodic refresh simply does not run.
        if (timerService_ != nullptr && timerService_->registerTimer(this, kTickPeriodMs) != 0) {
            CpuLog::getLog()->log(Log::Error, "CPU-XP", 0, "No tick timer for the crosspoint");
        }
        layersInitialized_ = true;
    }
}

// Returns true even when no room was made or root is null; in both cases roomBase and the tree
// stay as they were.
bool CrosspointManagement::initLogicalCrosspointManagement(Bx3Node* root)
{
    Os::System::verify(layersInitialized_, "Layers of the crosspoint are not initialized!");
    Os::System::verify(PhysicalCrosspointManager::getInstance()->validatePortNumbers(),
                       "PortNumbers of layers are not correctly initialized!");
    std::shared_ptr<Bx3Node> room = createRouterRoom(kRouterRoomName);
    if (room != nullptr && root != nullptr) {
        roomBase = room;
        root->addChildNode(room);
        // Only now is the room's path final, which its stored rows hang on.
        RoomNameNode* roomNode = dynamic_cast<RoomNameNode*>(room.get());
        // The builder returns a general node, so stored properties are loaded only if it really is
        // a RoomNameNode.
        if (roomNode != nullptr) {
            roomNode->loadBackDatabaseProperties();
        }
    }
    return true;
}

// The database models are set up before the room node is built. If that fails, the error is
// logged, null is returned and the configuration is freed with its unique_ptr; otherwise the
// builder takes ownership of it.
std::shared_ptr<Bx3Node> CrosspointManagement::createRouterRoom(const char* name)
{
    std::unique_ptr<RoomConfig> config(new RoomConfig());
    config->createRouterRoomConfig(name);
    if (!RoomModel::initDatabaseConnection()) {
        PhysicalCrosspointManager::getInstance()->getSystemLogger()->log(
            Log::Fatal, "CPU-XP", 0, "Failed to init database models (%s)!", name);
        return nullptr;
    }
    return roomNodeBuilder != nullptr ? roomNodeBuilder(name, std::move(config)) : nullptr;
}

void CrosspointManagement::setRoomNodeBuilder(RoomNodeBuilder builder)
{
    roomNodeBuilder = builder;
}

// Runs from the timer registered in updateLayers. A layer that does not exist is skipped, since
// the cast of a null pointer stays null.
void CrosspointManagement::tick()
{
    PhysicalCrosspointManager* manager = PhysicalCrosspointManager::getInstance();
    for (LayerType_t type : kRoutedLayers) {
        HighSpeedLayer* layer = static_cast<HighSpeedLayer*>(manager->getLayer(type));
        if (layer != nullptr) {
            layer->updatePortStatusCrosspoint(true);
        }
    }
}
