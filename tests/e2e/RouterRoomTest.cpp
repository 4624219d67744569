// A controller's session with the router room /MEDIA of the matrix daemon:
// switching, names, presets and the room's own settings, read again after
// a restart on the same sandbox.
#include "Bx3Client.h"
#include "CoreSession.h"
#include "support/SqlProbe.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The text of a list of count items, all "0" except item `at` (from 1).
std::string connectionList(unsigned count, unsigned at = 0, const std::string& item = "")
{
    std::string text;
    for (unsigned n = 1; n <= count; ++n) {
        // Counting starts at 1, so the default `at` of 0 matches no item and gives all "0".
        // connectionList(3, 2, "I2") gives "0;I2;0;", with a semicolon after the last item too.
        text += (n == at ? item : "0") + ";";
    }
    return text;
}

std::string numberedList(char letter, unsigned count)
{
    std::string text;
    for (unsigned n = 1; n <= count; ++n) {
        // The char is joined to a std::string, so this is text and not arithmetic:
        // numberedList('O', 3) gives "O1;O2;O3;".
        text += letter + std::to_string(n) + ";";
    }
    return text;
}

// Each test starts its own daemon. restartDaemon() within a test keeps the sandbox, so what is
// read afterwards must have been stored.
class RouterRoomTest : public CoreSession
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startDaemon()); }

    // Reads the daemon's database directly, to tell what is stored from what the daemon merely
    // answers. It returns a single value, so a query for several columns joins them with ||.
    std::string sql(const std::string& query)
    {
        SqlProbe probe(core_.databasePath());
        return probe.scalar(query);
    }
    // The text after the first "=": "pr /MEDIA.Size=88;88;" gives "88;88;". An error answer
    // without "=" comes back whole, so a failed comparison shows it.
    std::string value(const std::string& path)
    {
        const std::string answer = ask("GET " + path);
        const size_t equals = answer.find('=');
        return equals == std::string::npos ? answer : answer.substr(equals + 1);
    }
    // The three status lists of both layers.
    Lines statusLists()
    {
        Lines lists;
        // Six lists in a fixed order, video before audio, so two calls can be compared as a whole.
        for (const char* layer : {"VIDEO", "AUDIO"}) {
            for (const char* list :
                 {"SourcePortStatus", "DestinationPortStatus", "DestinationConnectionStatus"}) {
                lists.push_back(value(std::string("/MEDIA/XP/") + layer + "." + list));
            }
        }
        return lists;
    }
};

TEST_F(RouterRoomTest, TheRoomListsItsChildrenAndGeneratesItsAssignLists)
{
    const Lines media = client_->request("GET /MEDIA");
    // Guards the iterator arithmetic below, which would run past the end of a shorter list.
    // Children after the fifth are not checked.
    ASSERT_GE(media.size(), 5u);
    EXPECT_EQ(Lines(media.begin(), media.begin() + 5),
              (Lines{"n- /MEDIA/XP", "n- /MEDIA/NAMES", "n- /MEDIA/PRESET", "n- /MEDIA/SALVO",
                     "n- /MEDIA/PORTS"}));
    EXPECT_EQ(ask("GET /MEDIA.Name"), "pr /MEDIA.Name=ROUTER");
    EXPECT_EQ(ask("GET /MEDIA.Size"), "pr /MEDIA.Size=88;88;");
    EXPECT_EQ(ask("SET /MEDIA.Size=1;1;"), "pE /MEDIA.Size %E007: Access denied");
    EXPECT_EQ(ask("GET /MEDIA/SETTINGS/AUDIO.OutputAssignList"),
              "pr /MEDIA/SETTINGS/AUDIO.OutputAssignList=" + numberedList('O', 88));
    EXPECT_EQ(ask("SET /MEDIA/SETTINGS/VIDEO.InputAssignList=I1;"),
              "pE /MEDIA/SETTINGS/VIDEO.InputAssignList %E007: Access denied");
    EXPECT_EQ(ask("GET /MEDIA/NAMES/VIDEO.I1"), "pw /MEDIA/NAMES/VIDEO.I1=0;Input 1");
    const Lines ports = client_->request("GET /MEDIA/PORTS/VIDEO");
    ASSERT_EQ(ports.size(), 48u);  // 24 inputs, then 24 outputs
    EXPECT_EQ(ports.front(), "n- /MEDIA/PORTS/VIDEO/I1");
    // Index 24 is the 25th entry: the inputs fill 0 to 23.
    EXPECT_EQ(ports[24], "n- /MEDIA/PORTS/VIDEO/O1");
}

