/*
 * Passes single commands in braces to DebugProtocolServer::performCommand and compares the answer
 * text, along with the register accesses that reach the board. The server finds its board through
 * the static pointer DebugProtocolBoard::instance, which has to be set before a command needs it
 * and cleared before the board is gone. FakeBoard logs its reads and writes and can be told to
 * fail, so a test sees what was passed on and also that a refused command passed on nothing. The
 * closing tests use a board with more entries than a listing shows, and call the board's own entry
 * points without a server.
 */
#include "protocol/DebugProtocolBoard.h"
#include "protocol/DebugProtocolServer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Access
{
    // Wider than the 8-bit values the board receives, so that they print as numbers and not as
    // characters.
    unsigned card, chip, page, address, length;
    std::vector<unsigned char> data;  // what a write carried

    bool operator==(const Access& o) const
    {
        return card == o.card && chip == o.chip && page == o.page && address == o.address &&
               length == o.length && data == o.data;
    }
};

// GoogleTest picks this up for its failure messages. It prints only the size of the data, so two
// writes that differ just in their bytes look alike there.
std::ostream& operator<<(std::ostream& out, const Access& a)
{
    out << "{" << a.card << "," << a.chip << "," << a.page << "," << a.address << "," << a.length
        << ", " << a.data.size() << " bytes}";
    return out;
}

// Card 0 holds chips "M21148" and "M21148"; register bytes read back as
// their own address, so a wrong address shows in the hex digits.
class FakeBoard : public DebugProtocolBoard
{
public:
    const char* DebugProtocol__ProductName() override { return "ZARN"; }
    const char* DebugProtocol__CardName(unsigned char slot) override
    {
        static const char* const names[] = {"ZARN-24x24-HSMB", "ZARN-CECU"};
        // A null name ends the {IS} listing, here after slots 0 and 1; the check also keeps the
        // index inside the array.
        return slot < 2 ? names[slot] : nullptr;
    }
    const char* DebugProtocol__ChipName(unsigned char card, unsigned char chip) override
    {
        return card == 0 && chip < 2 ? "M21148" : nullptr;
    }
    unsigned int DebugProtocol__Read(unsigned char card, unsigned char chip, unsigned char page,
                                     unsigned char address, unsigned char length,
                                     unsigned char* data) override
    {
        // Logged before the failure check, so a failing read counts as an access too.
        reads.push_back({card, chip, page, address, length, {}});
        // failReadAt is a zero-based index into the log, so clearing reads starts the count again;
        // at -1 no read fails. A return of 0 instead of the length tells the server that the chunk
        // failed.
        if (failReadAt >= 0 && static_cast<int>(reads.size()) - 1 == failReadAt) {
            return 0;
        }
        for (unsigned i = 0; i < length; ++i) {
            data[i] = static_cast<unsigned char>(address + i);
        }
        return length;
    }
    unsigned int DebugProtocol__Write(unsigned char card, unsigned char chip, unsigned char page,
                                      unsigned char address, unsigned char length,
                                      unsigned char* data) override
    {
        // The bytes are copied because the test looks at them after the call, when the caller's
        // buffer may be gone.
        writes.push_back(
            {card, chip, page, address, length, std::vector<unsigned char>(data, data + length)});
        return failWrites ? 0 : length;
    }

    std::vector<Access> reads;
    std::vector<Access> writes;
    int failReadAt = -1;
    bool failWrites = false;
};

class DebugProtocolServerTest : public ::testing::Test
{
protected:
    // The members, server_ among them, are built before SetUp runs, so the server can only meet
    // this board when a command is performed.
    void SetUp() override { DebugProtocolBoard::instance = &board_; }
    void TearDown() override { DebugProtocolBoard::instance = nullptr; }

    std::string perform(const char* command)
    {
        const String answer = server_.performCommand(command);
        return std::string(answer.data(), answer.size());
    }

