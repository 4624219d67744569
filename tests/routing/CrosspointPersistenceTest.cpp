/*
 * Checks that the state of the crosspoints survives in a SQLite database and comes back from it.
 * The first fixture changes state with operation lists, calls save() itself and simulates a
 * restart by rebuilding the engine, while the second sends room commands that store the layer on
 * their own. Three views are compared throughout: the state in memory, the rows in the tables and
 * the calls the router received. Damaged rows, a missing table, refused routes and a failing
 * insert show what is kept when something goes wrong.
 */
#include "RoomFixture.h"
#include "RoutingDatabase.h"
#include "RoutingFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// What the crosspoint tables hold for a layer, in the form of
// RoutingFixture::state(): "O5<I2 O3:md", outputs first, each in number
// order.
std::string storedState(RoutingDatabase& db, const std::string& layer)
{
    // The map sorts by key, and inputs get 0x800 added, so they follow the outputs: O5 has key 5
    // and I7 has 0x807. std::stoul throws on text that does not start with a number, so use this
    // only on tables without such rows.
    std::map<unsigned, std::string> items;
    auto key = [](const std::string& type, const std::string& number) {
        return (type == "IN" ? 0x800u : 0u) + static_cast<unsigned>(std::stoul(number));
    };
    auto id = [](const std::string& type, const std::string& number) {
        return (type == "IN" ? "I" : "O") + number;
    };
    for (const std::string& row :
         db.rows("SELECT dst_port_type, dst_port_id, src_port_type, src_port_id FROM "
                 "crosspoint_state WHERE layer='" +
                 layer + "';")) {
        const std::vector<std::string> c = LogicalCrosspoint::explodeString(row, '|');
        // Routes are added before the flags read below, so a port with both shows its route first,
        // as in "O3<I4 O3:md".
        items[key(c[0], c[1])] += " " + id(c[0], c[1]) + "<" + id(c[2], c[3]);
    }
    for (const std::string& row :
         db.rows("SELECT port_type, port_id, muted_dst, muted_src, locked_dst, locked_src FROM "
                 "crosspoint_port_settings WHERE layer='" +
                 layer + "';")) {
        const std::vector<std::string> c = LogicalCrosspoint::explodeString(row, '|');
        // The names follow the column order of the query above, destination before source, which
        // differs from the order in the table. Change both together.
        const char* flags[] = {"md", "ms", "ld", "ls"};
        for (unsigned f = 0; f < 4; ++f) {
            if (c[2 + f] != "0") {
                items[key(c[0], c[1])] += " " + id(c[0], c[1]) + ":" + flags[f];
            }
        }
    }
    std::string text;
    for (const auto& item : items) {
        text += item.second;
    }
    // Each piece starts with a space, so the first character is dropped. Empty text is returned as
    // it is, because substr(1) would throw on it.
    return text.empty() ? text : text.substr(1);
}

// The physical crosspoints over a real database file: state is made by
// operation lists, stored by save() and brought back by a restart.
class CrosspointStoreTest : public RoutingFixture
{
protected:
    // The save runs under roommgm_lock, which the caller must not be relying on this helper to
    // keep afterwards: it is released on return.
    bool save(PhysicalCrosspoint* crosspoint = video())
    {
        LockGuard guard(roommgm_lock);
        return crosspoint->save();
    }

    // The daemon stops and starts again: the crosspoints are new and empty.
    void restart()
    {
        // The database is closed before the crosspoints go and opened again once new ones exist.
        // Clearing the logs last leaves only the calls that the test makes after the restart.
        db_.close();
        PhysicalCrosspointManager::destroyInstance();
        buildEngine();
        db_.open();
        videoLog_.clear();
        audioLog_.clear();
    }

    // The hardware router's calls of a layer, without the configurator's.
    static Rows routerCalls(const Rows& log)
    {
        Rows calls;
        for (const std::string& entry : log) {
            // 13 is the length of "setPortConfig", so this compares the prefix only. A shorter
            // entry such as "commit()" simply compares unequal.
            if (entry.compare(0, 13, "setPortConfig") != 0) {
                calls.push_back(entry);
            }
        }
        return calls;
    }

