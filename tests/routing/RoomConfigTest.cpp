#include "RoutingDatabase.h"
#include "routing/RoomConfig.h"
#include "routing/RoomModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

class RoomConfigTest : public ::testing::Test
{
protected:
    RoomConfigTest()
    {
        EXPECT_TRUE(RoomModel::initDatabaseConnection());
        config_.createRouterRoomConfig("MEDIA");
    }

    Rows storedLayers()
    {
        return db_.rows("SELECT parent, name FROM nodes WHERE parent='/MEDIA/XP/' ORDER BY id;");
    }
    std::string presentLayers() const
    {
        std::string text;
        for (unsigned t = 0; t <= kLayerTypeCount; ++t) {
            if (config_.isLayerPresent(static_cast<LayerType_t>(t))) {
                text += (text.empty() ? "" : " ") +
                        std::string(getLayerTypeName(static_cast<LayerType_t>(t)));
            }
        }
        return text;
    }

    RoutingDatabase db_;
    RoomConfig config_;
};

TEST_F(RoomConfigTest, RouterRoomIsFixed)
{
    EXPECT_STREQ(config_.getRoomName().data(), "MEDIA");
    EXPECT_TRUE(config_.isRouterRoom());
    EXPECT_FALSE(config_.areLayersEditable());
    EXPECT_EQ(config_.getRoomType(), ROOM_TYPE_FREE);
    EXPECT_FALSE(RoomConfig::isRoomManagementAvailable());
    ASSERT_NE(config_.getModel(), nullptr);
    EXPECT_EQ(config_.getModel()->getXpPath(), "/MEDIA/XP/");
    EXPECT_EQ(config_.getPortNumbers(LAYER_VIDEO, PORT_INPUT), 0);
    config_.setPortNumbers(LAYER_VIDEO, PORT_INPUT, 8);
    EXPECT_EQ(config_.getPortNumbers(LAYER_VIDEO, PORT_INPUT), 8);
    EXPECT_EQ(config_.getPortNumbers(LAYER_NONE, PORT_INPUT), 0);
}

TEST_F(RoomConfigTest, FirstStartStoresTheLayersOfTheBuild)
{
    config_.loadBackAvailableLayers();
    EXPECT_EQ(presentLayers(), "VIDEO AUDIO");
    EXPECT_EQ(storedLayers(), (Rows{"/MEDIA/XP/|VIDEO", "/MEDIA/XP/|AUDIO"}));

    // The next start finds them and writes nothing more.
    RoomConfig again;
    again.createRouterRoomConfig("MEDIA");
    again.loadBackAvailableLayers();
    EXPECT_TRUE(again.isLayerAvailable(LAYER_AUDIO));
    EXPECT_EQ(storedLayers().size(), 2u);
}

TEST_F(RoomConfigTest, StoredNamesGiveOnlyTheLayersTheBuildCreates)
{
    const struct
    {
        const char* stored;
        const char* present;
    } cases[] = {
        {"VIDEO", "VIDEO"}, {"AUDIO", "AUDIO"}, {"SERIAL", ""}, {"video", ""}, {"VIDEO ", ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(db_.run("DELETE FROM nodes;"));
        ASSERT_TRUE(
            db_.run(std::string("INSERT INTO nodes (parent, name) VALUES ('/MEDIA/XP/', '") +
                    c.stored + "');"));
        RoomConfig room;
        room.createRouterRoomConfig("MEDIA");
        room.loadBackAvailableLayers();
        std::string present;
        for (LayerType_t t : {LAYER_VIDEO, LAYER_AUDIO, LAYER_SERIAL}) {
            if (room.isLayerPresent(t)) {
                present += getLayerTypeName(t);
            }
        }
        EXPECT_EQ(present, c.present) << c.stored;
        EXPECT_EQ(storedLayers().size(), 1u) << c.stored;
    }
    EXPECT_FALSE(config_.isLayerPresent(static_cast<LayerType_t>(6)));
}

TEST_F(RoomConfigTest, DatabaseFailuresKeepTheFlags)
{
    ASSERT_TRUE(db_.run(
        "CREATE TRIGGER refuse BEFORE INSERT ON nodes BEGIN SELECT RAISE(ABORT, 'full'); END;"));
    EXPECT_TRUE(config_.setLayerPresent(LAYER_VIDEO, true, false));
    EXPECT_FALSE(config_.setLayerPresent(LAYER_AUDIO, true, true));
    EXPECT_EQ(presentLayers(), "VIDEO");

    // A failed read leaves the room as it was.
    ASSERT_TRUE(db_.run("DROP TABLE props; DROP TABLE nodes;"));
    RoomConfig room;
    room.createRouterRoomConfig("MEDIA");
    room.loadBackAvailableLayers();
    EXPECT_FALSE(room.isLayerPresent(LAYER_VIDEO));
    EXPECT_FALSE(room.isLayerPresent(LAYER_AUDIO));
}

}  // namespace