    // The text of count bytes that rise by one from the given value and wrap after FF: hexRun(254,
    // 3) gives "FEFF00". The mask keeps each byte to two digits, which with the terminator fill
    // pair exactly.
    static std::string hexRun(unsigned from, unsigned count)
    {
        std::string out;
        char pair[3];
        for (unsigned i = 0; i < count; ++i) {
            std::snprintf(pair, sizeof pair, "%02X", (from + i) & 0xFF);
            out += pair;
        }
        return out;
    }

    FakeBoard board_;
    DebugProtocolServer server_;
};

struct AnswerCase
{
    const char* command;
    const char* answer;
};

TEST_F(DebugProtocolServerTest, AnswersCommands)
{
    const AnswerCase cases[] = {
        {"{PING}", "(PONG!)"},
        {"{!FW}", "(!DBG_1.0)"},
        {"{I}", "(I:ZARN)"},
        {"{IS}", "(SL# 0 ZARN-24x24-HSMB)(SL# 1 ZARN-CECU)(SL END)"},
        {"{!IC(0)}", "(!IC#0=M21148)(!IC#1=M21148)"},
        {"{!IC(1)}", ""},
        {"{!IC(x)}", ""},
        // Malformed commands.
        {"PING", "(ERR00)"},
        {"{PING", "(ERR00)"},
        {"{}", "(ERR00)"},
        {"", "(ERR00)"},
        {"{PINGX}", "(ERR00)"},
        {"{ping}", "(ERR00)"},
        {"{IS }", "(ERR00)"},
        {"{!RD(0,0,0,0)}", "(ERR00)"},
        {"{!WR(0,0,0)=00}", "(ERR00)"},
        {"{!WR(0,0,0,0)00}", "(ERR00)"},
    };
    // A well-formed request with nothing to list, such as {!IC(1)} for the card without chips,
    // answers with empty text, while a wrong form or name gives (ERR00).
    for (const AnswerCase& c : cases) {
        EXPECT_EQ(perform(c.command), c.answer) << c.command;
    }
    EXPECT_TRUE(board_.reads.empty());
    EXPECT_TRUE(board_.writes.empty());
}

TEST_F(DebugProtocolServerTest, NothingCarriesOverBetweenCommands)
{
    // One server takes all three commands, so anything left over from the refused one would spoil
    // the answer after it.
    EXPECT_EQ(perform("{PINGX}"), "(ERR00)");
    EXPECT_EQ(perform("{PING}"), "(PONG!)");
    EXPECT_EQ(perform("{PING}"), "(PONG!)");
}

TEST_F(DebugProtocolServerTest, WithoutBoardOnlyTheProductNameAnswersAnError)
{
    DebugProtocolBoard::instance = nullptr;
    EXPECT_EQ(perform("{PING}"), "(PONG!)");
    EXPECT_EQ(perform("{!FW}"), "(!DBG_1.0)");
    EXPECT_EQ(perform("{I}"), "(ERR00)");
    EXPECT_EQ(perform("{IS}"), "");
    EXPECT_EQ(perform("{!IC(0)}"), "");
    // With no board at all the answer is empty; NACK is kept for a board that is there and fails
    // the access.
    EXPECT_EQ(perform("{!RD(0,0,0,0,2)}"), "");
    EXPECT_EQ(perform("{!WR(0,0,0,0)=12}"), "");
}

TEST_F(DebugProtocolServerTest, ReadsInChunksAtTheAdvancingAddress)
{
    EXPECT_EQ(perform("{!RD(0,1,2,10,2)}"), "(RD=0A0B)");
    // A length of 0 is answered without asking the board, so the log holds only the read before
    // it.
    EXPECT_EQ(perform("{!RD(0,1,2,0,0)}"), "(RD=)");
    ASSERT_EQ(board_.reads.size(), 1u);
    EXPECT_EQ(board_.reads[0], (Access{0, 1, 2, 10, 2, {}}));

    board_.reads.clear();
    EXPECT_EQ(perform("{!RD(0,0,3,0,256)}"), "(RD=" + hexRun(0, 256) + ")");
    // One read carries at most 128 bytes, so 256 become two reads, at 0 and at 128.
    const std::vector<Access> expected = {{0, 0, 3, 0, 128, {}}, {0, 0, 3, 128, 128, {}}};
    EXPECT_EQ(board_.reads, expected);

    board_.reads.clear();
    EXPECT_EQ(perform("{!RD(0,0,0,56,200)}"), "(RD=" + hexRun(56, 200) + ")");
    // 200 bytes from 56 split into 128 at 56 and the remaining 72 at 56 + 128 = 184, ending
    // exactly at the page's last register, 255.
    const std::vector<Access> tail = {{0, 0, 0, 56, 128, {}}, {0, 0, 0, 184, 72, {}}};
    EXPECT_EQ(board_.reads, tail);
}