    RoutingDatabase db_;
};

TEST_F(CrosspointStoreTest, TablesAreCreatedWithTheirStoredSchema)
{
    // SQLite keeps the body of a CREATE statement as it was written, so this comparison is exact
    // down to the blanks. Reformatting a statement in the code makes the test fail even if the
    // columns stay the same.
    const struct
    {
        const char* table;
        const char* sql;
    } schemas[] = {
        {"crosspoint_state",
         "CREATE TABLE crosspoint_state (layer TEXT,dst_port_id INTEGER,dst_port_type "
         "TEXT,src_port_id INTEGER,src_port_type TEXT,PRIMARY KEY(layer, dst_port_id, "
         "dst_port_type))"},
        {"crosspoint_port_settings",
         "CREATE TABLE crosspoint_port_settings (layer TEXT,port_id INTEGER,port_type "
         "TEXT,muted_src INTEGER,muted_dst INTEGER,locked_src INTEGER,locked_dst INTEGER,PRIMARY "
         "KEY(layer, port_id, port_type))"},
        {"iosettings",
         "CREATE TABLE `iosettings` (   `port` INTEGER,   `boardType`,   `layer` INTEGER,   "
         "`node`,   `property`,   `value`,  PRIMARY KEY (`port`, `layer`, `node`, `property`) "
         "ON CONFLICT REPLACE)"},
        {"ionames",
         "CREATE TABLE `ionames` (   `port` INTEGER ,   `layer` INTEGER,   `value`,   PRIMARY "
         "KEY (`port`, `layer`) ON CONFLICT REPLACE)"},
    };
    for (const auto& schema : schemas) {
        EXPECT_EQ(db_.rows(std::string("SELECT sql FROM sqlite_master WHERE name='") +
                           schema.table + "';"),
                  Rows{schema.sql})
            << schema.table;
    }
}

TEST_F(CrosspointStoreTest, SavedStateComesBackAfterARestart)
{
    run("Connect I2 O5; Connect I7 O1; Connect I7 O2; DestinationMute O2 on; SourceLock I7 on; "
        "DestinationLock O9 on; SourceMute I3 on");
    run("Connect I1 O4; Connect I88 O88", audio());
    const std::string video_ = state();
    const std::string audio_ = state(audio());
    ASSERT_TRUE(save());
    ASSERT_TRUE(save(audio()));
    EXPECT_EQ(storedState(db_, "VIDEO"), video_);
    // A settings row is written for each port, flagged or not: 88 inputs plus 88 outputs give 176,
    // although only two routes were made.
    EXPECT_EQ(db_.rows("SELECT count(*) FROM crosspoint_port_settings WHERE layer='AUDIO';"),
              Rows{"176"});

    restart();
    // The rebuilt crosspoint must start empty, otherwise the comparison after the load would prove
    // nothing.
    ASSERT_EQ(state(), "");
    // The load programs the routes in output order under a single commit, first O1 from I7 and
    // then O5 from I2. The route of O2 returns in the state only, because that output is muted.
    EXPECT_TRUE(video()->loadStartupCrosspointState(CROSSPOINT_STATE_STORED));
    EXPECT_TRUE(audio()->loadStartupCrosspointState(CROSSPOINT_STATE_STORED));
    EXPECT_EQ(state(), video_);
    EXPECT_EQ(state(audio()), audio_);
    // The muted output O2 never passed signal, not even between two commits.
    EXPECT_EQ(routerCalls(videoLog_), (Rows{"connect(7,1)", "connect(2,5)", "commit()"}));
}

TEST_F(CrosspointStoreTest, StoredFlagsMakeThePortMutedAndLockedInBothRoles)
{
    // The four values are muted_src, muted_dst, locked_src and locked_dst. An output keeps its
    // source flags too, although it cannot be a source on this layer.
    ASSERT_TRUE(db_.run("INSERT INTO crosspoint_port_settings VALUES ('VIDEO',3,'OUT',1,1,1,1);"));
    ASSERT_TRUE(video()->load());
    EXPECT_EQ(state(), "O3:md O3:ms O3:ld O3:ls");
}

