// A controller looks at the internal Ethernet under /MANAGEMENT/ETHERNET:
// the fabric's ports in table order, a port text that survives a restart
// under its stored key, links that go up and down on the chassis while it
// watches, an 88E6193X port's status and counters, and what it may not do.
#include "DaemonSession.h"
#include "support/SqlProbe.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Polled one PHY per 100 ms over six PHYs: a change shows within about a
// second, and a loaded machine gets the end-to-end tests' patience.
constexpr int kLinkPatienceMs = kEventPatienceMs;

class EthernetTest : public DaemonSession
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startAndConnect()); }

    void restart()
    {
        client_.reset();
        ASSERT_EQ(core_.terminate(), 0);
        ASSERT_NO_FATAL_FAILURE(startAndConnect());
    }

    void send(const std::string& command) { ASSERT_EQ(chassis().send(command), "ok") << command; }

    // The notifications after the first `seen`, once `count` of them came.
    Lines newNotifications(size_t seen, size_t count, int timeoutMs = kLinkPatienceMs)
    {
        const Lines all = client_->notifications(seen + count, timeoutMs);
        return Lines(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end());
    }
    size_t notificationCount() { return client_->notifications(0, 0).size(); }

    // PHY 0 (UP1) read twice by the link polling: its first report, a copper
    // status register's speed field of a link that is down, is behind us.
    void waitForUp1Polled()
    {
        ASSERT_TRUE(
            waitUntil([&] { return core_.transactions("switch 02 phy 00 p0 11 R").size() >= 2; },
                      std::chrono::milliseconds(kLinkPatienceMs)));
    }
};

TEST_F(EthernetTest, ListsTheFabricsPortsInTableOrder)
{
    Lines expected;
    for (const char* port : {"UP1", "CECU", "LS2", "LS4", "LS1", "TRUNK1", "TRUNK2", "IB1",  "OB6",
                             "OB4", "OB2",  "IB6", "IB4", "IB2", "TRUNK3", "LOOP1",  "OB5",  "OB3",
                             "OB1", "IB5",  "IB3", "LS3", "UP3", "UP2",    "TRUNK4", "LOOP2"}) {
        expected.push_back(std::string("n- /MANAGEMENT/ETHERNET/") + port);
    }
    EXPECT_EQ(client_->request("GET /MANAGEMENT/ETHERNET"), expected);
    // The standard chassis: the controller module and the trunks are up.
    EXPECT_TRUE(waitFor("GET /MANAGEMENT/ETHERNET/CECU.Link",
                        "pr /MANAGEMENT/ETHERNET/CECU.Link=true", kLinkPatienceMs));
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/TRUNK2.Link"),
              "pr /MANAGEMENT/ETHERNET/TRUNK2.Link=Up");
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/TRUNK2.Speed"),
              "pr /MANAGEMENT/ETHERNET/TRUNK2.Speed=10Gbps");
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/OB1.Link"),
              "pr /MANAGEMENT/ETHERNET/OB1.Link=Down");
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/UP1.Link"),
              "pr /MANAGEMENT/ETHERNET/UP1.Link=false");
}

TEST_F(EthernetTest, APortTextIsStoredUnderItsEthernetKeyAndReadBackAfterARestart)
{
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/UP1.Text"),
              "pw /MANAGEMENT/ETHERNET/UP1.Text=UP1");
    {
        // Databases written by the system hold the texts under this key.
        SqlProbe probe(core_.databasePath());
        EXPECT_EQ(probe.query("SELECT p.value FROM nodes n JOIN props p ON p.nodeid = n.id "
                              "WHERE n.parent = 'ETHERNET/' AND n.name = 'UP1' AND "
                              "p.prop = 'Text'"),
                  (SqlProbe::Rows{{"UP1"}}));
    }
    EXPECT_EQ(client_->ask("SET /MANAGEMENT/ETHERNET/UP1.Text=Uplink A"),
              "pw /MANAGEMENT/ETHERNET/UP1.Text=Uplink A");
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/UP1.Text"),
              "pw /MANAGEMENT/ETHERNET/UP1.Text=Uplink A");
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/CECU.Text"),
              "pw /MANAGEMENT/ETHERNET/CECU.Text=CECU");
}

