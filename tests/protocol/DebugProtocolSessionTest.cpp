// A debug client's session: bytes as the connection delivers them, answers
// as the client writes them, register access as the board sees it.
#include "DispatchTestSupport.h"
#include "protocol/DebugProtocolBoard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dispatch_test::RecordingClient;

// A board with memory: what a write stores, a later read returns, so a test can check the whole
// way there and back. All cards, chips and pages share the one register array; only the access log
// tells them apart.
class RegisterBoard : public DebugProtocolBoard
{
public:
    const char* DebugProtocol__ProductName() override { return "ZARN"; }
    const char* DebugProtocol__CardName(unsigned char slot) override
    {
        return slot == 0 ? "ZARN-24x24-HSMB" : slot == 1 ? "ZARN-CECU" : nullptr;
    }
    const char* DebugProtocol__ChipName(unsigned char card, unsigned char chip) override
    {
        return card == 0 && chip < 2 ? "M21148" : nullptr;
    }
    unsigned int DebugProtocol__Read(unsigned char card, unsigned char chip, unsigned char page,
                                     unsigned char address, unsigned char length,
                                     unsigned char* data) override
    {
        accesses.push_back(describe("R", card, chip, page, address, length));
        for (unsigned i = 0; i < length; ++i) {
            // The mask keeps the index inside the 256 registers whatever address and length come
            // in.
            data[i] = registers[(address + i) & 0xFF];
        }
        return length;
    }
    unsigned int DebugProtocol__Write(unsigned char card, unsigned char chip, unsigned char page,
                                      unsigned char address, unsigned char length,
                                      unsigned char* data) override
    {
        accesses.push_back(describe("W", card, chip, page, address, length));
        for (unsigned i = 0; i < length; ++i) {
            registers[(address + i) & 0xFF] = data[i];
        }
        return length;
    }

    std::vector<std::string> accesses;
    unsigned char registers[256] = {};

private:
    // Gives a line such as "W 0/1/2/16+3": kind, card/chip/page/address, then the length after the
    // plus sign.
    static std::string describe(const char* kind, unsigned card, unsigned chip, unsigned page,
                                unsigned address, unsigned length)
    {
        return std::string(kind) + " " + std::to_string(card) + "/" + std::to_string(chip) + "/" +
               std::to_string(page) + "/" + std::to_string(address) + "+" + std::to_string(length);
    }
};

TEST(DebugProtocolSession, PeekAndPokeThroughTheDebugClient)
{
    RegisterBoard board;
    DebugProtocolBoard::instance = &board;
    RecordingClient client("debug", ProtocolType::Debug);

    // Two commands in one delivery are answered one after the other, in order.
    client.receive("{PING}{!FW}");
    client.receive("{I}{IS}");
    EXPECT_EQ(client.text(),
              "(PONG!)(!DBG_1.0)(I:ZARN)(SL# 0 ZARN-24x24-HSMB)(SL# 1 ZARN-CECU)(SL END)");

    client.clearText();
    // The command is cut in the middle of its data and must be acted on only once the closing
    // brace arrives, as one write of the three bytes C0 FF EE.
    client.receive("{!WR(0,1,2,16)=C0");
    client.receive("FFEE}");
    // Text before the opening brace is skipped without an answer of its own.
    client.receive("noise{!RD(0,1,2,16,3)}");
    // 250 + 7 = 257 passes the end of the page, so this read is refused and leaves no entry in the
    // access log.
    client.receive("{!RD(0,1,2,250,7)}{PINGX}");
    EXPECT_EQ(client.text(), "(WR=OK)(RD=C0FFEE)(ERR00)(ERR00)");
    EXPECT_EQ(board.accesses, (std::vector<std::string>{"W 0/1/2/16+3", "R 0/1/2/16+3"}));
    EXPECT_EQ(client.getPendingCommandCount(), 0);

    // The board is a local variable, so the shared pointer must not outlast this test.
    DebugProtocolBoard::instance = nullptr;
}

}  // namespace
