/*
 * Checks the routing tables by writing through the database models, or by plain SQL, and comparing
 * the rows and answers that come back. Port settings go in with setValue() and come out through a
 * reload, which hands them to a recording board; port names are set, read into a fixed buffer and
 * removed. The room tests insert preset and salvo nodes with their properties and compare the bulk
 * read, the lookups by path and the deletion. Rows are compared as text, with the columns joined
 * by "|".
 */
#include "RoutingDatabase.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/PropertyDatabaseModel.h"
#include "routing/IoNamesDatabaseModel.h"
#include "routing/IoSettingsDatabaseModel.h"
#include "routing/RoomModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// Writes what a board is handed on reload: "node|property|value".
class RecordingReload : public IoSettingsDatabaseModel::ReloadInterface
{
public:
    void reloadProperty(const char* node, const char* property, const char* value) override
    {
        handed.push_back(std::string(node) + "|" + property + "|" + value);
    }
    // Nothing in these tests clears this list, so an expectation covers what has been handed over
    // so far in the test, not just by the last reload.
    Rows handed;
};

// Googletest constructs a new fixture for each test, so the database object and the board start
// anew, while the two models are reached through getInstance().
class RoutingTablesTest : public ::testing::Test
{
protected:
    static Rows names(const ChildNodeNameList& list)
    {
        Rows rows;
        for (unsigned i = 0; i < list.getElementCount(); ++i) {
            rows.push_back(list.getElement(i));
        }
        return rows;
    }

    // Members are initialised in the order of declaration, so the database object exists before
    // the models are fetched.
    RoutingDatabase db_;
    IoSettingsDatabaseModel* settings_ = IoSettingsDatabaseModel::getInstance();
    IoNamesDatabaseModel* portNames_ = IoNamesDatabaseModel::getInstance();
    RecordingReload board_;
};

// The board type is not part of what identifies a setting. Both writes agree in port, layer, node
// and property, so the second replaces the type as well as the value.
TEST_F(RoutingTablesTest, SettingWrittenTwiceKeepsOneRowWithTheSecondBoardType)
{
    ASSERT_EQ(settings_->setValue(2051, "A", 0, "/MEDIA/VIDEO/I3", "P", "1"), 0);
    ASSERT_EQ(settings_->setValue(2051, "B", 0, "/MEDIA/VIDEO/I3", "P", "2"), 0);
    EXPECT_EQ(db_.rows("SELECT port, boardType, layer, node, property, value FROM iosettings;"),
              Rows{"2051|B|0|/MEDIA/VIDEO/I3|P|2"});
    // A reload that matches no row hands nothing over and still answers 0.
    EXPECT_EQ(settings_->reloadValuesForRange(2051, 1, "A", 0, &board_), 0);
    EXPECT_EQ(board_.handed, Rows{});
    EXPECT_EQ(settings_->reloadValuesForRange(2051, 1, "B", 0, &board_), 0);
    EXPECT_EQ(board_.handed, Rows{"/MEDIA/VIDEO/I3|P|2"});
}

// The ports 0x803 to 0x808 are 2051 to 2056. A start of 0x804 and a count of 4 select 2052 to
// 2055, which leaves one written port outside at either end.
TEST_F(RoutingTablesTest, ReloadVisitsExactlyTheRangeOfItsBoardTypeAndLayer)
{
    for (uint32_t port = 0x803; port <= 0x808; ++port) {
        ASSERT_EQ(settings_->setValue(port, "B", 1, "/N", "P", std::to_string(port).c_str()), 0);
    }
    // The port lies inside the range, but one row is on another layer and the other has another
    // board type, so neither may turn up in the reload.
    ASSERT_EQ(settings_->setValue(0x805, "B", 0, "/N", "P", "video"), 0);
    ASSERT_EQ(settings_->setValue(0x805, "C", 1, "/M", "P", "other board"), 0);
    EXPECT_EQ(settings_->reloadValuesForRange(0x804, 4, "B", 1, &board_), 0);
    EXPECT_EQ(board_.handed, (Rows{"/N|P|2052", "/N|P|2053", "/N|P|2054", "/N|P|2055"}));

    // Every setting of the port on that layer, whatever the board type.
    ASSERT_EQ(settings_->removeAllProperties(0x805, 1), 0);
    // On layer 1 the port, 0x805 or 2053, had rows of board types B and C; both are gone, and the
    // row on layer 0 stays.
    EXPECT_EQ(db_.rows("SELECT layer, value FROM iosettings WHERE port=2053;"), Rows{"0|video"});
}