TEST_F(DebugProtocolServerTest, FailingChunkEndsTheReadWithNack)
{
    board_.failReadAt = 0;
    EXPECT_EQ(perform("{!RD(0,0,0,0,4)}"), "(RD=NACK)");

    // Without this the next read would have index 1 and the first chunk would fail instead of the
    // second.
    board_.reads.clear();
    board_.failReadAt = 1;
    // The 128 bytes of the first chunk stay in the answer, and NACK follows in place of the rest.
    EXPECT_EQ(perform("{!RD(0,0,0,0,256)}"), "(RD=" + hexRun(0, 128) + "NACK)");
    EXPECT_EQ(board_.reads.size(), 2u);
}

TEST_F(DebugProtocolServerTest, WritesHexPairsAndALoneLastDigit)
{
    EXPECT_EQ(perform("{!WR(0,1,2,3)=0A1b}"), "(WR=OK)");
    // The pair AB is one byte and the lone C becomes 0x0C, not 0xC0.
    EXPECT_EQ(perform("{!WR(0,0,0,16)=ABC}"), "(WR=OK)");
    // Parsing ends at the first character that is no hex digit, so 12 is written and the 34 behind
    // zz is ignored.
    EXPECT_EQ(perform("{!WR(0,0,0,0)=12zz34}"), "(WR=OK)");
    const std::vector<Access> expected = {
        {0, 1, 2, 3, 2, {0x0A, 0x1B}},
        {0, 0, 0, 16, 2, {0xAB, 0x0C}},
        {0, 0, 0, 0, 1, {0x12}},
    };
    EXPECT_EQ(board_.writes, expected);

    board_.failWrites = true;
    EXPECT_EQ(perform("{!WR(0,0,0,0)=FF}"), "(WR=NACK)");
}

TEST_F(DebugProtocolServerTest, FullPageWriteFitsTheEightBitCount)
{
    // 255 is the largest count 8 bits can hold, and from address 1 it ends exactly at register
    // 255. Unlike a long read, it reaches the board as one access.
    const std::string data = hexRun(0, 255);
    EXPECT_EQ(perform(("{!WR(0,0,0,1)=" + data + "}").c_str()), "(WR=OK)");
    ASSERT_EQ(board_.writes.size(), 1u);
    EXPECT_EQ(board_.writes[0].length, 255u);
    EXPECT_EQ(board_.writes[0].data.back(), 254);
}

// Requests the chips cannot take are refused with the error item; none of
// them reaches the board cut down to 8 bits, and none is reported as done.
TEST_F(DebugProtocolServerTest, RefusesWhatTheChipsCannotTake)
{
    const std::string page256 = hexRun(0, 256);
    // The limits lie just beyond what other tests accept: 200 + 57 = 257 is one past the page,
    // while 56 + 200 = 256 fits. The longest address does not fit even in 64 bits.
    const std::string cases[] = {
        "{!RD(256,0,0,0,1)}",  // card beyond 8 bits
        "{!RD(0,256,0,0,1)}",  // chip
        "{!RD(0,0,256,0,1)}",  // page
        "{!RD(0,0,0,256,1)}",  // address
        "{!RD(0,0,0,0,300)}",  // past the last register of the page
        "{!RD(0,0,0,200,57)}",
        "{!RD(0,0,0,0,4294967295)}",  // would read gigabytes
        "{!RD(0,0,0,0,4294967296)}",  // would wrap to 0 through a 32-bit cut
        "{!RD(0,0,0,0,-1)}",
        "{!WR(0,0,0,0)=}",  // nothing to write
        "{!WR(0,0,0,0)=zz}",
        "{!WR(0,0,0,0)=" + page256 + "}",  // 256 bytes: an 8-bit count of 0
        "{!WR(0,0,0,1)=" + page256 + "}",  // and past the page
        "{!WR(0,0,0,255)=0102}",           // past the page
        "{!WR(256,0,0,0)=01}",
        "{!WR(0,257,0,0)=01}",
        "{!WR(0,0,4294967296,0)=01}",
        "{!WR(0,0,0,99999999999999999999)=01}",
        "{!IC(256)}",
    };
    for (const std::string& c : cases) {
        EXPECT_EQ(perform(c.c_str()), "(ERR00)") << c;
    }
    EXPECT_TRUE(board_.reads.empty());
    EXPECT_TRUE(board_.writes.empty());
}