TEST_F(CrosspointStoreTest, EmptyTablesGiveAnEmptyCrosspointAndNoRouterCall)
{
    EXPECT_TRUE(video()->loadStartupCrosspointState(CROSSPOINT_STATE_STORED));
    EXPECT_EQ(state(), "");
    EXPECT_EQ(routerCalls(videoLog_), Rows{});
}

TEST_F(CrosspointStoreTest, DefaultStateFeedsEveryOutputFromTheInputOfItsNumber)
{
    EXPECT_TRUE(video()->loadStartupCrosspointState(CROSSPOINT_STATE_DEFAULT));
    std::string expected;
    for (int n = 1; n <= 24; ++n) {
        expected += (n > 1 ? " O" : "O") + std::to_string(n) + "<I" + std::to_string(n);
    }
    // The text runs from "O1<I1" to "O24<I24".
    EXPECT_EQ(state(), expected);
    // A value that is neither the stored nor the default state is refused.
    EXPECT_FALSE(video()->loadStartupCrosspointState(static_cast<CrosspointState>(2)));
}

TEST_F(CrosspointStoreTest, DamagedRowsAreSkippedAndStayInTheTable)
{
    ASSERT_TRUE(
        db_.run("INSERT INTO crosspoint_state VALUES ('VIDEO',1,'OUT',2,'IN'),"
                "('VIDEO',99,'OUT',1,'IN'),"     // a port this frame lacks
                "('VIDEO',4,'OUT',65537,'IN'),"  // would wrap onto input 1
                "('VIDEO',5,'OUT',NULL,'IN'),"   // no source
                "('VIDEO',6,'OUT',2,'OUT'),"     // an output cannot be a source here
                "('VIDEO',8,'OUT','abc','IN'),"  // not a number
                "('VIDEO',3,'IN',4,'IN'),"       // an input cannot be a destination here
                "('VIDEO',7,'XYZ',3,'IN'),"      // any type text but IN is an output
                "('AUDIO',1,'OUT',1,'IN');"
                "INSERT INTO crosspoint_port_settings VALUES ('VIDEO',-1,'IN',1,1,1,1),"
                // Flags that are no number read as false.
                "('VIDEO',2,'OUT',NULL,'x',0,1);"));
    // Skipped rows do not make the load fail, so true does not mean that the whole table was
    // usable.
    EXPECT_TRUE(video()->load());
    // Of the eight VIDEO routes only those to outputs 1 and 7 are usable. In the settings row of
    // O2, NULL and 'x' read as false and locked_src is 0, which leaves locked_dst alone.
    EXPECT_EQ(state(), "O1<I2 O2:ld O7<I3");

    // Nothing the crosspoint does not own is lost by the next save.
    ASSERT_TRUE(save());
    // Port 99 lies beyond the 24 ports of the layer. A save that first deleted all rows of the
    // layer would lose it.
    EXPECT_EQ(db_.rows("SELECT src_port_id FROM crosspoint_state WHERE layer='VIDEO' AND "
                       "dst_port_id=99;"),
              Rows{"1"});
    // Saving VIDEO must not touch the rows of another layer.
    EXPECT_EQ(db_.rows("SELECT dst_port_id FROM crosspoint_state WHERE layer='AUDIO';"), Rows{"1"});
}

TEST_F(CrosspointStoreTest, MissingTableIsReportedAndTheOtherTableStillLoads)
{
    ASSERT_TRUE(
        db_.run("INSERT INTO crosspoint_state VALUES ('VIDEO',1,'OUT',2,'IN');"
                "DROP TABLE crosspoint_port_settings;"));
    // The load still succeeds with one table gone: the route is restored and the flags stay off.
    EXPECT_TRUE(video()->load());
    EXPECT_EQ(state(), "O1<I2");
    // The row of O1 cannot be stored with its port settings, so nothing is.
    run("Connect I3 O2");
    EXPECT_FALSE(save());
    // The new route to O2 must not be in the table either. Routes and settings are stored together
    // or not at all.
    EXPECT_EQ(db_.rows("SELECT dst_port_id FROM crosspoint_state WHERE layer='VIDEO';"), Rows{"1"});
}

