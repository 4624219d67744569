/*
 * Builds the routing engine in one pass and takes it down again in dependency order. init keeps
 * the buses, lines and audio hardware it is given, then sets up the hardware, the management, the
 * layers and their start-up connections, and finally the router room. The frame hooks must be set
 * before init, because port counts, node builders and port configurators are read from them along
 * the way. Other classes are handed raw pointers, some through static members, to objects owned
 * here, so the destructor clears those static pointers before the members themselves are
 * destroyed.
 */
#include "routing/CrosspointInitializer.h"

#include "app/ZarnNodeStructure.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/DatabaseInitilazier.h"
#include "protocol/CpuRedundancyHandlerInterface.h"
#include "routing/CrosspointManagement.h"
#include "routing/ForwardAudioLayer.h"
#include "routing/HDCPManagerInterface.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PortConfigInterface.h"
#include "routing/RoomConfig.h"
#include "routing/RoomNameNode.h"
#include "routing/SablefinCrosspoint.h"
#include "routing/VideoLayer.h"
#include "routing/ZarnCrosspointM21148.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"

// A function-local static, so the slot exists from the first call on, whichever of getInstance and
// destroyInstance comes first.
std::unique_ptr<CrosspointInitializer>& CrosspointInitializer::instanceSlot()
{
    static std::unique_ptr<CrosspointInitializer> instance;
    return instance;
}

CrosspointInitializer* CrosspointInitializer::getInstance()
{
    std::unique_ptr<CrosspointInitializer>& slot = instanceSlot();
    if (slot == nullptr) {
        slot.reset(new CrosspointInitializer());
    }
    return slot.get();
}

void CrosspointInitializer::destroyInstance()
{
    instanceSlot().reset();
}

CrosspointInitializer::CrosspointInitializer() = default;

// Without a completed management setup there is no room or layer to remove, so that block is
// skipped. The static pointers are cleared separately, each only if this object could have set it.
CrosspointInitializer::~CrosspointInitializer()
{
    if (management_ != nullptr) {
        // The room's logical crosspoints refer to the physical ones' layers:
        // it goes first.
        if (const std::shared_ptr<Bx3Node> room = CrosspointManagement::getRoomBase()) {
            // The local shared_ptr keeps the room alive while it is detached from the root.
            ZarnNodeStructure::getInstance()->getRootNode()->removeChildNode(room);
        }
        // The management's destructor removes its timer and drops its own reference to the room.
        // Both have to happen while the physical crosspoints still exist, because the tick reaches
        // for their layers.
        management_.reset();
        PhysicalCrosspointManager::destroyInstance();
        CrosspointManagement::setRoomNodeBuilder(nullptr);
    }
    // The layers are gone: nothing refers to the hooks any more.
    if (hooks_.portsBuilder != nullptr) {
        RoomConfig::setRoomPortsBuilder(nullptr);
    }
    if (hooks_.portStatusBuilder != nullptr) {
        RoomConfig::setPortStatusBuilder(nullptr);
    }
    // The configurator is a member and is destroyed only after this body, so the static pointer
    // never outlives it.
    if (videoConfigurator_ != nullptr) {
        VideoLayer::portConfigInterface = nullptr;
    }
    if (audioConfigurator_ != nullptr) {
        ForwardAudioLayer::portConfigInterface = nullptr;
    }
}

void CrosspointInitializer::setFrameHooks(FrameHooks hooks)
{
    hooks_ = std::move(hooks);
}

// The shared pointers are moved into members and stay alive as long as this object; the buses are
// kept as plain pointers and must outlive it.
bool CrosspointInitializer::init(SpiBus* chip0Bus, SpiBus* chip1Bus, SpiBus* glitchBus,
                                 std::shared_ptr<Gpio> update, std::shared_ptr<Gpio> reset,
                                 std::shared_ptr<CrosspointHardwareInterface> audio, I2cBus* i2c,
                                 bool elevationOff, bool chipSwitch)
{
    if (initialised_) {
        return false;
    }
    // Set before the work starts, so a second call returns false and leaves the first call's
    // hardware and layers untouched.
    initialised_ = true;
    buses_[0] = chip0Bus;
    buses_[1] = chip1Bus;
    buses_[2] = glitchBus;
    update_ = std::move(update);
    reset_ = std::move(reset);
    audio_ = std::move(audio);
    i2c_ = i2c;
    chipSwitch_ = chipSwitch;
    // The physical side has to come first: building the room verifies that the layers and their
    // port numbers are set up.
    initPhysicalCrosspoints(elevationOff);
    finishIoportCrosspointLinking();
    return true;
}

ZarnCrosspoint* CrosspointInitializer::getCrosspoint()
{
    return m21148_.get();
}

ZarnCrosspoint* CrosspointInitializer::getValidCrosspoint()
{
    if (m21148_ != nullptr) {
        return m21148_.get();
    }
    return sablefin_.get();
}

