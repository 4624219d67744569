// An engineer's session on the daemon's debug port: braced commands in,
// bracketed answers out, no line ends either way.
#include "Bx3Client.h"
#include "CoreProcess.h"
#include "DaemonPeers.h"
#include "EventWait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class DebugPortTest : public ::testing::Test
{
protected:
    explicit DebugPortTest(const char* program = ZARN_CORE_PATH) : core_(program) {}

    void SetUp() override { startAndConnect(); }

    void startAndConnect()
    {
        ASSERT_TRUE(core_.start());
        ASSERT_TRUE(core_.waitForPort(kDebugPort)) << core_.output();
        // waitForPort's probe took the one slot; its close frees it again.
        debug_ = connectToDebugPortWhenFree(core_);
        ASSERT_TRUE(debug_ && debug_->isConnected());
    }

    // The answer to one command: everything up to its last closing bracket.
    static std::string ask(TcpTestPeer& peer, const std::string& command,
                           const std::string& last = ")")
    {
        if (!peer.send(command)) {
            return "";
        }
        return peer.receiveUntil(last, Bx3Client::kReplyPatienceMs);
    }

    CoreProcess core_;
    std::unique_ptr<TcpTestPeer> debug_;
};

TEST_F(DebugPortTest, AnswersTheBracedCommandsOfTheMatrix)
{
    struct Case
    {
        const char* command;
        const char* answer;
        const char* last;
    };
    const Case cases[] = {
        {"{PING}", "(PONG!)", ")"},
        {"{PINGX}", "(ERR00)", ")"},
        {"{!FW}", "(!DBG_1.0)", ")"},
        {"{I}", "(I:ZARN)", ")"},
        {"{IS}", "(SL# 0 ZARN-24x24-HSMB)(SL# 1 ZARN-CECU)(SL END)", "(SL END)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ask(*debug_, c.command, c.last), c.answer) << c.command;
    }
    // A command split over two segments is one command.
    ASSERT_TRUE(debug_->send("{PI"));
    EXPECT_EQ(ask(*debug_, "NG}"), "(PONG!)");
}

// Card 0 holds the motherboard's two crosspoint chips; the other card has
// none, and what cannot fit the chips' 8-bit selectors is refused.
TEST_F(DebugPortTest, CardZeroReachesTheCrosspointChipsAndOutOfRangeIsRefused)
{
    EXPECT_EQ(ask(*debug_, "{!IC(0)}{PING}", "(PONG!)"), "(!IC#0=M21148)(!IC#1=M21148)(PONG!)");
    EXPECT_EQ(ask(*debug_, "{!RD(0,0,0,1,1)}"), "(RD=0C)");
    EXPECT_EQ(ask(*debug_, "{!RD(0,1,0,1,1)}"), "(RD=0C)");
    EXPECT_EQ(ask(*debug_, "{!RD(0,2,0,1,1)}"), "(RD=NACK)");
    // A register of page 5 written and read back.
    EXPECT_EQ(ask(*debug_, "{!WR(0,1,5,16)=2A2B}"), "(WR=OK)");
    EXPECT_EQ(ask(*debug_, "{!RD(0,1,5,16,2)}"), "(RD=2A2B)");
    // The other card has no chips.
    EXPECT_EQ(ask(*debug_, "{!IC(1)}{PING}"), "(PONG!)");
    EXPECT_EQ(ask(*debug_, "{!RD(1,0,0,16,2)}"), "(RD=NACK)");
    EXPECT_EQ(ask(*debug_, "{!WR(1,0,0,16)=C0FF}"), "(WR=NACK)");
    EXPECT_EQ(ask(*debug_, "{!RD(256,0,0,0,1)}"), "(ERR00)");
    EXPECT_EQ(ask(*debug_, "{!WR(0,0,0,0)=}"), "(ERR00)");
    EXPECT_EQ(ask(*debug_, "{!RD(0,0,0,16)}"), "(ERR00)");
}

TEST_F(DebugPortTest, ASecondClientIsResetWhileTheFirstStaysServed)
{
    std::unique_ptr<TcpTestPeer> second = core_.connect(kDebugPort);
    ASSERT_TRUE(second->isConnected());
    bool reset = false;
    EXPECT_TRUE(second->waitForEnd(&reset, kEventPatienceMs));
    EXPECT_TRUE(reset);

    EXPECT_EQ(ask(*debug_, "{PING}"), "(PONG!)");

    // Once the first goes, the slot is free for the next.
    debug_.reset();
    std::unique_ptr<TcpTestPeer> next = connectToDebugPortWhenFree(core_);
    ASSERT_TRUE(next && next->isConnected());
    EXPECT_EQ(ask(*next, "{I}"), "(I:ZARN)");
}

// The debug port writes chip registers past routing, locks and the
// database: it serves loopback, and the user network only where the
// setting names it; BX3 serves every controller. A client that says
// nothing is let go, so the one slot cannot be held.
class DebugPortAccessTest : public DebugPortTest
{
protected:
    void SetUp() override {}
};

TEST_F(DebugPortAccessTest, TheUserNetworkIsRefusedUnlessTheSettingNamesIt)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_TRUE(addressUsr0(core_));
    // Every controller of the user network speaks BX3.
    Bx3Client controller(connectFromUserNetwork(core_));
    ASSERT_TRUE(controller.isConnected());
    EXPECT_EQ(controller.ask("GET /MANAGEMENT/NETWORK/PROTOCOL.Bx3Port"),
              "pr /MANAGEMENT/NETWORK/PROTOCOL.Bx3Port=6107");

    // With the slot free, a peer of the user network is let in and out
    // again, unanswered; its write reaches no chip.
    ASSERT_TRUE(closeAndAwaitRelease(core_, *debug_));
    std::unique_ptr<TcpTestPeer> intruder = connectFromUserNetwork(core_, kDebugPort);
    ASSERT_TRUE(intruder->isConnected());
    // The daemon may have closed already: the send's result tells nothing.
    (void)intruder->send("{!WR(0,1,5,16)=DEADBEEF}");
    EXPECT_EQ(intruder->receiveUntil(")", kEventPatienceMs), "");
    EXPECT_TRUE(intruder->waitForEnd(nullptr, kEventPatienceMs));
    EXPECT_TRUE(core_.awaitLogged("Connection not allowed on port 666 from 192.168.0.1:"));
    debug_ = connectToDebugPortWhenFree(core_);
    ASSERT_TRUE(debug_);
    EXPECT_NE(ask(*debug_, "{!RD(0,1,5,16,4)}"), "(RD=DEADBEEF)");

    // The setting names the user network: its peer is served.
    debug_.reset();
    ASSERT_EQ(core_.terminate(), 0);
    writeSetting(core_, "/etc/zarn/debug-peers",
                 "# the service laptop's network\n192.168.0.0/24\n");
    ASSERT_TRUE(core_.start());
    ASSERT_TRUE(core_.waitForPort(kDebugPort)) << core_.output();
    ASSERT_TRUE(addressUsr0(core_));
    std::unique_ptr<TcpTestPeer> engineer = connectToDebugPortWhenFree(
        core_, [&] { return connectFromUserNetwork(core_, kDebugPort); });
    ASSERT_TRUE(engineer);
    EXPECT_EQ(ask(*engineer, "{I}"), "(I:ZARN)");
}