TEST_F(CrosspointStoreTest, ReloadProgramsTheRoutesOfTheInputsAgainAndChangesNothingElse)
{
    run("Connect I1 O3; Connect I5 O1; Connect I5 O2", audio());
    ASSERT_TRUE(save(audio()));
    const std::string before = state(audio());
    const Rows rows = db_.rows("SELECT * FROM crosspoint_state ORDER BY dst_port_id;");
    audioLog_.clear();

    // The two arguments are the first and last input whose routes are programmed again. Each route
    // is pulled and committed before it is connected and committed again. With one commit for
    // both, the later change to the same output would replace the pull and the hardware would
    // never see it.
    EXPECT_TRUE(audio()->reload(1, 1));
    EXPECT_EQ(routerCalls(audioLog_),
              (Rows{"disconnect(0,3)", "commit()", "connect(1,3)", "commit()"}));
    audioLog_.clear();
    // Inputs 6 to 8 feed nothing, so the wider range causes no calls beyond the two outputs of I5.
    EXPECT_TRUE(audio()->reload(5, 8));
    EXPECT_EQ(routerCalls(audioLog_), (Rows{"disconnect(0,1)", "disconnect(0,2)", "commit()",
                                            "connect(5,1)", "connect(5,2)", "commit()"}));
    EXPECT_EQ(state(audio()), before);
    // Reloading works on the hardware only, so the stored rows are the same before and after.
    EXPECT_EQ(db_.rows("SELECT * FROM crosspoint_state ORDER BY dst_port_id;"), rows);
}

TEST_F(CrosspointStoreTest, AStoredRouteTheHardwareRefusesIsShownWithoutASourceAndKeepsItsRow)
{
    ASSERT_TRUE(
        db_.run("INSERT INTO crosspoint_state VALUES ('VIDEO',1,'OUT',2,'IN'),"
                "('VIDEO',3,'OUT',4,'IN');"));
    // Each inner list names the outputs that one commit refuses, so here the first commit refuses
    // output 1. The load answers with a disconnect and a second commit, which brings the hardware
    // in line with the state that is shown.
    videoRouter_.refusals = {{1}};
    EXPECT_TRUE(video()->load());
    EXPECT_EQ(state(), "O3<I4");
    EXPECT_EQ(routerCalls(videoLog_),
              (Rows{"connect(2,1)", "connect(4,3)", "commit()", "disconnect(0,1)", "commit()"}));
    // Loading does not write back, so the row of output 1 stays although the state no longer shows
    // its route.
    EXPECT_EQ(db_.rows("SELECT dst_port_id FROM crosspoint_state WHERE layer='VIDEO' ORDER BY "
                       "dst_port_id;"),
              (Rows{"1", "3"}));
}

TEST_F(CrosspointStoreTest, AReloadShowsTheRoutesTheHardwareRefusesWithoutASource)
{
    run("Connect I5 O1; Connect I5 O2", audio());
    audioLog_.clear();
    audioRouter_.refusals = {{1}, {2}};  // the pull of output 1, the new route of output 2
    EXPECT_TRUE(audio()->reload(5, 5));
    EXPECT_EQ(routerCalls(audioLog_),
              (Rows{"disconnect(0,1)", "disconnect(0,2)", "commit()", "connect(5,1)",
                    "connect(5,2)", "commit()", "disconnect(0,2)", "commit()"}));
    // O1 kept its route because a refused pull is followed by a connect to the same input, which
    // went through. O2 lost its route in the second commit and is disconnected by a third.
    EXPECT_EQ(state(audio()), "O1<I5");
}

// The router room over a real database: every command stores the layer.
class RoomPersistenceTest : public RoomFixture
{
protected:
    RoomPersistenceTest()
    {
        // A constructor cannot use the ASSERT macros, because they return from the function, so a
        // failure here is only recorded. The logs are cleared afterwards to keep the assignment
        // out of what the tests see.
        EXPECT_EQ(room_.setAssignment(PORT_OUTPUT, "O1;O2;O3;O4;O5;O6;O7;O8"), BX3_OK);
        clearLogs();
    }

    RoutingDatabase db_;
};

