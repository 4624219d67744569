/*
 * Drives CrosspointManagement through its start-up order: physical management first, then a router
 * and port numbers for each layer, then updateLayers(), and last the room under a root node.
 * Recording routers and a timer service that never fires show which calls and registrations this
 * causes. The layers live in a process-wide manager and the room builder is a static hook, so the
 * fixture resets both after each test. Skipping a step of the order ends the process, which the
 * last test checks.
 */
#include "RecordingRouter.h"
#include "RoutingDatabase.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/RecordingLog.h"
#include "routing/CrosspointManagement.h"
#include "routing/HighSpeedLayer.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/RoomConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts registrations instead of ticking.
class RecordingTimerService : public TimerService
{
public:
    // Keeps the period of each registration but only the latest callback. Nothing fires by itself,
    // so a test that needs a tick calls tick() directly.
    int registerTimer(CallbackInterface* callback, unsigned int periodMs) override
    {
        registered.push_back(periodMs);
        registeredCallback = callback;
        return 0;
    }
    void unregisterTimer(CallbackInterface* callback) override
    {
        // Only the callback registered last counts, so an unregistration with some other pointer
        // leaves the counter unchanged and the test fails.
        if (callback == registeredCallback) {
            ++unregistered;
        }
    }

    std::vector<unsigned> registered;
    CallbackInterface* registeredCallback = nullptr;
    int unregistered = 0;
};

// The router room as a plain node that keeps its configuration.
std::unique_ptr<RoomConfig> builtConfig;
std::shared_ptr<Bx3Node> buildRoom(const char* name, std::unique_ptr<RoomConfig> config)
{
    // The node takes only the name. The configuration is parked outside it so that a test can
    // inspect it after the room is built, and the fixture's destructor frees it.
    builtConfig = std::move(config);
    return std::make_shared<Bx3Node>(name);
}

class CrosspointManagementTest : public ::testing::Test
{
protected:
    CrosspointManagementTest() : videoRouter_(&log_), audioRouter_(&log_, 88, 88) {}
    // The management object is a local of the test body and is already gone here, while the
    // routers are members and still exist when the layers that point to them are destroyed.
    ~CrosspointManagementTest() override
    {
        CrosspointManagement::setRoomNodeBuilder(nullptr);
        builtConfig.reset();
        PhysicalCrosspointManager::destroyInstance();
    }

    // The start-up sequence up to the layers.
    void setUpLayers(CrosspointManagement& management, unsigned short videoPorts = 24,
                     Log* log = nullptr)
    {
        // Each layer gets its router and port numbers before updateLayers(), which creates the
        // layers from them. Passing 0 for videoPorts leaves VIDEO without valid numbers and is how
        // the start-order test provokes its second fault.
        management.initPhysicalCrosspointManagement(nullptr, nullptr, log);
        management.setVideoCrosspointHardwareInterface(&videoRouter_);
        management.setPortNumbers(LAYER_VIDEO, videoPorts, videoPorts);
        management.setAudioCrosspointHardwareInterface(&audioRouter_);
        management.setPortNumbers(LAYER_AUDIO, 88, 88);
        management.updateLayers(false);
    }

    static HighSpeedLayer* layer(LayerType_t type)
    {
        // The cast is unchecked, so ask only for a type whose layer is a HighSpeedLayer. The tests
        // here pass VIDEO and AUDIO.
        return static_cast<HighSpeedLayer*>(
            PhysicalCrosspointManager::getInstance()->getLayer(type));
    }

    std::vector<std::string> log_;
    RecordingRouter videoRouter_;
    RecordingRouter audioRouter_;
    RecordingTimerService timers_;
    RoutingDatabase db_;
};

