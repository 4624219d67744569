/*
 * Checks the life of the manager's layers: port counts are set first, initLayer then builds a
 * layer and its crosspoint from them, and deinitLayer takes both away. The manager is a singleton,
 * so counts and layers would pass from one test to the next if the fixture did not destroy the
 * instance after each.
 */
#include "routing/ForwardAudioLayer.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/VideoLayer.h"

#include <gtest/gtest.h>

namespace {

class PhysicalCrosspointManagerTest : public ::testing::Test
{
protected:
    ~PhysicalCrosspointManagerTest() override { PhysicalCrosspointManager::destroyInstance(); }

    PhysicalCrosspointManager* manager_ = PhysicalCrosspointManager::getInstance();
};

TEST_F(PhysicalCrosspointManagerTest, StartsEmptyAndWantsPortNumbersForVideoAndAudio)
{
    // The loop runs one step past the last layer type on purpose: an out-of-range type must also
    // give null and a count of 0.
    for (unsigned t = 0; t <= kLayerTypeCount; ++t) {
        EXPECT_EQ(manager_->getPhysicalCrosspoint(static_cast<LayerType_t>(t)), nullptr);
        EXPECT_EQ(manager_->getLayer(static_cast<LayerType_t>(t)), nullptr);
        EXPECT_EQ(manager_->getInputPortCount(static_cast<LayerType_t>(t)), 0);
    }
    EXPECT_FALSE(manager_->validatePortNumbers());
    manager_->setPortNumbers(LAYER_AUDIO, 88, 88);
    EXPECT_FALSE(manager_->validatePortNumbers());
    // No inputs but 24 outputs is enough for video to count as set.
    manager_->setPortNumbers(LAYER_VIDEO, 0, 24);
    EXPECT_TRUE(manager_->validatePortNumbers());
    EXPECT_NE(manager_->getSystemLogger(), nullptr);
}

TEST_F(PhysicalCrosspointManagerTest, CreatesOnlyVideoAndAudioWithTheirCounts)
{
    manager_->setPortNumbers(LAYER_VIDEO, 24, 24);
    manager_->setPortNumbers(LAYER_AUDIO, 88, 86);
    // Serial gets counts too, so its missing crosspoint below comes from its type and not from
    // missing numbers.
    manager_->setPortNumbers(LAYER_SERIAL, 4, 4);
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        manager_->initLayer(static_cast<LayerType_t>(t));
    }

    ASSERT_NE(dynamic_cast<VideoLayer*>(manager_->getLayer(LAYER_VIDEO)), nullptr);
    ASSERT_NE(dynamic_cast<ForwardAudioLayer*>(manager_->getLayer(LAYER_AUDIO)), nullptr);
    for (LayerType_t t : {LAYER_RETAUDIO, LAYER_SERIAL, LAYER_IR, LAYER_USBKVM}) {
        EXPECT_EQ(manager_->getPhysicalCrosspoint(t), nullptr);
    }
    const PhysicalCrosspoint* audio = manager_->getPhysicalCrosspoint(LAYER_AUDIO);
    EXPECT_EQ(audio->getNumberOfInputPorts(), 88);
    EXPECT_EQ(audio->getNumberOfOutputPorts(), 86);
    EXPECT_EQ(manager_->getPhysicalCrosspoint(manager_->getLayer(LAYER_AUDIO)), audio);
    // The cast selects the lookup by layer, which must answer null for null.
    EXPECT_EQ(manager_->getPhysicalCrosspoint(static_cast<const Layer*>(nullptr)), nullptr);
}

TEST_F(PhysicalCrosspointManagerTest, ASecondInitKeepsTheLayerAndDeinitRemovesIt)
{
    manager_->setPortNumbers(LAYER_VIDEO, 24, 24);
    manager_->initLayer(LAYER_VIDEO);
    const PhysicalCrosspoint* first = manager_->getPhysicalCrosspoint(LAYER_VIDEO);

    manager_->initLayer(LAYER_VIDEO);
    EXPECT_EQ(manager_->getPhysicalCrosspoint(LAYER_VIDEO), first);

    manager_->deinitLayer(LAYER_VIDEO);
    // Audio was never initialised here; removing it must do no harm.
    manager_->deinitLayer(LAYER_AUDIO);
    EXPECT_EQ(manager_->getPhysicalCrosspoint(LAYER_VIDEO), nullptr);
}

}  // namespace
