// An engineer's session on the daemon's debug port: braced commands in,
// bracketed answers out, no line ends either way.
#include "CoreProcess.h"
#include "support/WaitUntil.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr unsigned short kDebugPort = 666;

class DebugPortTest : public ::testing::Test
{
protected:
    explicit DebugPortTest(const char* program = ZARN_CORE_PATH) : core_(program) {}

    void SetUp() override
    {
        ASSERT_TRUE(core_.start());
        ASSERT_TRUE(core_.waitForPort(kDebugPort)) << core_.output();
        // waitForPort's probe took the one slot; its close frees it again.
        debug_ = connectWhenFree();
        ASSERT_TRUE(debug_ && debug_->isConnected());
    }

    // The slot of a probe that went is free once the server saw the close:
    // until then a new connection is reset.
    std::unique_ptr<TcpTestPeer> connectWhenFree()
    {
        std::unique_ptr<TcpTestPeer> peer;
        const bool free = waitUntil([&] {
            peer = core_.connect(kDebugPort);
            return peer->isConnected() && ask(*peer, "{PING}") == "(PONG!)";
        });
        return free ? std::move(peer) : nullptr;
    }
    // The answer to one command: everything up to its last closing bracket.
    static std::string ask(TcpTestPeer& peer, const std::string& command,
                           const std::string& last = ")")
    {
        if (!peer.send(command)) {
            return "";
        }
        return peer.receiveUntil(last, 5000);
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
    EXPECT_TRUE(second->waitForEnd(&reset, 10000));
    EXPECT_TRUE(reset);

    EXPECT_EQ(ask(*debug_, "{PING}"), "(PONG!)");

    // Once the first goes, the slot is free for the next.
    debug_.reset();
    std::unique_ptr<TcpTestPeer> next = connectWhenFree();
    ASSERT_TRUE(next && next->isConnected());
    EXPECT_EQ(ask(*next, "{I}"), "(I:ZARN)");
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