TEST_F(RouterRoomTest, AControllerSwitchesLocksAndIsTold)
{
    EXPECT_EQ(ask("MAN /MEDIA/XP/VIDEO:switch"),
              "mm /MEDIA/XP/VIDEO:switch [I<0 | input_port_number>,O<output_port_number>] "
              "Switches an input port to an output port.");
    // A second connection, to show that a change made by one controller is told to another. It has
    // to subscribe before the switch.
    Bx3Client listener(core_.connect());
    ASSERT_TRUE(listener.isConnected());
    EXPECT_EQ(listener.ask("OPEN /MEDIA/XP/VIDEO"), "o- /MEDIA/XP/VIDEO");

    EXPECT_EQ(ask("CALL /MEDIA/XP/VIDEO:switch(I2:O5)"), "mO /MEDIA/XP/VIDEO:switch=OK");
    // Output 5 is the fifth item, so the list reads "0;0;0;0;I2;0;" and so on up to 24 items.
    const std::string connections = connectionList(24, 5, "I2");
    EXPECT_EQ(ask("GET /MEDIA/XP/VIDEO.DestinationConnectionStatus"),
              "pr /MEDIA/XP/VIDEO.DestinationConnectionStatus=" + connections);
    const std::string change = "CHG /MEDIA/XP/VIDEO.DestinationConnectionStatus=" + connections;
    // The notification carries the whole list, although only one output changed, and is compared
    // as exact text. Each round waits up to 100 ms for a line.
    EXPECT_TRUE(waitUntil([&] {
        const Lines heard = listener.notifications(1, 100);
        return std::find(heard.begin(), heard.end(), change) != heard.end();
    })) << "the listener heard nothing of the switch";

    EXPECT_EQ(ask("CALL /MEDIA/XP/VIDEO:lockDestination(O5)"),
              "mO /MEDIA/XP/VIDEO:lockDestination=OK");
    // The same call for the same output succeeded before the lock, so the refusal comes from the
    // lock.
    EXPECT_EQ(ask("CALL /MEDIA/XP/VIDEO:switch(I3:O5)"),
              "mE /MEDIA/XP/VIDEO:switch %E007: Access denied");

    EXPECT_EQ(ask("CALL /MEDIA/XP/AUDIO:switch(I1:O3)"), "mO /MEDIA/XP/AUDIO:switch=OK");
    EXPECT_TRUE(waitUntil([&] {
        return core_.countLogged("Audio XP: --> connect input port 1 to output port 3", 50) == 1;
    }));

    EXPECT_EQ(ask("CALL /MEDIA/XP:MultiLayer_Switch(VIDEO;I1:O1)"),
              "mE /MEDIA/XP:MultiLayer_Switch %E007: Access denied");
    // The answer only says that access is denied; the reason is found in the log.
    EXPECT_TRUE(waitUntil([&] {
        return core_.countLogged("MultiLayer switch is denied: room is not \"Link\" type!", 50) ==
               1;
    }));

    ASSERT_NO_FATAL_FAILURE(restartDaemon());
    // Still I2 on output 5: the route outlived the restart, and the refused switch to I3 changed
    // nothing.
    EXPECT_EQ(value("/MEDIA/XP/VIDEO.DestinationConnectionStatus"), connections);
    // Refused again, so the lock is stored along with the route.
    EXPECT_EQ(ask("CALL /MEDIA/XP/VIDEO:switch(I3:O5)"),
              "mE /MEDIA/XP/VIDEO:switch %E007: Access denied");
}

