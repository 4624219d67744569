#include "routing/CrosspointInitializer.h"

#include "RecordingPortConfigurator.h"
#include "RecordingRouter.h"
#include "RoutingDatabase.h"
#include "app/ZarnNodeStructure.h"
#include "objecttree/Bx3Node.h"
#include "routing/ForwardAudioLayer.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PlainPortsBuilder.h"
#include "routing/RoomConfig.h"
#include "routing/VideoLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A frame without the chips: the start-up over recording routers and
// configurators, on the 16-slot frame's slot counts.
class CrosspointInitializerTest : public ::testing::Test
{
protected:
    CrosspointInitializerTest()
        : video(std::make_shared<RecordingRouter>(&log, 24, 24)),
          audio(std::make_shared<RecordingRouter>(&log, 88, 88))
    {
        // The room hangs under the skeleton's root.
        ZarnNodeStructure::init();
        hooks.inputSlots = 6;
        hooks.outputSlots = 6;
        hooks.lowspeedSlots = 4;
        hooks.portsBuilder = &builder;
        hooks.videoCrosspoint = video;
        hooks.videoPortConfigurator = [this](PhysicalCrosspoint* crosspoint, bool elevationOff) {
            log.push_back(std::string("video configurator") +
                          (elevationOff ? " elevation off" : ""));
            videoCrosspoint = crosspoint;
            return std::make_unique<RecordingPortConfigurator>(&log);
        };
        hooks.audioPortConfigurator = [this](PhysicalCrosspoint*) {
            log.push_back("audio configurator");
            return std::make_unique<RecordingPortConfigurator>(&log);
        };
    }
    ~CrosspointInitializerTest() override
    {
        CrosspointInitializer::destroyInstance();
        ZarnNodeStructure::destroyInstance();
    }

    bool init(bool chipSwitch = false)
    {
        CrosspointInitializer* initializer = CrosspointInitializer::getInstance();
        initializer->setFrameHooks(hooks);
        return initializer->init(nullptr, nullptr, nullptr, nullptr, nullptr, audio, nullptr, true,
                                 chipSwitch);
    }
    size_t indexOf(const std::string& entry) const
    {
        return static_cast<size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
    }

    RoutingDatabase db;
    Lines log;
    std::shared_ptr<RecordingRouter> video;
    std::shared_ptr<RecordingRouter> audio;
    PlainPortsBuilder builder;
    PhysicalCrosspoint* videoCrosspoint = nullptr;
    CrosspointInitializer::FrameHooks hooks;
};

TEST_F(CrosspointInitializerTest, WiresTheFramesHooksAndBuildsTheRoomLast)
{
    ASSERT_TRUE(init());
    EXPECT_EQ(CrosspointInitializer::getInstance()->getCrosspoint(), nullptr);
    PhysicalCrosspointManager* manager = PhysicalCrosspointManager::getInstance();
    EXPECT_EQ(videoCrosspoint, manager->getPhysicalCrosspoint(LAYER_VIDEO));
    EXPECT_NE(VideoLayer::portConfigInterface, nullptr);
    EXPECT_NE(ForwardAudioLayer::portConfigInterface, nullptr);
    EXPECT_EQ(RoomConfig::getRoomPortsBuilder(), &builder);
    // Without the chips VIDEO starts on the diagonal, through the
    // configurator that was there first.
    ASSERT_LT(indexOf("video configurator elevation off"), log.size());
    EXPECT_LT(indexOf("video configurator elevation off"), indexOf("connect(1,1)"));
    EXPECT_LT(indexOf("connect(24,24)"), log.size());
    EXPECT_GE(indexOf("connect(25,25)"), log.size());
    // 6 input and 6 output slots, 4 low-speed ones: 24 x 24 and 88 x 88.
    EXPECT_EQ(CrosspointInitializer::videoPortCount(6), 24);
    EXPECT_EQ(CrosspointInitializer::audioPortCount(6, 4), 88);
    const std::shared_ptr<Bx3Node> root = ZarnNodeStructure::getInstance()->getRootNode();
    EXPECT_NE(root->getChildNode("MEDIA"), nullptr);
    EXPECT_EQ(root->getChildNode("MEDIA")->getProperty("Size") != nullptr, true);
    std::string size;
    root->getChildNode("MEDIA")->getProperty("Size")->getValueText(size);
    EXPECT_EQ(size, "88;88;");

    // Once only.
    EXPECT_FALSE(init());

    CrosspointInitializer::destroyInstance();
    EXPECT_EQ(root->getChildNode("MEDIA"), nullptr);
    EXPECT_EQ(VideoLayer::portConfigInterface, nullptr);
    EXPECT_EQ(ForwardAudioLayer::portConfigInterface, nullptr);
    EXPECT_EQ(RoomConfig::getRoomPortsBuilder(), nullptr);
}

TEST_F(CrosspointInitializerTest, AFrameWithoutChipsOrAVideoRouterIsNotWired)
{
    hooks.videoCrosspoint.reset();
    EXPECT_FALSE(init());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(PhysicalCrosspointManager::getInstance()->getPhysicalCrosspoint(LAYER_VIDEO),
              nullptr);
}

}  // namespace
