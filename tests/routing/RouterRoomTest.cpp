/*
 * Drives the router room through its node tree as a client does, by path, property and method, and
 * checks the answers, the status texts and the rows left in SQLite. The fixture joins a database,
 * two recording routers and a ports builder to one management object; start() brings up the
 * physical layers before the room that stands on them. stop(), open() and start() in that order
 * replay a daemon restart, which shows what was really stored and lets a test change the database
 * in between. Method answers are compared as text, the numeric code first.
 */
#include "RecordingRouter.h"
#include "RoutingDatabase.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/Property.h"
#include "routing/CrosspointManagement.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PlainPortsBuilder.h"
#include "routing/PortsNode.h"
#include "routing/PresetNode.h"
#include "routing/RoomConfig.h"
#include "routing/RoomNameNode.h"
#include "routing/XPNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Answers every factory reset with one code.
class FixedResetBuilder : public PlainPortsBuilder
{
public:
    Bx3ErrorCodes_t factoryReset(PhysicalPort*) override
    {
        // Counted whatever code is returned, so a test can compare the number of ports asked with
        // the layer sizes.
        ++resets;
        return code;
    }
    Bx3ErrorCodes_t code = BX3_OK;
    int resets = 0;
};

// The router room of the 16-slot frame (VIDEO 24 x 24, AUDIO 88 x 88) over
// recording routers and a real database, started as the daemon starts it;
// restart() is a restart of the daemon on the same database.
class RouterRoomTest : public ::testing::Test
{
protected:
    // start() runs in the body because it needs every member built; db_ has opened itself by then,
    // so no open() comes first.
    RouterRoomTest() : videoRouter_(&log_, 24, 24), audioRouter_(&log_, 88, 88) { start(); }
    ~RouterRoomTest() override
    {
        stop();
        // Both hooks are static and would outlast the fixture; the ports builder is a member that
        // dies with it. They are cleared only after stop() has taken down what uses them.
        CrosspointManagement::setRoomNodeBuilder(nullptr);
        RoomConfig::setRoomPortsBuilder(nullptr);
    }

    void start()
    {
        root_ = std::make_shared<Bx3Node>("");
        CrosspointManagement* management = db_.management();
        management->initPhysicalCrosspointManagement(nullptr, nullptr, nullptr);
        management->setVideoCrosspointHardwareInterface(&videoRouter_);
        management->setPortNumbers(LAYER_VIDEO, 24, 24);
        management->setAudioCrosspointHardwareInterface(&audioRouter_);
        management->setPortNumbers(LAYER_AUDIO, 88, 88);
        RoomConfig::setRoomPortsBuilder(&builder_);
        // Has to follow the interfaces, port numbers and ports builder set above, and precede the
        // loop below, which fetches both layers and loads their stored crosspoint state.
        management->updateLayers(false);
        for (LayerType_t layer : {LAYER_VIDEO, LAYER_AUDIO}) {
            PhysicalCrosspointManager::getInstance()
                ->getPhysicalCrosspoint(layer)
                ->loadStartupCrosspointState(CROSSPOINT_STATE_STORED);
        }
        // Must be registered before the logical management is initialised, as the cast below
        // expects the room to be a RoomNameNode.
        CrosspointManagement::setRoomNodeBuilder(&RoomNameNode::build);
        management->initLogicalCrosspointManagement(root_.get());
        room_ = dynamic_cast<RoomNameNode*>(CrosspointManagement::getRoomBase().get());
        ASSERT_NE(room_, nullptr);
    }
    void stop()
    {
        // The node tree is let go first, then the management with its database, and last the
        // physical crosspoint singleton, so the next start() begins with new objects. A second
        // stop() does nothing more to the database, since close() checks for an open one.
        root_.reset();
        room_ = nullptr;
        db_.close();
        PhysicalCrosspointManager::destroyInstance();
    }
    void restart()
    {
        stop();
        // Creates a new management object on the same file; start() asks db_ for it, so no pointer
        // to the old one may be kept across a restart.
        db_.open();
        start();
    }

