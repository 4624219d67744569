// The builds that route hand the board manager their AUDIO layer to reload
// when an audio board's hardware changes; the production build routes
// nothing and hands nothing.
#include "ApplicationFixture.h"
#include "boards/BoardManager.h"
#include "boards/CrosspointReloadInterface.h"
#include "daemon/Application.h"
#include "daemon/ProductionModeApplication.h"
#include "daemon/SablefinApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Per build: its chassis, and the audio route from the first low-speed
// board's first input (none: the build routes nothing).
template <typename App>
struct ReloadWiring;
template <>
struct ReloadWiring<Application>
{
    static constexpr sim::SimChassis::Frame kFrame = sim::SimChassis::Frame::matrix;
    static constexpr const char* kRoute = "I25:O1";
    static constexpr unsigned short kFirst = 25;
};
template <>
struct ReloadWiring<SablefinApplication>
{
    static constexpr sim::SimChassis::Frame kFrame = sim::SimChassis::Frame::fourSlot;
    static constexpr const char* kRoute = "I5:O36";
    static constexpr unsigned short kFirst = 5;
};
template <>
struct ReloadWiring<ProductionModeApplication>
{
    static constexpr sim::SimChassis::Frame kFrame = sim::SimChassis::Frame::matrix;
    static constexpr const char* kRoute = nullptr;
    static constexpr unsigned short kFirst = 25;
};

template <typename App>
class CrosspointReloadWiringTest : public ApplicationFixture<App, ReloadWiring<App>::kFrame>
{
protected:
    Bx3ErrorCodes_t switchAudio(const char* route)
    {
        char result[64] = "";
        return NodeStructure::getInstance()->callMethod(NodePath("/MEDIA/XP/AUDIO"), "switch",
                                                        route, result, sizeof(result));
    }
    // The matrix frame's address-table loads from the log line `from` on.
    std::vector<std::string> atuLoads(size_t from) const
    {
        const std::vector<std::string> all = this->chassis_->logLines();
        std::vector<std::string> loads;
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i].find(" atu load ") != std::string::npos) {
                loads.push_back(all[i]);
            }
        }
        return loads;
    }
};

using RoutingDaemons =
    ::testing::Types<Application, SablefinApplication, ProductionModeApplication>;
TYPED_TEST_SUITE(CrosspointReloadWiringTest, RoutingDaemons);

TYPED_TEST(CrosspointReloadWiringTest, TheAudioLayerIsReloadedWhereTheBuildRoutes)
{
    using Wiring = ReloadWiring<TypeParam>;
    this->create({"--skipreset"});
    ASSERT_EQ(this->application_->setup(), 0);
    CrosspointReloadInterface* reload = BoardManager::getInstance()->getCrosspointReload();
    if (Wiring::kRoute == nullptr) {
        EXPECT_EQ(reload, nullptr);
        return;
    }
    ASSERT_NE(reload, nullptr);
    ASSERT_EQ(this->switchAudio(Wiring::kRoute), BX3_OK);
    const std::string status = this->get("/MEDIA/XP/AUDIO", "DestinationConnectionStatus");
    const size_t mark = this->chassis_->logLines().size();

    const unsigned short last = static_cast<unsigned short>(Wiring::kFirst + 15);
    EXPECT_TRUE(reload->reload(LAYER_AUDIO, Wiring::kFirst, last));
    EXPECT_EQ(this->get("/MEDIA/XP/AUDIO", "DestinationConnectionStatus"), status);
    if (Wiring::kFrame == sim::SimChassis::Frame::matrix) {
        // LS1's first stream leaves OB1's port (3 of switch 08) and comes back.
        EXPECT_EQ(this->atuLoads(mark),
                  (std::vector<std::string>{"switch 08 atu load 000 01:00:5E:00:0C:00 7 200",
                                            "switch 08 atu load 000 01:00:5E:00:0C:00 7 208"}));
    }
    // The layers that are not routed here have nothing to reload.
    EXPECT_FALSE(reload->reload(LAYER_SERIAL, 1, 16));
}

}  // namespace