TEST_F(RouterRoomTest, NamesAndTheDescriptionAreStoredAndComeBack)
{
    EXPECT_EQ(ask("SET /MEDIA/NAMES/VIDEO.O2=1;Monitor"), "pw /MEDIA/NAMES/VIDEO.O2=1;Monitor");
    // Port 2 and layer 0, the video layer, make up the key; the number and the text are stored
    // together as one value.
    EXPECT_EQ(sql("SELECT port || '|' || layer || '|' || value FROM ionames"), "2|0|1;Monitor");
    // Without the semicolon between number and text the value is refused, and the earlier name
    // stays, as the read after the restart shows.
    EXPECT_EQ(ask("SET /MEDIA/NAMES/VIDEO.O2=7Monitor"),
              "pE /MEDIA/NAMES/VIDEO.O2 %E004: Invalid value");

    // One character more than is kept: the SET succeeds and answers with the first 64 instead of
    // refusing.
    const std::string description(65, 'd');
    EXPECT_EQ(ask("SET /MEDIA.Description=" + description),
              "pw /MEDIA.Description=" + description.substr(0, 64));
    // A node's path is stored in two parts, the parent with its closing slash and the name, so "/"
    // and "MEDIA" are joined to find it.
    EXPECT_EQ(sql("SELECT count(*) FROM props INNER JOIN nodes ON nodes.id = props.nodeid "
                  "WHERE parent || name = '/MEDIA' AND prop = 'Description'"),
              "1");

    ASSERT_NO_FATAL_FAILURE(restartDaemon());
    EXPECT_EQ(ask("GET /MEDIA/NAMES/VIDEO.O2"), "pw /MEDIA/NAMES/VIDEO.O2=1;Monitor");
    EXPECT_EQ(ask("GET /MEDIA.Description"), "pw /MEDIA.Description=" + description.substr(0, 64));
}

TEST_F(RouterRoomTest, APresetBringsTheRoutesAndMutesBackAlsoAfterARestart)
{
    EXPECT_EQ(ask("CALL /MEDIA/XP/VIDEO:switch(I4:O1)"), "mO /MEDIA/XP/VIDEO:switch=OK");
    EXPECT_EQ(ask("CALL /MEDIA/XP/AUDIO:switch(I7:O2)"), "mO /MEDIA/XP/AUDIO:switch=OK");
    EXPECT_EQ(ask("CALL /MEDIA/PRESET:create(P1,VIDEO,AUDIO)"), "mO /MEDIA/PRESET:create=");
    // The state the preset was made from; both loads below must bring back exactly this.
    const Lines saved = statusLists();

    EXPECT_EQ(ask("CALL /MEDIA/XP/VIDEO:switch(I9:O1)"), "mO /MEDIA/XP/VIDEO:switch=OK");
    EXPECT_EQ(ask("CALL /MEDIA/XP/AUDIO:muteDestination(O2)"),
              "mO /MEDIA/XP/AUDIO:muteDestination=OK");
    EXPECT_EQ(ask("CALL /MEDIA/XP/VIDEO:muteSource(I3)"), "mO /MEDIA/XP/VIDEO:muteSource=OK");
    // Makes sure that the route and the mutes really changed the lists; otherwise the comparison
    // after the load would pass without the load doing anything.
    EXPECT_NE(statusLists(), saved);
    EXPECT_EQ(ask("CALL /MEDIA/PRESET/P1:load()"), "mO /MEDIA/PRESET/P1:load=Ok");
    EXPECT_EQ(statusLists(), saved);

    // The name alone decides: a different choice of layers does not make P1 a new preset.
    EXPECT_EQ(ask("CALL /MEDIA/PRESET:create(P1,VIDEO)"),
              "mE /MEDIA/PRESET:create %E003: Already exists");
    // An unknown layer is answered like a success, yet no preset comes of it: the count below
    // finds only P1, and P2 does not exist after the restart.
    EXPECT_EQ(ask("CALL /MEDIA/PRESET:create(P2,FOO)"), "mO /MEDIA/PRESET:create=");
    // These characters separate nodes, properties and methods in a path, as in
    // /MEDIA/PRESET/P1:load, so a name holding one could not be addressed clearly.
    for (const char* name : {"a/b", "x.y", "p:q"}) {
        EXPECT_EQ(ask(std::string("CALL /MEDIA/PRESET:create(") + name + ",VIDEO)"),
                  "mE /MEDIA/PRESET:create %E004: Invalid value")
            << name;
    }
    EXPECT_EQ(sql("SELECT count(*) FROM nodes WHERE parent = '/MEDIA/PRESET/'"), "1");

    // Moves output 1 away again. Routes outlive a restart, so without this the lists would match
    // even if the stored preset did nothing.
    EXPECT_EQ(ask("CALL /MEDIA/XP/VIDEO:switch(I9:O1)"), "mO /MEDIA/XP/VIDEO:switch=OK");
    ASSERT_NO_FATAL_FAILURE(restartDaemon());
    EXPECT_EQ(ask("GET /MEDIA/PRESET/P2"), "nE /MEDIA/PRESET/P2 %E002: Not exists");
    EXPECT_EQ(ask("CALL /MEDIA/PRESET/P1:load()"), "mO /MEDIA/PRESET/P1:load=Ok");
    EXPECT_EQ(statusLists(), saved);
}

}  // namespace