    // "/MEDIA/XP/VIDEO" and the like.
    Bx3Node* node(const std::string& path)
    {
        std::shared_ptr<Bx3Node> current = root_;
        // Skips the leading slash: "/MEDIA/XP" is looked up as MEDIA and then XP. A name that is
        // not found ends the walk with a null result.
        size_t begin = 1;
        while (current != nullptr && begin < path.size()) {
            const size_t end = path.find('/', begin);
            // For the last name end is npos, and the resulting oversized length makes substr()
            // take the rest of the path.
            current = current->getChildNode(path.substr(begin, end - begin).c_str());
            begin = end == std::string::npos ? path.size() : end + 1;
        }
        return current.get();
    }
    std::string get(const std::string& path, const char* property)
    {
        Bx3Node* target = node(path);
        Property* p = target != nullptr ? target->getProperty(property) : nullptr;
        // Stands for a missing node or property, so that a test can tell it from a property whose
        // text is empty.
        std::string text = "<none>";
        if (p != nullptr) {
            EXPECT_EQ(p->getValueText(text), BX3_OK);
        }
        return text;
    }
    Bx3ErrorCodes_t set(const std::string& path, const char* property, const std::string& value)
    {
        // The property gets a writable buffer filled up with zero bytes to kEchoSize, and the size
        // passed is that of the buffer, not of the text. A value longer than kEchoSize would be
        // cut here.
        std::vector<char> text(value.begin(), value.end());
        text.resize(Bx3Node::kEchoSize, '\0');
        return node(path)->setPropertyValue(property, text.data(),
                                            static_cast<unsigned int>(text.size()));
    }
    // The code, and the reply text after a space when there is one.
    std::string call(const std::string& path, const char* method, const std::string& argument)
    {
        // Zeroed, so a method that writes no reply gives the code alone, such as "3", and one that
        // does gives "0 Ok".
        char reply[Bx3Node::kEchoSize] = {};
        const Bx3ErrorCodes_t code =
            node(path)->callMethod(method, argument.c_str(), reply, sizeof(reply));
        return std::to_string(code) + (reply[0] != '\0' ? std::string(" ") + reply : "");
    }
    Lines children(const std::string& path, bool hidden = false)
    {
        ChildNodeNameList list;
        EXPECT_EQ(node(path)->getChildNodeList(&list, hidden), BX3_OK);
        Lines names;
        for (unsigned i = 0; i < list.getElementCount(); ++i) {
            names.push_back(list.getElement(i));
        }
        return names;
    }

    // Declared before the routers, which receive its address in their constructors.
    std::vector<std::string> log_;
    RecordingRouter videoRouter_;
    RecordingRouter audioRouter_;
    FixedResetBuilder builder_;
    RoutingDatabase db_;
    std::shared_ptr<Bx3Node> root_;
    // Borrowed from the management; valid from start() until the next stop(), which resets it.
    RoomNameNode* room_ = nullptr;
};