TEST_F(DebugPortAccessTest, ASilentClientIsLetGoAndTheSlotServesTheNext)
{
    writeSetting(core_, "/etc/zarn/debug-idle-timeout", "1\n");
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    bool reset = true;
    EXPECT_TRUE(debug_->waitForEnd(&reset, kEventPatienceMs));
    EXPECT_FALSE(reset);
    EXPECT_TRUE(core_.awaitLogged("Silent connection 127.0.0.1:"));
    // Answered its PING: the slot is the next client's.
    EXPECT_TRUE(connectToDebugPortWhenFree(core_));
}

// The four-slot frame names the same cards; it has no chips at all.
class FourSlotDebugPortTest : public DebugPortTest
{
protected:
    FourSlotDebugPortTest() : DebugPortTest(ZARN_CORESF_PATH) {}
};

TEST_F(FourSlotDebugPortTest, ListsTwoCardsWithoutChipsAndNacksRegisterAccess)
{
    EXPECT_EQ(ask(*debug_, "{I}"), "(I:ZARN)");
    EXPECT_EQ(ask(*debug_, "{IS}", "(SL END)"), "(SL# 0 ZARN-24x24-HSMB)(SL# 1 ZARN-CECU)(SL END)");
    EXPECT_EQ(ask(*debug_, "{!IC(0)}{!IC(1)}{PING}"), "(PONG!)");
    EXPECT_EQ(ask(*debug_, "{!RD(0,0,0,16,2)}"), "(RD=NACK)");
    EXPECT_EQ(ask(*debug_, "{!WR(1,0,0,16)=C0FF}"), "(WR=NACK)");
}

}  // namespace