// Names more slots than a listing may show and returns a chip name for any number, so the chip
// listing has no null to end it, only the limit.
class NamedCard : public DebugProtocolBoard
{
public:
    const char* DebugProtocol__ProductName() override { return "P"; }
    const char* DebugProtocol__CardName(unsigned char slot) override
    {
        return slot < 150 ? "C" : nullptr;
    }
    const char* DebugProtocol__ChipName(unsigned char, unsigned char) override { return "X"; }
    unsigned int DebugProtocol__Read(unsigned char, unsigned char, unsigned char, unsigned char,
                                     unsigned char length, unsigned char*) override
    {
        return length;
    }
    unsigned int DebugProtocol__Write(unsigned char, unsigned char, unsigned char, unsigned char,
                                      unsigned char length, unsigned char*) override
    {
        return length;
    }
};

TEST(DebugProtocolListing, StopsAtAHundredEntries)
{
    NamedCard board;
    DebugProtocolBoard::instance = &board;
    DebugProtocolServer server;
    const String slots = server.performCommand("{IS}");
    const String chips = server.performCommand("{!IC(0)}");
    DebugProtocolBoard::instance = nullptr;

    const std::string slotText(slots.data());
    // Numbers start at 0, so 99 is the hundredth entry; the end mark still has to follow it.
    EXPECT_NE(slotText.find("(SL# 99 C)(SL END)"), std::string::npos);
    EXPECT_EQ(slotText.find("SL# 100"), std::string::npos);
    const std::string chipText(chips.data());
    EXPECT_NE(chipText.find("(!IC#99=X)"), std::string::npos);
    EXPECT_EQ(chipText.find("!IC#100"), std::string::npos);
}

TEST(DebugProtocolCardEntryPoints, RefuseValuesBeyondEightBitsInsteadOfCuttingThem)
{
    FakeBoard board;
    // Called on board itself, these names would find only the 8-bit overrides, which hide the
    // inherited overloads, and 256u would be cut to 0.
    DebugProtocolCard& card = board;
    unsigned char data[4] = {1, 2, 3, 4};
    EXPECT_EQ(card.DebugProtocol__ChipName(256u, 0u), nullptr);
    EXPECT_STREQ(card.DebugProtocol__ChipName(0u, 1u), "M21148");
    EXPECT_EQ(card.DebugProtocol__Read(0u, 0u, 0u, 256u, 1, data), 0u);
    // 254 + 4 = 258 runs past the 256 registers and is refused; 252 + 4 = 256 just fits.
    EXPECT_EQ(card.DebugProtocol__Write(0u, 0u, 0u, 254u, 4, data), 0u);
    EXPECT_EQ(card.DebugProtocol__Write(0u, 0u, 0u, 252u, 4, data), 4u);
    // The qualified name reaches the base class's function past the override. Cut to 8 bits, 257
    // would be slot 1 and bring back a name instead of null.
    EXPECT_EQ(board.DebugProtocolBoard::DebugProtocol__CardName(257u), nullptr);
    EXPECT_STREQ(board.DebugProtocolBoard::DebugProtocol__CardName(1u), "ZARN-CECU");
    EXPECT_TRUE(board.reads.empty());
    EXPECT_EQ(board.writes.size(), 1u);
}

}  // namespace