TEST_F(RouterRoomTest, TheRoomIsBuiltWithEveryLayerAndItsPorts)
{
    EXPECT_EQ(children("/MEDIA"), (Lines{"XP", "NAMES", "PRESET", "SALVO", "PORTS"}));
    // Asking for hidden children as well adds SETTINGS, which the plain list leaves out.
    EXPECT_EQ(children("/MEDIA", true),
              (Lines{"SETTINGS", "XP", "NAMES", "PRESET", "SALVO", "PORTS"}));
    for (const char* parent : {"/MEDIA/XP", "/MEDIA/SETTINGS", "/MEDIA/NAMES", "/MEDIA/PORTS"}) {
        EXPECT_EQ(children(parent), (Lines{"VIDEO", "AUDIO"})) << parent;
    }
    room_->getXpNode()->addLayer(LAYER_VIDEO);  // present already: nothing new
    EXPECT_EQ(children("/MEDIA/XP"), (Lines{"VIDEO", "AUDIO"}));
    EXPECT_EQ(room_->getPortsNode()->getLayer(LAYER_SERIAL), nullptr);
    // The room reports the size of its larger layer, the 88 x 88 of AUDIO.
    EXPECT_EQ(get("/MEDIA", "Size"), "88;88;");
    EXPECT_EQ(get("/MEDIA", "Name"), "ROUTER");
    EXPECT_EQ(set("/MEDIA", "Name", "X"), BX3_ACCESS_DENIED);

    const Lines ports = children("/MEDIA/PORTS/AUDIO");
    // 88 inputs followed by 88 outputs, which is why index 88 is O1.
    ASSERT_EQ(ports.size(), 176u);
    EXPECT_EQ(ports.front(), "I1");
    EXPECT_EQ(ports[88], "O1");
    EXPECT_EQ(call("/MEDIA/PORTS", "factoryDefaults", ""), "0 Ok");
    // Each input and output of both layers is reset once: 48 for VIDEO and 176 for AUDIO, 224 in
    // all.
    EXPECT_EQ(builder_.resets, 2 * 24 + 2 * 88);

    // What the layer offers, and the generated assign lists.
    EXPECT_EQ(get("/MEDIA/SETTINGS/VIDEO", "MaxSrcToDst"), "1");
    EXPECT_EQ(get("/MEDIA/SETTINGS/VIDEO", "MaxDstToSrc"), "oo");
    EXPECT_EQ(get("/MEDIA/SETTINGS/VIDEO", "Layout"), "1;0;0;1;");
    EXPECT_EQ(get("/MEDIA/SETTINGS/VIDEO", "MuteAvailable"), "true");
    EXPECT_EQ(get("/MEDIA/SETTINGS/VIDEO", "VcpAssignList"), "");
    std::string inputs;
    for (int n = 1; n <= 24; ++n) {
        inputs += "I" + std::to_string(n) + ";";
    }
    EXPECT_EQ(get("/MEDIA/SETTINGS/VIDEO", "InputAssignList"), inputs);
    EXPECT_EQ(set("/MEDIA/SETTINGS/VIDEO", "InputAssignList", "I1;"), BX3_ACCESS_DENIED);
}

TEST_F(RouterRoomTest, FactoryDefaultsStopAtTheFirstRealFailureAndNameItsLayer)
{
    builder_.code = BX3_NOT_EXISTS;  // a port without a board does not count
    EXPECT_EQ(call("/MEDIA/PORTS/VIDEO", "factoryDefaults", ""), "0");
    builder_.code = BX3_TIMEOUT;
    // The parent node goes on to its layers in order, so VIDEO fails first and is the one named;
    // the builder's code is passed on as the number.
    EXPECT_EQ(call("/MEDIA/PORTS", "factoryDefaults", ""), "8 FactoryDefaults failed for VIDEO");
}

TEST_F(RouterRoomTest, TheXpMethodsSwitchAndPublishTheStatusLists)
{
    EXPECT_EQ(call("/MEDIA/XP/VIDEO", "switch", "I2:O5"), "0 OK");
    // One item for each of the 24 outputs; the fifth is O5, now fed by I2.
    EXPECT_EQ(get("/MEDIA/XP/VIDEO", "DestinationConnectionStatus"),
              "0;0;0;0;I2;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;");
    // I25 lies beyond the 24 inputs and is answered with 2. The locked O5 further down refuses a
    // valid input with 7.
    EXPECT_EQ(call("/MEDIA/XP/VIDEO", "switch", "I25:O5"), "2");
    EXPECT_EQ(call("/MEDIA/XP/VIDEO", "lockDestination", "O5"), "0 OK");
    EXPECT_EQ(call("/MEDIA/XP/VIDEO", "switch", "I3:O5"), "7");
    EXPECT_EQ(call("/MEDIA/XP/VIDEO", "switch", ""), call("/MEDIA/XP/VIDEO", "switch", ""));
    EXPECT_EQ(set("/MEDIA/XP/VIDEO", "SourcePortStatus", "T;"), BX3_ACCESS_DENIED);
    // The router room is never of type LINK.
    for (const char* method : {"MultiLayer_Connect", "MultiLayer_Switch", "MultiLayer_SwitchAll",
                               "MultiLayer_SwitchMulti"}) {
        EXPECT_EQ(call("/MEDIA/XP", method, "VIDEO;I1:O1"), "7") << method;
    }
}