TEST_F(CrosspointManagementTest, CreatesTheTwoLayersOnceAndRegistersOneTick)
{
    CrosspointManagement management(db_.management()->getDatabase(), &timers_);
    EXPECT_EQ(CrosspointManagement::getInstance(), &management);
    setUpLayers(management);
    ASSERT_NE(layer(LAYER_VIDEO), nullptr);
    EXPECT_EQ(layer(LAYER_VIDEO)->getXpHardwareInterface(), &videoRouter_);
    EXPECT_EQ(layer(LAYER_AUDIO)->getXpHardwareInterface(), &audioRouter_);
    // These four types were given neither a router nor port numbers, and no crosspoint may appear
    // for them.
    for (LayerType_t type : {LAYER_RETAUDIO, LAYER_SERIAL, LAYER_IR, LAYER_USBKVM}) {
        EXPECT_EQ(PhysicalCrosspointManager::getInstance()->getPhysicalCrosspoint(type), nullptr);
    }
    const Layer* video = layer(LAYER_VIDEO);
    // A repeated update must keep the existing layer object, since a new one would leave older
    // pointers dangling. It must not register a second timer either, so the list below still holds
    // the single period 1000.
    management.updateLayers(false);
    EXPECT_EQ(layer(LAYER_VIDEO), video);
    EXPECT_EQ(timers_.registered, std::vector<unsigned>{1000});

    management.tick();
    // One tick reads the signals of each router once. The counts start at zero, so they also show
    // that start-up itself read nothing.
    EXPECT_EQ(videoRouter_.signalReads, 1u);
    EXPECT_EQ(audioRouter_.signalReads, 1u);
}

TEST_F(CrosspointManagementTest, LeavingUnregistersTheTickAndForgetsTheDatabase)
{
    Database* database = db_.management()->getDatabase();
    {
        CrosspointManagement management(database, &timers_);
        setUpLayers(management);
    }
    // Leaving the block ran the destructor, which must take back the same callback it registered
    // and clear the static database pointer.
    EXPECT_EQ(timers_.unregistered, 1);
    EXPECT_EQ(CrosspointManagement::getDatabase(), nullptr);
}

TEST_F(CrosspointManagementTest, BuildsTheRouterRoomUnderTheRoot)
{
    CrosspointManagement management(db_.management()->getDatabase(), &timers_);
    setUpLayers(management);
    CrosspointManagement::setRoomNodeBuilder(&buildRoom);
    Bx3Node root("");
    EXPECT_TRUE(management.initLogicalCrosspointManagement(&root));
    ASSERT_NE(CrosspointManagement::getRoomBase(), nullptr);
    // The node found by name in the tree and the static room base must be one and the same object.
    EXPECT_EQ(root.getChildNode("MEDIA"), CrosspointManagement::getRoomBase());
    ASSERT_NE(builtConfig, nullptr);
    EXPECT_TRUE(builtConfig->isRouterRoom());
    EXPECT_STREQ(builtConfig->getRoomName().data(), "MEDIA");
}

TEST_F(CrosspointManagementTest, RoomWithoutDatabaseIsNotBuilt)
{
    // Declared before the management object, so the log outlives everything that was given its
    // address.
    RecordingLog log;
    CrosspointManagement management(nullptr, &timers_);
    setUpLayers(management, 24, &log);
    CrosspointManagement::setRoomNodeBuilder(&buildRoom);
    Bx3Node root("");
    // The call reports success even though no room is built, so its result does not tell whether a
    // room exists. The null room base and the fatal log entry do.
    EXPECT_TRUE(management.initLogicalCrosspointManagement(&root));
    EXPECT_EQ(CrosspointManagement::getRoomBase(), nullptr);
    EXPECT_EQ(root.getChildNode("MEDIA"), nullptr);
    const std::vector<RecordingLog::Entry> entries = log.entries();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const RecordingLog::Entry& entry) {
                                return entry.level == Log::Fatal && entry.tag == "CPU-XP" &&
                                       entry.code == 0 &&
                                       entry.text == "Failed to init database models (MEDIA)!";
                            }),
              1);
}

TEST_F(CrosspointManagementTest, StartOrderFaultsStopTheProcess)
{
    Bx3Node root("");
    // EXPECT_DEATH runs its block in a child process and matches the text against what that
    // process writes to stderr, so the fixture here is untouched. This block leaves out
    // setUpLayers() altogether.
    EXPECT_DEATH(
        {
            CrosspointManagement management(nullptr, &timers_);
            management.initLogicalCrosspointManagement(&root);
        },
        "not initialized");
    EXPECT_DEATH(
        {
            CrosspointManagement management(nullptr, &timers_);
            setUpLayers(management, 0);
            management.initLogicalCrosspointManagement(&root);
        },
        "PortNumbers of layers are not correctly initialized!");
}

}  // namespace