TEST_F(EthernetTest, AnOpenPortSeesItsLinkGoUpAndDown)
{
    ASSERT_NO_FATAL_FAILURE(waitForUp1Polled());
    ASSERT_EQ(client_->ask("OPEN /MANAGEMENT/ETHERNET/UP1"), "o- /MANAGEMENT/ETHERNET/UP1");
    size_t seen = notificationCount();
    // PHY 0 of the 88E6176: link up at 1000 Mbit/s full duplex.
    send("phy 02 00 00 11 AC00");
    EXPECT_EQ(newNotifications(seen, 3), (Lines{"CHG /MANAGEMENT/ETHERNET/UP1.Link=true",
                                                "CHG /MANAGEMENT/ETHERNET/UP1.Speed=3",
                                                "CHG /MANAGEMENT/ETHERNET/UP1.Duplexity=2"}));
    seen = notificationCount();
    // Down, with speed and duplex as they were: only Link changes.
    send("phy 02 00 00 11 A000");
    EXPECT_EQ(newNotifications(seen, 1), Lines{"CHG /MANAGEMENT/ETHERNET/UP1.Link=false"});
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/UP1.Speed"),
              "pr /MANAGEMENT/ETHERNET/UP1.Speed=0");
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/UP1.Duplexity"),
              "pr /MANAGEMENT/ETHERNET/UP1.Duplexity=0");
    EXPECT_EQ(newNotifications(seen, 2, 300).size(), 1u);
}

TEST_F(EthernetTest, An88E6193XPortShowsItsStatusAndCounters)
{
    // Switch 1 (SMI 0x04), port 1: link up at 1 Gbit/s full duplex.
    send("switch 04 01 00 0E00");
    EXPECT_EQ(client_->request("GET /MANAGEMENT/ETHERNET/IB1.Link"),
              Lines{"pr /MANAGEMENT/ETHERNET/IB1.Link=Up"});
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/IB1.Speed"),
              "pr /MANAGEMENT/ETHERNET/IB1.Speed=1Gbps");
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/IB1.Duplexity"),
              "pr /MANAGEMENT/ETHERNET/IB1.Duplexity=Full-duplex");
    // Counters 24 to 29, the bad frames.
    for (unsigned counter = 24; counter <= 29; ++counter) {
        char command[32];
        std::snprintf(command, sizeof(command), "counter 04 01 %02X %X", counter, counter - 23);
        send(command);
    }
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/IB1.InBad"),
              "pr /MANAGEMENT/ETHERNET/IB1.InBad=21");
    send("fault switch:04:stats busy");
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/IB1.InBad"),
              "pE /MANAGEMENT/ETHERNET/IB1.InBad %E010: Internal error");
    send("fault switch:04:stats none");
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/IB1.InBad"),
              "pr /MANAGEMENT/ETHERNET/IB1.InBad=21");
}

TEST_F(EthernetTest, StatusIsReadOnlyAndRefreshAllAnnouncesByPortKind)
{
    EXPECT_EQ(client_->ask("SET /MANAGEMENT/ETHERNET/UP1.Link=true"),
              "pE /MANAGEMENT/ETHERNET/UP1.Link %E007: Access denied");
    const Lines ib1 = client_->request("GET /MANAGEMENT/ETHERNET/IB1.*");
    EXPECT_EQ(ib1.size(), 14u);  // thirteen properties and refreshAll
    for (const std::string& line : ib1) {
        EXPECT_EQ(line.find(".Text"), std::string::npos) << line;
        EXPECT_EQ(line.find("factoryDefaults"), std::string::npos) << line;
    }

    ASSERT_EQ(client_->ask("OPEN /MANAGEMENT/ETHERNET/IB1"), "o- /MANAGEMENT/ETHERNET/IB1");
    size_t seen = notificationCount();
    EXPECT_EQ(client_->ask("CALL /MANAGEMENT/ETHERNET/IB1:refreshAll()"),
              "mO /MANAGEMENT/ETHERNET/IB1:refreshAll=");
    const Lines all = newNotifications(seen, 13);
    ASSERT_EQ(all.size(), 13u);
    EXPECT_EQ(all.front(), "CHG /MANAGEMENT/ETHERNET/IB1.Link=Down");
    EXPECT_EQ(all.back(), "CHG /MANAGEMENT/ETHERNET/IB1.OutMulticast=0");

    // UP1 (88E6176 port 0): only the counters that changed, received unicast
    // frames in two of them.
    ASSERT_NO_FATAL_FAILURE(waitForUp1Polled());
    ASSERT_EQ(client_->ask("OPEN /MANAGEMENT/ETHERNET/UP1"), "o- /MANAGEMENT/ETHERNET/UP1");
    send("counter 02 00 04 5");
    seen = notificationCount();
    EXPECT_EQ(client_->ask("CALL /MANAGEMENT/ETHERNET/UP1:refreshAll()"),
              "mO /MANAGEMENT/ETHERNET/UP1:refreshAll=");
    EXPECT_EQ(newNotifications(seen, 2), (Lines{"CHG /MANAGEMENT/ETHERNET/UP1.RxCounter=5",
                                                "CHG /MANAGEMENT/ETHERNET/UP1.InUnicast=5"}));
    // And no third.
    EXPECT_EQ(newNotifications(seen, 3, 500).size(), 2u);
}

}  // namespace
