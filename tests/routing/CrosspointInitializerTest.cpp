/*
 * Starts CrosspointInitializer with recording doubles in place of the hardware and checks what it
 * builds, in which order, and what it takes down again. The frame hooks supply slot counts, a
 * ports builder and two factories whose calls land in one shared log together with the router's
 * calls, so positions in that log prove the order. init() in the fixture must hand over the hooks
 * before it starts the initializer. The initializer, the node structure and the crosspoint manager
 * are process-wide instances, so state would leak between tests if the fixture did not destroy the
 * first two.
 */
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
#include "routing/SablefinCrosspoint.h"
#include "routing/VideoLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A frame without the chips: the start-up over a recording audio router and
// recording configurators, on the four-slot frame's slot counts (one input,
// one output and two low-speed slots).
class CrosspointInitializerTest : public ::testing::Test
{
protected:
    CrosspointInitializerTest() : audio_(std::make_shared<RecordingRouter>(&log_, 36, 36))
    {
        // The room hangs under the skeleton's root.
        ZarnNodeStructure::init();
        hooks_.inputSlots = 1;
        hooks_.outputSlots = 1;
        hooks_.lowspeedSlots = 2;
        hooks_.portsBuilder = &builder_;
        // Logs its own call before it builds the configurator, so the log shows when the
        // initializer asked for it and with which elevation setting. The crosspoint pointer is
        // kept for comparison with the manager's.
        hooks_.videoPortConfigurator = [this](PhysicalCrosspoint* crosspoint, bool elevationOff) {
            log_.push_back(std::string("video configurator") +
                           (elevationOff ? " elevation off" : ""));
            videoCrosspoint_ = crosspoint;
            return std::make_unique<RecordingPortConfigurator>(&log_);
        };
        hooks_.audioPortConfigurator = [this](PhysicalCrosspoint*) {
            log_.push_back("audio configurator");
            return std::make_unique<RecordingPortConfigurator>(&log_);
        };
    }
    // The initializer goes first, because its room hangs in the tree that ZarnNodeStructure owns.
    // Both calls run before the members are destroyed, so the log, router and builder handed over
    // as pointers still exist.
    ~CrosspointInitializerTest() override
    {
        CrosspointInitializer::destroyInstance();
        ZarnNodeStructure::destroyInstance();
    }

    bool init(bool chipSwitch = false)
    {
        CrosspointInitializer* initializer = CrosspointInitializer::getInstance();
        initializer->setFrameHooks(hooks_);
        return initializer->init(nullptr, nullptr, nullptr, nullptr, nullptr, audio_, nullptr, true,
                                 chipSwitch);
    }
    // Returns log_.size() when the entry is absent. A result below the size therefore means "was
    // logged", and one at or above it means "was never logged".
    size_t indexOf(const std::string& entry) const
    {
        return static_cast<size_t>(std::find(log_.begin(), log_.end(), entry) - log_.begin());
    }

    RoutingDatabase db_;
    Lines log_;
    std::shared_ptr<RecordingRouter> audio_;
    PlainPortsBuilder builder_;
    PhysicalCrosspoint* videoCrosspoint_ = nullptr;
    CrosspointInitializer::FrameHooks hooks_;
};

