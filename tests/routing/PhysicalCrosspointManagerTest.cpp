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

    PhysicalCrosspointManager* manager = PhysicalCrosspointManager::getInstance();
};

TEST_F(PhysicalCrosspointManagerTest, StartsEmptyAndWantsPortNumbersForVideoAndAudio)
{
    for (unsigned t = 0; t <= kLayerTypeCount; ++t) {
        EXPECT_EQ(manager->getPhysicalCrosspoint(static_cast<LayerType_t>(t)), nullptr);
        EXPECT_EQ(manager->getLayer(static_cast<LayerType_t>(t)), nullptr);
        EXPECT_EQ(manager->getInputPortCount(static_cast<LayerType_t>(t)), 0);
    }
    EXPECT_FALSE(manager->validatePortNumbers());
    manager->setPortNumbers(LAYER_AUDIO, 88, 88);
    EXPECT_FALSE(manager->validatePortNumbers());
    manager->setPortNumbers(LAYER_VIDEO, 0, 24);
    EXPECT_TRUE(manager->validatePortNumbers());
    EXPECT_NE(manager->getSystemLogger(), nullptr);
}

TEST_F(PhysicalCrosspointManagerTest, CreatesOnlyVideoAndAudioWithTheirCounts)
{
    manager->setPortNumbers(LAYER_VIDEO, 24, 24);
    manager->setPortNumbers(LAYER_AUDIO, 88, 86);
    manager->setPortNumbers(LAYER_SERIAL, 4, 4);
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        manager->initLayer(static_cast<LayerType_t>(t));
    }

    ASSERT_NE(dynamic_cast<VideoLayer*>(manager->getLayer(LAYER_VIDEO)), nullptr);
    ASSERT_NE(dynamic_cast<ForwardAudioLayer*>(manager->getLayer(LAYER_AUDIO)), nullptr);
    for (LayerType_t t : {LAYER_RETAUDIO, LAYER_SERIAL, LAYER_IR, LAYER_USBKVM}) {
        EXPECT_EQ(manager->getPhysicalCrosspoint(t), nullptr);
    }
    const PhysicalCrosspoint* audio = manager->getPhysicalCrosspoint(LAYER_AUDIO);
    EXPECT_EQ(audio->getNumberOfInputPorts(), 88);
    EXPECT_EQ(audio->getNumberOfOutputPorts(), 86);
    EXPECT_EQ(manager->getPhysicalCrosspoint(manager->getLayer(LAYER_AUDIO)), audio);
    EXPECT_EQ(manager->getPhysicalCrosspoint(static_cast<const Layer*>(nullptr)), nullptr);
}

TEST_F(PhysicalCrosspointManagerTest, ASecondInitKeepsTheLayerAndDeinitRemovesIt)
{
    manager->setPortNumbers(LAYER_VIDEO, 24, 24);
    manager->initLayer(LAYER_VIDEO);
    const PhysicalCrosspoint* first = manager->getPhysicalCrosspoint(LAYER_VIDEO);

    manager->initLayer(LAYER_VIDEO);
    EXPECT_EQ(manager->getPhysicalCrosspoint(LAYER_VIDEO), first);

    manager->deinitLayer(LAYER_VIDEO);
    manager->deinitLayer(LAYER_AUDIO);
    EXPECT_EQ(manager->getPhysicalCrosspoint(LAYER_VIDEO), nullptr);
}

}  // namespace
