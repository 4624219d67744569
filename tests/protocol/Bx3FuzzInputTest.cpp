#include "Bx3TestTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The fuzz target's seeds and kept inputs, replayed without the sanitizer
// build so that they guard every ordinary test run too.
TEST(Bx3FuzzInput, KeptInputsOnlyGiveWellFormedReplies)
{
    int files = 0;
    for (const char* directory : {ZARN_FUZZ_DIR "/corpus", ZARN_FUZZ_DIR "/regressions"}) {
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            EXPECT_EQ(runBx3Input(bytes), "") << entry.path();
            ++files;
        }
    }
    EXPECT_GT(files, 0);
}

TEST(Bx3FuzzInput, ArbitraryBytesOnlyGiveWellFormedReplies)
{
    const std::string inputs[] = {
        std::string("\0\0\n", 3),
        "\xff\xfe\r\n",
        "{GET /}\r\n",
        "SET /T.Text=\\",
        "CALL /T:echo((\n",
        "GET /T/../T\r\n",
        "OPEN /M/A/K/*\r\nCLOSE /M/A/K/*\r\n",
        std::string(9000, '\n'),
    };
    for (const std::string& bytes : inputs) {
        EXPECT_EQ(runBx3Input(bytes), "") << bytes.substr(0, 40);
    }
}

}  // namespace