TEST_F(RoutingTablesTest, ReloadStopsAtARowWithoutItsTexts)
{
    // Plain SQL puts a NULL into the property column of the middle row.
    ASSERT_TRUE(
        db_.run("INSERT INTO iosettings VALUES (1,'B',0,'/N','P1','a'),"
                "(2,'B',0,'/N',NULL,'b'),(3,'B',0,'/N','P3','c');"));
    // The reload answers -1 at port 2, after port 1 was handed over and before port 3 is reached.
    // What the board already received is not taken back.
    EXPECT_EQ(settings_->reloadValuesForRange(1, 3, "B", 0, &board_), -1);
    EXPECT_EQ(board_.handed, Rows{"/N|P1|a"});
}

TEST_F(RoutingTablesTest, PortNamesAreFoundCutAndRemoved)
{
    // The buffer starts filled to show that a lookup without a result overwrites it with an empty
    // text and answers 0.
    char name[8] = "junk";
    EXPECT_FALSE(portNames_->hasPortName(3, 0));
    EXPECT_EQ(portNames_->getPortName(3, 0, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "");

    ASSERT_EQ(portNames_->setPortName(3, 0, "0;Camera left"), 0);
    ASSERT_EQ(portNames_->setPortName(3, 1, "0;Mic"), 0);
    EXPECT_TRUE(portNames_->hasPortName(3, 0));
    // Eight bytes hold seven characters and the terminator, so "0;Camera left" comes back as
    // "0;Camer". The answer is still 1: cutting is not reported.
    EXPECT_EQ(portNames_->getPortName(3, 0, name, sizeof(name)), 1);
    EXPECT_STREQ(name, "0;Camer");
    // Quotes are data, never SQL.
    ASSERT_EQ(portNames_->setPortName(3, 0, "0;it's'); DROP TABLE ionames;--"), 0);
    EXPECT_EQ(db_.rows("SELECT value FROM ionames WHERE port=3 AND layer=0;"),
              Rows{"0;it's'); DROP TABLE ionames;--"});

    // Removal goes by port and layer together, so the name of port 3 on layer 1 survives.
    ASSERT_EQ(portNames_->removePortName(3, 0), 0);
    EXPECT_FALSE(portNames_->hasPortName(3, 0));
    EXPECT_TRUE(portNames_->hasPortName(3, 1));
}

// The read a start makes of the stored presets finds what the lookups by
// path find, one preset at a time: the listed names in their order, each
// with the layers of every row of its path and the first row's id.
TEST_F(RoutingTablesTest, StoredPresetsAreWhatTheLookupsByPathFind)
{
    ASSERT_TRUE(RoomModel::initDatabaseConnection());
    RoomModel model("MEDIA");
    // The second property of p1 finds its node by name, because the insert into props has moved
    // last_insert_rowid() on. That works here since the salvo p1 is inserted later, so the name
    // matches one node. The two rows of "twice" share a path but have different ids.
    ASSERT_TRUE(
        db_.run("INSERT INTO nodes (parent, name) VALUES ('/MEDIA/PRESET/', 'p1');"
                "INSERT INTO props VALUES (last_insert_rowid(), 'VideoSource', 'm');"
                "INSERT INTO props SELECT id, 'AudioDestination', 'u' FROM nodes WHERE name='p1';"
                "INSERT INTO nodes (parent, name) VALUES ('/MEDIA/SALVO/', 'p1');"
                "INSERT INTO props VALUES (last_insert_rowid(), 'AudioSource', 's');"
                "INSERT INTO nodes (parent, name) VALUES ('/MEDIA/PRESET/', 'twice');"
                "INSERT INTO props VALUES (last_insert_rowid(), 'VideoSource', 'a');"
                "INSERT INTO nodes (parent, name) VALUES ('/MEDIA/PRESET/', 'empty');"
                "INSERT INTO nodes (parent, name) VALUES ('/MEDIA/PRESET/', 'twice');"
                "INSERT INTO props VALUES (last_insert_rowid(), 'AudioSource', 'b');"));
    for (RoomModel::PresetType type : {RoomModel::PRESET, RoomModel::SALVO}) {
        SCOPED_TRACE(static_cast<int>(type));
        std::vector<RoomModel::StoredPreset> stored;
        ASSERT_TRUE(model.getStoredPresets(type, stored));
        ChildNodeNameList listed;
        ASSERT_TRUE(model.getPresetNames(type, listed));
        Rows names;
        for (const RoomModel::StoredPreset& preset : stored) {
            names.push_back(preset.name);
            const std::string path = model.getPresetPath(type) + preset.name;
            EXPECT_EQ(preset.layers, model.getPresetLayers(path.c_str())) << path;
            EXPECT_EQ(preset.nodeId, PropertyDatabaseModel::getInstance()->getNodeId(path.c_str()))
                << path;
        }
        // The local variable hides the fixture's helper of the same name, hence the qualified
        // call.
        EXPECT_EQ(names, RoutingTablesTest::names(listed));
    }
    std::vector<RoomModel::StoredPreset> presets;
    ASSERT_TRUE(model.getStoredPresets(RoomModel::PRESET, presets));
    // The order is p1, twice, empty, twice. The first "twice" row has a video property and the
    // second an audio one, and either entry must report both.
    ASSERT_EQ(presets.size(), 4u);
    EXPECT_EQ(presets[1].layers, 3);  // both rows of "twice"
    // The second "twice" has a row of its own but carries the id of the first, which is what a
    // lookup by path gives.
    EXPECT_EQ(presets[3].nodeId, presets[1].nodeId);
    // Four presets and one salvo were inserted. A lookup that created missing nodes would raise
    // the count above 5.
    EXPECT_EQ(db_.rows("SELECT COUNT(*) FROM nodes;"), Rows{"5"});  // nothing made
}

TEST_F(RoutingTablesTest, RoomRowsHoldLayersPresetsAndSalvos)
{
    ASSERT_TRUE(RoomModel::initDatabaseConnection());
    RoomModel model("MEDIA");
    EXPECT_EQ(model.getRoomPath(), "/MEDIA/");
    ASSERT_TRUE(model.saveLayerIntoDatabase(LAYER_VIDEO));
    ChildNodeNameList layers;
    ASSERT_TRUE(model.getPresentLayers(layers));
    EXPECT_EQ(names(layers), Rows{"VIDEO"});

    ASSERT_TRUE(
        db_.run("INSERT INTO nodes (parent, name) VALUES ('/MEDIA/PRESET/', 'p1');"
                "INSERT INTO props VALUES (last_insert_rowid(), 'VideoSource', 'm');"
                "INSERT INTO props SELECT id, 'AudioDestination', 'u' FROM nodes "
                "WHERE name='p1';"
                "INSERT INTO nodes (parent, name) VALUES ('/MEDIA/PRESET/', 'empty');"
                "INSERT INTO nodes (parent, name) VALUES ('/MEDIA/SALVO/', 'p1');"
                "INSERT INTO props VALUES (last_insert_rowid(), 'VideoSource', 's');"));
    // One video and one audio property together give 3; a preset without properties gives 0.
    EXPECT_EQ(model.getPresetLayers("/MEDIA/PRESET/p1"), 3);
    EXPECT_EQ(model.getPresetLayers("/MEDIA/PRESET/empty"), 0);
    ChildNodeNameList presets;
    ASSERT_TRUE(model.getPresetNames(RoomModel::PRESET, presets));
    // The names come in the order of insertion, not of the alphabet.
    EXPECT_EQ(names(presets), (Rows{"p1", "empty"}));

    // The salvo has the same name, so the deletion must go by type as well. It must also take the
    // properties of the preset's node with it, which leaves just the salvo's row in props.
    ASSERT_TRUE(model.deletePresetFromDatabase(RoomModel::PRESET, "p1"));
    EXPECT_EQ(db_.rows("SELECT parent || name FROM nodes WHERE name='p1';"),
              Rows{"/MEDIA/SALVO/p1"});
    EXPECT_EQ(db_.rows("SELECT prop, value FROM props;"), Rows{"VideoSource|s"});
}

}  // namespace
