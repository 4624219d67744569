/*
 * Passes kept fuzz inputs and a few hand-written hostile texts to runBoardLinkInput() and expects
 * the empty text, meaning no broken bound, for each.
 */
#include "BoardLinkFuzzInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The fuzz target's seeds and kept inputs, replayed without the sanitizer
// build so that they guard every ordinary test run too.
TEST(BoardLinkFuzzInput, KeptInputsKeepEveryBound)
{
    int files = 0;
    for (const char* directory :
         {ZARN_FUZZ_DIR "/board-link/corpus", ZARN_FUZZ_DIR "/board-link/regressions"}) {
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            EXPECT_EQ(runBoardLinkInput(bytes), "") << entry.path();
            ++files;
        }
    }
    // Two empty directories would otherwise pass without testing anything.
    EXPECT_GT(files, 0);
}

TEST(BoardLinkFuzzInput, HostileBytesKeepEveryBound)
{
    // The first text states its length, 8, because its leading NUL would end a plain C string at
    // once. The byte 0x01 is kept apart from CHG, since the C would be read as one more digit of
    // the hex escape.
    const std::string inputs[] = {
        std::string("\x00{0001\r\n", 8),
        "\x03{0001\r\n|}\r\n{0001\r\n|}\r\n{0001\r\n}\r\n",
        "\x10" + std::string(200000, 'x') + "\r\n",
        "\xff{FFFF\r\n" + std::string(70000, '}') + "\r\n}\r\n",
        std::string("\x01") + "CHG /\r\nCHG ./.\r\nNEW pw /a.b=\\\r\nDEL /.\r\n",
        "\x07{0001\r\npE %E\r\nmO :=\r\nnm \r\n}\r\n",
    };
    for (const std::string& bytes : inputs) {
        EXPECT_EQ(runBoardLinkInput(bytes), "") << bytes.substr(0, 40);
    }
}

}  // namespace
