// A controller's session with /MEDIA/PORTS: where each port lives on its
// board, the board's settings of the port read and written through
// PARAMETERS, the settings kept for the board's return, and the factory
// reset of a port.
#include "DaemonSession.h"
#include "support/SqlProbe.h"
#include "support/WaitUntil.h"

#include <string>

namespace {

class PortsTest : public DaemonSession
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startAndConnect());
        ASSERT_EQ(chassis().send("seat OB2 OB ZARN-4OB 2401-0202 73405599 v1.4.0b17"), "ok");
        ASSERT_TRUE(waitFor("GET /SYS/OB2.Status", "pr /SYS/OB2.Status=Operational"))
            << client_->ask("GET /SYS/OB2.Status");
    }
    std::string rows(const std::string& where = "")
    {
        SqlProbe probe(core_.databasePath());
        std::string text;
        for (const auto& row :
             probe.query("SELECT port, boardType, layer, node, property, value FROM iosettings " +
                         where + " ORDER BY property")) {
            std::string line;
            for (const std::string& field : row) {
                line += (line.empty() ? "" : "|") + field;
            }
            text += line + "\n";
        }
        return text;
    }
    size_t received(const std::string& command)
    {
        size_t count = 0;
        for (const std::string& line : core_.transactions("board OB2 rx ")) {
            count += line.find("#" + command) != std::string::npos ? 1U : 0U;
        }
        return count;
    }
};

TEST_F(PortsTest, APortNodeTellsWhereItLivesAndOffersNoXml)
{
    EXPECT_EQ(client_->ask("GET /MEDIA/PORTS/VIDEO/O9.ReferredPortPath"),
              "pr /MEDIA/PORTS/VIDEO/O9.ReferredPortPath=SYS/OB3/MNT/MEDIA/VIDEO/O1");
    EXPECT_EQ(client_->ask("GET /MEDIA/PORTS/VIDEO/I7.ReferredPortPath"),
              "pr /MEDIA/PORTS/VIDEO/I7.ReferredPortPath=SYS/IB2/MNT/MEDIA/VIDEO/I3");
    EXPECT_EQ(client_->ask("GET /MEDIA/PORTS/AUDIO/I41.ReferredPortPath"),
              "pr /MEDIA/PORTS/AUDIO/I41.ReferredPortPath=SYS/LS2/MNT/MEDIA/AUDIO/I1");
    EXPECT_EQ(client_->ask("GET /MEDIA/PORTS/AUDIO/O25.ReferredPortPath"),
              "pr /MEDIA/PORTS/AUDIO/O25.ReferredPortPath=SYS/LS1/MNT/MEDIA/AUDIO/O1");
    EXPECT_EQ(client_->ask("CALL /MEDIA/PORTS/VIDEO/I1:getXml(x)"),
              "mE /MEDIA/PORTS/VIDEO/I1:getXml %E011: Not implemented");
    EXPECT_EQ(client_->ask("CALL /MEDIA/PORTS/AUDIO/O3:applyForAll()"),
              "mE /MEDIA/PORTS/AUDIO/O3:applyForAll %E011: Not implemented");
    EXPECT_EQ(client_->ask("SET /MEDIA/PORTS/VIDEO/O9.ReferredPortPath=x"),
              "pE /MEDIA/PORTS/VIDEO/O9.ReferredPortPath %E007: Access denied");
}

TEST_F(PortsTest, ASettingTheBoardTakesIsStoredAndAFactoryResetDropsIt)
{
    // Output 5 is O1 of OB2.
    EXPECT_EQ(client_->ask("SET /MEDIA/PORTS/VIDEO/O5/PARAMETERS.Label=Stage"),
              "pw /MEDIA/PORTS/VIDEO/O5/PARAMETERS.Label=Stage");
    EXPECT_EQ(received("SET /MEDIA/VIDEO/O1.Label=Stage"), 1u);
    EXPECT_EQ(rows(), "5|73405599|0|/MEDIA/VIDEO/O1|Label|Stage\n");

    // Refused by the board: nothing stored.
    EXPECT_EQ(client_->ask("SET /MEDIA/PORTS/VIDEO/O5/PARAMETERS.SinkConnected=true"),
              "pE /MEDIA/PORTS/VIDEO/O5/PARAMETERS.SinkConnected %E007: Access denied");
    EXPECT_EQ(rows(), "5|73405599|0|/MEDIA/VIDEO/O1|Label|Stage\n");

    // A value that tries to become a second command reaches the board as
    // one value, and is stored and replayed as such.
    EXPECT_EQ(
        client_->ask("SET /MEDIA/PORTS/VIDEO/O6/PARAMETERS.Label=a\\r\\n0001#CALL /SYS:reboot()"),
        "pw /MEDIA/PORTS/VIDEO/O6/PARAMETERS.Label=a\\r\\n0001\\#CALL /SYS:reboot\\(\\)");
    EXPECT_EQ(received("CALL /SYS:reboot()"), 0u);
    EXPECT_EQ(valueOf(client_->ask("GET /SYS/OB2/MNT/MEDIA/VIDEO/O2.Label")),
              "a\\r\\n0001\\#CALL /SYS:reboot\\(\\)");
    {
        SqlProbe probe(core_.databasePath());
        EXPECT_EQ(probe.scalar("SELECT value FROM iosettings WHERE port = 6"),
                  "a\r\n0001#CALL /SYS:reboot()");
    }

    // The board comes back: the stored settings go to it again.
    ASSERT_EQ(chassis().send("board OB2 close"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/OB2.Status", "pr /SYS/OB2.Status=Operational"));
    ASSERT_TRUE(waitUntil([&] { return received("SET /MEDIA/VIDEO/O1.Label=Stage") >= 2; }));
    EXPECT_EQ(received("CALL /SYS:reboot()"), 0u);

    // The board's port node has the method: it runs, and the rows go.
    EXPECT_EQ(client_->ask("CALL /MEDIA/PORTS/VIDEO/O5/PARAMETERS:factoryDefaults()"),
              "mO /MEDIA/PORTS/VIDEO/O5/PARAMETERS:factoryDefaults=");
    EXPECT_EQ(rows("WHERE port = 5"), "");
    EXPECT_EQ(received("CALL /MEDIA/VIDEO/O1:factoryDefaults()"), 1u);

    // The audio output node has no such method: still a success.
    EXPECT_EQ(client_->ask("SET /MEDIA/PORTS/AUDIO/O5/PARAMETERS.AudioSource=Hdmi"),
              "pw /MEDIA/PORTS/AUDIO/O5/PARAMETERS.AudioSource=Hdmi");
    EXPECT_EQ(rows("WHERE layer = 1"), "5|73405599|1|/MEDIA/AUDIO/O1|AudioSource|Hdmi\n");
    EXPECT_EQ(client_->ask("CALL /MEDIA/PORTS/AUDIO/O5/PARAMETERS:factoryDefaults()"),
              "mO /MEDIA/PORTS/AUDIO/O5/PARAMETERS:factoryDefaults=");
    EXPECT_EQ(rows("WHERE layer = 1"), "");
}

}  // namespace