TEST_F(RouterRoomTest, PortNamesAreCheckedStoredAndReadBack)
{
    // The steps build on each other on one port: a refused text must leave the name of the step
    // before, so "3;Camera" is shown through three refusals. An empty text is accepted and brings
    // back the default name.
    const struct
    {
        const char* text;
        Bx3ErrorCodes_t code;
        const char* shown;
    } cases[] = {
        {"3;Camera", BX3_OK, "3;Camera"},
        {"9;Camera", BX3_INVALID_VALUE, "3;Camera"},
        {"3Camera", BX3_INVALID_VALUE, "3;Camera"},
        {"3;", BX3_INVALID_VALUE, "3;Camera"},
        {"x;Deck", BX3_OK, "x;Deck"},
        {"", BX3_OK, "0;Input 1"},
        {"2;Camera", BX3_OK, "2;Camera"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set("/MEDIA/NAMES/VIDEO", "I1", c.text), c.code) << c.text;
        EXPECT_EQ(get("/MEDIA/NAMES/VIDEO", "I1"), c.shown) << c.text;
    }
    // Four accepted texts leave a single row, so a new name replaces the stored one. 2049 is the
    // key of input I1.
    EXPECT_EQ(db_.rows("SELECT port, layer, value FROM ionames"), (Lines{"2049|0|2;Camera"}));
    EXPECT_EQ(get("/MEDIA/NAMES/AUDIO", "O88"), "0;Output 88");
    restart();
    EXPECT_EQ(get("/MEDIA/NAMES/VIDEO", "I1"), "2;Camera");
}