TEST_F(RoomPersistenceTest, SwitchAndDisconnectAreStored)
{
    ASSERT_EQ(command("sw I1:O5"), BX3_OK);
    // The table has one row per layer and destination, so the second switch must replace the row
    // of the first.
    ASSERT_EQ(command("sw I2:O5"), BX3_OK);
    EXPECT_EQ(db_.rows("SELECT * FROM crosspoint_state WHERE layer='VIDEO';"),
              Rows{"VIDEO|5|OUT|2|IN"});
    // Source 0 disconnects the output, and its row has to disappear rather than stay with an empty
    // source.
    ASSERT_EQ(command("sw 0:O5"), BX3_OK);
    EXPECT_EQ(db_.rows("SELECT * FROM crosspoint_state WHERE layer='VIDEO' AND dst_port_id=5;"),
              Rows{});
    // 24 inputs and 24 outputs give 48 settings rows. They remain after the disconnect, and O5
    // keeps a row of zeros.
    EXPECT_EQ(db_.rows("SELECT count(*) FROM crosspoint_port_settings WHERE layer='VIDEO';"),
              Rows{"48"});
    EXPECT_EQ(db_.rows("SELECT * FROM crosspoint_port_settings WHERE layer='VIDEO' AND "
                       "port_id=5 AND port_type='OUT';"),
              Rows{"VIDEO|5|OUT|0|0|0|0"});
}

TEST_F(RoomPersistenceTest, CommandWhoseStateCannotBeStoredAnswersInternalError)
{
    ASSERT_EQ(command("sw I1:O1"), BX3_OK);
    // The trigger aborts each insert into the settings table, so the save fails after the hardware
    // has already been switched.
    ASSERT_TRUE(
        db_.run("CREATE TRIGGER refuse BEFORE INSERT ON crosspoint_port_settings "
                "BEGIN SELECT RAISE(ABORT, 'full'); END;"));
    // The error concerns storing only. A caller that sees it must not conclude that the switch did
    // not happen.
    EXPECT_EQ(command("sw I2:O2"), BX3_INTERNAL_ERROR);
    // Nothing of it was stored; the switch itself stands.
    EXPECT_EQ(storedState(db_, "VIDEO"), "O1<I1");
    EXPECT_EQ(state(), "O1<I1 O2<I2");

    ASSERT_TRUE(db_.run("DROP TRIGGER refuse;"));
    EXPECT_EQ(command("muteDst O3"), BX3_OK);
    // The next successful command stores the whole layer, so the route to O2 that was missed
    // before is now in the table as well.
    EXPECT_EQ(storedState(db_, "VIDEO"), "O1<I1 O2<I2 O3:md");
}

TEST_F(RoomPersistenceTest, ReloadAndSwitchesOnTwoThreadsLoseNoRoute)
{
    std::atomic<bool> switching{true};
    // Pulls and restores the routes of inputs 1 to 8 without pause while the main thread switches,
    // so that the two overlap as often as possible.
    std::thread board([&switching]() {
        while (switching.load()) {
            video()->reload(1, 8);
        }
    });
    for (int i = 0; i < 30; ++i) {
        std::string line = "sw I";
        // Output i % 8 + 1 gets input i * 3 % 8 + 1: I1 to O1, I4 to O2, I7 to O3, I2 to O4 and so
        // on. The eight outputs get eight different inputs, all within the range that the other
        // thread reloads.
        line.append(std::to_string((i * 3) % 8 + 1)).append(":O").append(std::to_string(i % 8 + 1));
        EXPECT_EQ(command(line), BX3_OK);
    }
    // The thread must be stopped and joined before the checks, or they would read a state that a
    // reload is still changing.
    switching.store(false);
    board.join();
    for (unsigned n = 1; n <= 24; ++n) {
        // VIDEO allows one source per output. A reload that brought back an old route beside a new
        // one would show up here as two.
        EXPECT_LE(video()->getSourcesConnectedToPort(port("O" + std::to_string(n))).size(), 1u);
    }
    // The stored rows and the state in memory must agree once both threads are done, whichever of
    // them came last.
    EXPECT_EQ(storedState(db_, "VIDEO"), state());
}

}  // namespace