int CrosspointInitializer::initPhysicalCrosspoints(bool elevationOff)
{
    Log* log = CpuLog::getLog();
    log->log(Log::Notice, "XpInit", 0, "Init Physical Crosspoints");
    redundancy_ = std::make_unique<CpuRedundancyHandlerInterface>();
    hdcp_ = std::make_unique<HDCPManagerInterface>();
    // The constructor also publishes the management and the database through static accessors,
    // which the following steps and the room rely on.
    management_ =
        std::make_unique<CrosspointManagement>(DatabaseInitilazier::getInstance()->getDatabase());
    management_->initPhysicalCrosspointManagement(redundancy_.get(), hdcp_.get(), log);
    // Hardware and port counts are set before updateLayers below, which gives a layer its router
    // only at the moment it creates that layer.
    initVideoCrosspoint(elevationOff);
    initAudioCrosspoint();
    if (hooks_.portsBuilder != nullptr) {
        RoomConfig::setRoomPortsBuilder(hooks_.portsBuilder);
    }
    if (hooks_.portStatusBuilder != nullptr) {
        RoomConfig::setPortStatusBuilder(hooks_.portStatusBuilder);
    }
    management_->updateLayers(false);

    PhysicalCrosspointManager* manager = PhysicalCrosspointManager::getInstance();
    PhysicalCrosspoint* video = manager->getPhysicalCrosspoint(LAYER_VIDEO);
    PhysicalCrosspoint* audio = manager->getPhysicalCrosspoint(LAYER_AUDIO);
    // The configurators are in place before the start-up states, so the
    // first connections already pass through them.
    if (hooks_.videoPortConfigurator) {
        videoConfigurator_ = hooks_.videoPortConfigurator(video, elevationOff);
        VideoLayer::portConfigInterface = videoConfigurator_.get();
    }
    // The chips keep no state of their own worth trusting; a frame without
    // them starts on the diagonal.
    video->loadStartupCrosspointState(chipSwitch_ ? CROSSPOINT_STATE_STORED
                                                  : CROSSPOINT_STATE_DEFAULT);
    if (hooks_.audioPortConfigurator) {
        audioConfigurator_ = hooks_.audioPortConfigurator(audio);
        ForwardAudioLayer::portConfigInterface = audioConfigurator_.get();
    }
    // Audio starts from the stored state whatever chipSwitch_ says; only video has the diagonal as
    // an alternative.
    audio->loadStartupCrosspointState(CROSSPOINT_STATE_STORED);
    log->log(Log::Notice, "XpInit", 0, "Init Physical Crosspoints Done.");
    return 0;
}

// Exactly one of the two crosspoint objects is made, and video_ points to the interface obtained
// from it. The elevation flag is not used here; it goes to the video port configurator.
void CrosspointInitializer::initVideoCrosspoint(bool)
{
    if (chipSwitch_) {
        // The driver gets a plain pointer to the update line. update_ is declared before m21148_
        // and so is released after it.
        m21148_ =
            std::make_unique<ZarnCrosspointM21148>(buses_[0], buses_[1], buses_[2], update_.get());
        m21148_->init();
        video_ = m21148_->getCrosspointHardwareInterface();
    } else {
        // Nothing to set up and nothing to poll: no init, no timer.
        sablefin_ = std::make_unique<SablefinCrosspoint>();
        video_ = sablefin_->getCrosspointHardwareInterface();
    }
    management_->setVideoCrosspointHardwareInterface(video_);
    management_->setPortNumbers(LAYER_VIDEO, videoPortCount(hooks_.inputSlots),
                                videoPortCount(hooks_.outputSlots));
}

void CrosspointInitializer::initAudioCrosspoint()
{
    management_->setAudioCrosspointHardwareInterface(audio_.get());
    management_->setPortNumbers(LAYER_AUDIO,
                                audioPortCount(hooks_.inputSlots, hooks_.lowspeedSlots),
                                audioPortCount(hooks_.outputSlots, hooks_.lowspeedSlots));
}

// Four slots give 16 ports. The result is an unsigned short, so it holds up to 16383 slots before
// it wraps.
unsigned short CrosspointInitializer::videoPortCount(unsigned int slots)
{
    return static_cast<unsigned short>(kVideoPortsPerSlot * slots);
}

unsigned short CrosspointInitializer::audioPortCount(unsigned int slots, unsigned int lowspeedSlots)
{
    // Four slots and one low-speed slot give 4 * 4 + 16 * 1 = 32 ports. The low-speed slots count
    // towards both inputs and outputs, as initAudioCrosspoint passes them for each.
    return static_cast<unsigned short>(kAudioPortsPerSlot * slots +
                                       kAudioPortsPerLowspeedSlot * lowspeedSlots);
}

int CrosspointInitializer::finishIoportCrosspointLinking()
{
    Log* log = CpuLog::getLog();
    log->log(Log::Notice, "XpInit", 0, "Loading crosspoint states");
    // Must precede the next call: without a builder createRouterRoom returns null and no room is
    // added to the tree.
    CrosspointManagement::setRoomNodeBuilder(&RoomNameNode::build);
    management_->initLogicalCrosspointManagement(
        ZarnNodeStructure::getInstance()->getRootNode().get());
    log->log(Log::Notice, "XpInit", 0, "Loading crosspoint states done");
    return 0;
}