TEST_F(RouterRoomTest, AFailedStoreOfANameKeepsTheStoredOne)
{
    ASSERT_EQ(set("/MEDIA/NAMES/VIDEO", "O2", "1;Monitor"), BX3_OK);
    // Makes SQLite refuse each new row in ionames from here on, while reading still works.
    ASSERT_TRUE(
        db_.run("CREATE TRIGGER refuse BEFORE INSERT ON ionames "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    // The refusal does not reach the client: the set succeeds and the new name is shown until the
    // restart reads the table again.
    EXPECT_EQ(set("/MEDIA/NAMES/VIDEO", "O2", "4;Projector"), BX3_OK);
    EXPECT_EQ(get("/MEDIA/NAMES/VIDEO", "O2"), "4;Projector");
    // The old row must survive the refused insert; replacing it may not lose it halfway.
    EXPECT_EQ(db_.rows("SELECT value FROM ionames"), (Lines{"1;Monitor"}));
    restart();
    EXPECT_EQ(get("/MEDIA/NAMES/VIDEO", "O2"), "1;Monitor");
}

TEST_F(RouterRoomTest, StoredNamesTooShortForTheFormStillNameThePort)
{
    stop();
    db_.open();
    // Neither text would be taken from a client, which is refused "3;", so they are written
    // straight into the table. The database is then closed and reopened so that start() meets them
    // as stored names.
    ASSERT_TRUE(db_.run("INSERT INTO ionames VALUES (2049, 0, '5'), (2050, 0, '7;')"));
    db_.close();
    db_.open();
    start();
    // A text without the separator gets one; "7;" already has it and stays as it is.
    EXPECT_EQ(get("/MEDIA/NAMES/VIDEO", "I1"), "5;");
    EXPECT_EQ(get("/MEDIA/NAMES/VIDEO", "I2"), "7;");
}

// A restart reads every stored preset and salvo back with the texts its rows
// hold, also a row written by earlier code, and writes none of their rows:
// a load that stored each list again cost a synced write per list, which
// made a start with many presets take minutes.
TEST_F(RouterRoomTest, StoredPresetsComeBackWithoutAWrite)
{
    // A connection and a mute are set before the snapshots are made, so the stored lists differ
    // from those of an idle room.
    ASSERT_EQ(call("/MEDIA/XP/VIDEO", "switch", "I4:O1"), "0 OK");
    ASSERT_EQ(call("/MEDIA/XP/AUDIO", "muteSource", "I3"), "0 OK");
    ASSERT_EQ(call("/MEDIA/PRESET", "create", "P1,VIDEO,AUDIO"), "0");
    ASSERT_EQ(call("/MEDIA/PRESET", "create", "P2,VIDEO"), "0");
    ASSERT_EQ(call("/MEDIA/SALVO", "create", "S1,AUDIO"), "0");
    // A list of another item count, as a client sets it.
    ASSERT_EQ(set("/MEDIA/SALVO/S1", "AudioSource", "m;;u;"), BX3_OK);
    // As an existing database may hold it: a preset written by earlier code.
    ASSERT_TRUE(
        db_.run("INSERT INTO nodes (parent, name) VALUES ('/MEDIA/PRESET/', 'Old');"
                "INSERT INTO props SELECT id, 'VideoSource', 'm;u;' FROM nodes WHERE name='Old';"
                "INSERT INTO props SELECT id, 'VideoDestination', 'uI2;m0;' FROM nodes "
                "WHERE name='Old';"));
    const std::string stored =
        "SELECT nodes.parent || nodes.name, prop, value FROM nodes JOIN props ON "
        "props.nodeid = nodes.id WHERE parent IN ('/MEDIA/PRESET/', '/MEDIA/SALVO/') "
        "ORDER BY nodes.id, prop;";
    const Lines rows = db_.rows(stored);
    // Two lists, source and destination, per layer: four for P1 and two each for P2, S1 and Old.
    ASSERT_EQ(rows.size(), 10u);
    // Kept to prove at the end that the table and triggers added by this test are gone again.
    const Lines schema = db_.rows("SELECT type, name, sql FROM sqlite_master ORDER BY name;");

    stop();
    // Every row changed under the presets and salvos.
    const std::string ofSnapshots =
        " IN (SELECT id FROM nodes WHERE parent IN ('/MEDIA/PRESET/', '/MEDIA/SALVO/'))";
    // Triggers also catch a list rewritten with the same text, which comparing the rows would
    // miss. They are added while the daemon is stopped, so only the writes of the next start are
    // recorded. The trigger on nodes has no filter and reports any new node.
    ASSERT_TRUE(
        db_.run("CREATE TABLE writes (what);"
                "CREATE TRIGGER i AFTER INSERT ON props WHEN NEW.nodeid" +
                ofSnapshots +
                " BEGIN INSERT INTO writes VALUES ('put ' || NEW.nodeid || NEW.prop); END;"
                "CREATE TRIGGER u AFTER UPDATE ON props WHEN NEW.nodeid" +
                ofSnapshots +
                " BEGIN INSERT INTO writes VALUES ('update ' || NEW.nodeid || NEW.prop); END;"
                "CREATE TRIGGER d AFTER DELETE ON props WHEN OLD.nodeid" +
                ofSnapshots +
                " BEGIN INSERT INTO writes VALUES ('drop ' || OLD.nodeid || OLD.prop); END;"
                "CREATE TRIGGER n AFTER INSERT ON nodes BEGIN INSERT INTO writes VALUES "
                "('node ' || NEW.parent || NEW.name); END;"));
    db_.open();
    start();
    EXPECT_EQ(children("/MEDIA/PRESET"), (Lines{"P1", "P2", "Old"}));
    EXPECT_EQ(children("/MEDIA/SALVO"), (Lines{"S1"}));
    Lines shown;
    for (const std::string& row : rows) {
        // A row reads path|property|value. The part up to the second bar is kept and the value is
        // replaced by what the node tree now shows, so shown equals rows only if each list came
        // back unchanged.
        const size_t path = row.find('|');
        const size_t property = row.find('|', path + 1);
        shown.push_back(
            row.substr(0, property + 1) +
            get(row.substr(0, path), row.substr(path + 1, property - path - 1).c_str()));
    }
    EXPECT_EQ(shown, rows);
    EXPECT_EQ(db_.rows("SELECT what FROM writes;"), Lines{});
    EXPECT_EQ(db_.rows(stored), rows);
    ASSERT_TRUE(
        db_.run("DROP TRIGGER i; DROP TRIGGER u; DROP TRIGGER d; DROP TRIGGER n;"
                "DROP TABLE writes;"));
    EXPECT_EQ(db_.rows("SELECT type, name, sql FROM sqlite_master ORDER BY name;"), schema);
    // A list read back by its row is stored there again.
    ASSERT_EQ(set("/MEDIA/PRESET/Old", "VideoSource", "u;u;"), BX3_OK);
    // The set must find the node row it was loaded from; a second row named Old would mean it had
    // been stored as a new preset.
    EXPECT_EQ(db_.rows("SELECT COUNT(*) FROM nodes WHERE name='Old';"), Lines{"1"});
    EXPECT_EQ(db_.rows("SELECT value FROM props JOIN nodes ON nodes.id = nodeid WHERE "
                       "name='Old' AND prop='VideoSource';"),
              Lines{"u;u;"});
}

// Every way a snapshot's lists are written in one transaction, each followed
// by a client's SET of one of those lists in the same run: both take the
// list's lock before the connection lock (a test program stops on the other
// order, and ThreadSanitizer reports it as a potential deadlock).
TEST_F(RouterRoomTest, ListsWrittenInATransactionAreThenSetByAClient)
{
    // The order counts: the P1 made by the first case is the one copied, given AUDIO and saved
    // later. Saving writes VideoSource anew before the client sets it to "m;".
    const struct
    {
        const char* node;
        const char* method;
        const char* argument;
        const char* answer;
        const char* snapshot;
        const char* list;
        const char* text;
    } cases[] = {
        {"/MEDIA/PRESET", "create", "P1,VIDEO", "0", "/MEDIA/PRESET/P1", "VideoSource", "m;u;m;"},
        {"/MEDIA/SALVO", "create", "S1,AUDIO", "0", "/MEDIA/SALVO/S1", "AudioDestination",
         "uI2;m0;"},
        {"/MEDIA/PRESET", "copy", "P1,P2", "0", "/MEDIA/PRESET/P2", "VideoDestination", "mI3;"},
        {"/MEDIA/PRESET/P1", "addLayer", "AUDIO", "0 Ok", "/MEDIA/PRESET/P1", "AudioSource",
         "u;m;"},
        {"/MEDIA/PRESET/P1", "save", "", "0 Ok", "/MEDIA/PRESET/P1", "VideoSource", "m;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.node) + ":" + c.method + "(" + c.argument + ")");
        ASSERT_EQ(call(c.node, c.method, c.argument), c.answer);
        EXPECT_EQ(set(c.snapshot, c.list, c.text), BX3_OK);
        EXPECT_EQ(get(c.snapshot, c.list), c.text);
        // Compares the stored row too, since the node could show the new text without having
        // written it.
        EXPECT_EQ(db_.rows(std::string("SELECT value FROM props JOIN nodes ON nodes.id = nodeid "
                                       "WHERE parent || name = '") +
                           c.snapshot + "' AND prop = '" + c.list + "';"),
                  Lines{c.text});
    }
}

TEST_F(RouterRoomTest, PresetNamesMustBeNodeNames)
{
    // These characters are refused in a snapshot's name for presets and salvos alike, with code 4.
    for (const char* name : {"a/b", "x.y", "p:q", "a b", "*"}) {
        EXPECT_EQ(call("/MEDIA/PRESET", "create", std::string(name) + ",VIDEO"), "4") << name;
        EXPECT_EQ(call("/MEDIA/SALVO", "create", std::string(name) + ",VIDEO"), "4") << name;
    }
    EXPECT_EQ(call("/MEDIA/PRESET", "create", std::string(65, 'p') + ",VIDEO"), "4");
    EXPECT_EQ(call("/MEDIA/PRESET", "create", "Day-1_a,VIDEO"), "0");
    // The target name of a copy is checked like that of a new preset, although the source exists.
    EXPECT_EQ(call("/MEDIA/PRESET", "copy", "Day-1_a,b/c"), "4");
    // The pattern also matches the parents themselves, as % may stand for nothing. One row shows
    // that no refused call left a node behind.
    EXPECT_EQ(db_.rows("SELECT name FROM nodes WHERE parent LIKE '/MEDIA/PRESET/%' OR parent LIKE "
                       "'/MEDIA/SALVO/%'"),
              (Lines{"Day-1_a"}));
}

TEST_F(RouterRoomTest, PresetsAndSalvosAreMadeCopiedDeletedAndRecalled)
{
    ASSERT_EQ(call("/MEDIA/XP/VIDEO", "switch", "I4:O1"), "0 OK");
    ASSERT_EQ(call("/MEDIA/XP/AUDIO", "muteSource", "I3"), "0 OK");
    EXPECT_EQ(call("/MEDIA/PRESET", "create", "P1,VIDEO,AUDIO"), "0");
    // An item is the mute letter followed by the source: uI4 is unmuted and fed by I4, u0 is
    // unmuted without a source.
    EXPECT_EQ(get("/MEDIA/PRESET/P1", "VideoDestination").substr(0, 8), "uI4;u0;u");
    EXPECT_EQ(get("/MEDIA/PRESET/P1", "AudioSource").substr(0, 6), "u;u;m;");
    // A name already taken gives 3, whereas a create without any layer gives 4.
    EXPECT_EQ(call("/MEDIA/PRESET", "create", "P1,VIDEO"), "3");
    EXPECT_EQ(call("/MEDIA/PRESET", "create", "P1"), "4");
    // Layer names are case sensitive: "video" adds no VIDEO lists, yet the preset is made. It is
    // no longer among the children after the restart below.
    EXPECT_EQ(call("/MEDIA/PRESET", "create", "P3,video"), "0");
    EXPECT_EQ(get("/MEDIA/PRESET/P3", "VideoSource"), "<none>");
    EXPECT_EQ(call("/MEDIA/PRESET", "copy", "P1,P4"), "0");
    EXPECT_EQ(get("/MEDIA/PRESET/P4", "VideoDestination"),
              get("/MEDIA/PRESET/P1", "VideoDestination"));
    EXPECT_EQ(call("/MEDIA/PRESET", "copy", "P9,P5"), "2");
    EXPECT_EQ(call("/MEDIA/PRESET", "copy", "P1,P4"), "3");
    EXPECT_EQ(call("/MEDIA/PRESET", "delete", "P9"), "2");
    EXPECT_EQ(call("/MEDIA/PRESET", "delete", "P4"), "0");
    EXPECT_EQ(call("/MEDIA/SALVO", "create", "S1,VIDEO"), "0");
    EXPECT_EQ(call("/MEDIA/SALVO/S1", "save", ""), "2");
    EXPECT_EQ(call("/MEDIA/PRESET/P1", "deleteLayer", "AUDIO"), "0 Ok");
    EXPECT_EQ(call("/MEDIA/PRESET/P1", "deleteLayer", "AUDIO"), "2");
    // Takes the AUDIO state again from the live crosspoint, where I3 is still muted; the load
    // after the restart relies on this.
    EXPECT_EQ(call("/MEDIA/PRESET/P1", "addLayer", "AUDIO"), "0 Ok");
    EXPECT_EQ(call("/MEDIA/PRESET/P1", "addLayer", "AUDIO"), "3");
    EXPECT_EQ(call("/MEDIA/PRESET/P1", "addLayer", "FOO"), "4");

    // Moves O1 away from the saved I4, so that the load after the restart has something to bring
    // back.
    ASSERT_EQ(call("/MEDIA/XP/VIDEO", "switch", "I9:O1"), "0 OK");
    restart();
    EXPECT_EQ(children("/MEDIA/PRESET"), (Lines{"P1"}));
    EXPECT_EQ(children("/MEDIA/SALVO"), (Lines{"S1"}));
    EXPECT_EQ(call("/MEDIA/PRESET/P1", "load", ""), "0 Ok");
    EXPECT_EQ(get("/MEDIA/XP/VIDEO", "DestinationConnectionStatus").substr(0, 6), "I4;0;0");
    // I3 is muted again.
    EXPECT_EQ(get("/MEDIA/XP/AUDIO", "SourcePortStatus").substr(0, 7), "T-;T-;M");
    // A salvo leaves what its empty items do not give.
    ASSERT_EQ(call("/MEDIA/XP/VIDEO", "switch", "I9:O1"), "0 OK");
    // Comes to 24 semicolons, one empty item for each VIDEO input.
    ASSERT_EQ(set("/MEDIA/SALVO/S1", "VideoSource", std::string(24 * 2, ';').substr(0, 24)),
              BX3_OK);
    EXPECT_EQ(call("/MEDIA/SALVO/S1", "load", ""), "0 Ok");
}

}  // namespace