TEST_F(CrosspointInitializerTest, WiresTheFramesHooksAndBuildsTheRoomLast)
{
    ASSERT_TRUE(init());
    CrosspointInitializer* initializer = CrosspointInitializer::getInstance();
    EXPECT_EQ(initializer->getCrosspoint(), nullptr);
    EXPECT_EQ(initializer->getM21148Crosspoint(), nullptr);
    PhysicalCrosspointManager* manager = PhysicalCrosspointManager::getInstance();
    // The factory must have received the very crosspoint that the manager keeps for VIDEO, not a
    // temporary one.
    EXPECT_EQ(videoCrosspoint_, manager->getPhysicalCrosspoint(LAYER_VIDEO));
    EXPECT_NE(VideoLayer::portConfigInterface, nullptr);
    EXPECT_NE(ForwardAudioLayer::portConfigInterface, nullptr);
    EXPECT_EQ(RoomConfig::getRoomPortsBuilder(), &builder_);
    // Without the chips VIDEO starts on the diagonal, through the
    // configurator that was there first.
    ASSERT_LT(indexOf("video configurator elevation off"), log_.size());
    // One input and one output slot give four ports each, so the diagonal runs from O1,I1 to O4,I4
    // and an entry for O5 must be missing.
    EXPECT_LT(indexOf("video configurator elevation off"), indexOf("setPortConfig(O1,I1)"));
    EXPECT_LT(indexOf("setPortConfig(O4,I4)"), log_.size());
    EXPECT_GE(indexOf("setPortConfig(O5,I5)"), log_.size());
    // One input, one output and two low-speed slots: 4 x 4 and 36 x 36; the
    // 16-slot frame's 6, 6 and 4: 24 x 24 and 88 x 88.
    EXPECT_EQ(manager->getInputPortCount(LAYER_VIDEO), 4);
    EXPECT_EQ(manager->getOutputPortCount(LAYER_VIDEO), 4);
    EXPECT_EQ(manager->getInputPortCount(LAYER_AUDIO), 36);
    EXPECT_EQ(manager->getOutputPortCount(LAYER_AUDIO), 36);
    // Video has four ports per slot: 1 gives 4 and 6 gives 24. Both audio sizes fit 4 ports per
    // input slot plus 16 per low-speed slot: 4 + 32 = 36 and 24 + 64 = 88.
    EXPECT_EQ(CrosspointInitializer::videoPortCount(6), 24);
    EXPECT_EQ(CrosspointInitializer::audioPortCount(6, 4), 88);
    const std::shared_ptr<Bx3Node> root = ZarnNodeStructure::getInstance()->getRootNode();
    ASSERT_NE(root->getChildNode("MEDIA"), nullptr);
    ASSERT_NE(root->getChildNode("MEDIA")->getProperty("Size"), nullptr);
    std::string size;
    EXPECT_EQ(root->getChildNode("MEDIA")->getProperty("Size")->getValueText(size), BX3_OK);
    // The room reports the AUDIO size, 36 by 36, and not the 4 by 4 of VIDEO.
    EXPECT_EQ(size, "36;36;");

    // Once only.
    EXPECT_FALSE(init());

    // The test still holds the root, so it can see that the room node has left the tree. The
    // static configurator and builder pointers must be null again, or they would outlive the
    // fixture objects behind them. The fixture's destructor calls destroyInstance() a second time,
    // so a repeated call has to be harmless.
    CrosspointInitializer::destroyInstance();
    EXPECT_EQ(root->getChildNode("MEDIA"), nullptr);
    EXPECT_EQ(VideoLayer::portConfigInterface, nullptr);
    EXPECT_EQ(ForwardAudioLayer::portConfigInterface, nullptr);
    EXPECT_EQ(RoomConfig::getRoomPortsBuilder(), nullptr);
}

TEST_F(CrosspointInitializerTest, WithoutTheChipsVideoIsTheFourSlotCrosspoint)
{
    // Before init() there is no crosspoint to hand out, so callers must expect null here.
    EXPECT_EQ(CrosspointInitializer::getInstance()->getValidCrosspoint(), nullptr);
    ASSERT_TRUE(init());
    // The build's crosspoint object for the motherboard's health: no chips,
    // no temperatures, and no input with a signal.
    auto* crosspoint = dynamic_cast<SablefinCrosspoint*>(
        CrosspointInitializer::getInstance()->getValidCrosspoint());
    ASSERT_NE(crosspoint, nullptr);
    EXPECT_EQ(crosspoint->getHighestCurrentTemperature(), 0);
    EXPECT_EQ(crosspoint->getAvarageCurrentXpTemperature(0), 0.0f);
    CrosspointHardwareInterface* router = crosspoint->getCrosspointHardwareInterface();
    ASSERT_EQ(router->getInputPortCount(), 8u);
    EXPECT_EQ(router->getOutputPortCount(), 8u);
    // The array has to cover the eight input ports reported above, since the check reads exactly
    // that many entries.
    const unsigned char* signals = router->getInputSignalStatus();
    EXPECT_TRUE(std::all_of(signals, signals + 8, [](unsigned char s) { return s == 0; }));
    // No chips for the debug protocol.
    unsigned char data[2] = {};
    // The chip name is an empty string rather than null, and a read of two bytes reports that none
    // were read.
    EXPECT_STREQ(crosspoint->DebugProtocol__ChipName(0u, 0u), "");
    EXPECT_EQ(crosspoint->DebugProtocol__Read(0u, 0u, 0u, 0u, 2u, data), 0u);
}

}  // namespace
