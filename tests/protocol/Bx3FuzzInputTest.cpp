#include "Bx3TestTree.h"
#include "support/FuzzInputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

// The fuzz target runs every input on one tree: an input must give the same
// replies and notifications after any other as on a fresh tree, or a found
// input would not replay alone. The inputs that change state come first,
// each followed by one that shows it (values, subscriptions, hidden nodes).
TEST(Bx3FuzzInput, AnInputRunsAsOnAFreshTreeWhateverRanBefore)
{
    std::vector<std::pair<std::string, std::string>> inputs = {
        {"values",
         "SET /T.Text=abc\r\nSET /T.Num=7\r\nSET /.Label=x\r\nSET /M/A.x=5\r\n"
         "SET /T/H.hx=9\r\nSET /T.Blob=0a0b\r\n"},
        {"opens", "OPEN /M/A\r\nOPEN /T\r\nOPEN /M/*\r\nOPEN /\r\nOPEN /T/H\r\nOPEN /M/A/K\r\n"},
        {"crossed closes",
         "OPEN /M/A\r\nOPEN /T/A\r\nCLOSE /T/A\r\nCLOSE /T/A\r\nOPEN /M\r\nCLOSE /T\r\n"},
        {"hidden", "SERVICE ShowHidden=1\r\nSERVICE ShowHidden=1\r\n"},
        {"probe",
         "GET /T\r\nGET /T\r\nGET /T.*\r\nGET /.*\r\nGET /T/A.*\r\nGET /T/H.*\r\n"
         "SET /T.Text=p\r\nSET /T/A.x=3\r\nSET /.Label=q\r\nSET /T/H.hx=4\r\n"
         "SET /T.Num=1\r\nSET /T/A/K.x=1\r\nGET /T.Blob\r\n"},
    };
    for (auto& kept : readFuzzInputs({ZARN_FUZZ_DIR "/corpus", ZARN_FUZZ_DIR "/regressions"})) {
        inputs.push_back(std::move(kept));
    }
    std::vector<std::string> fresh;
    for (const auto& input : inputs) {
        Bx3InputRunner runner;
        ASSERT_EQ(runner.run(input.second.data(), input.second.size()), "") << input.first;
        fresh.push_back(runner.transcript());
    }
    Bx3InputRunner runner;
    for (const auto& before : inputs) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            runner.run(before.second.data(), before.second.size());
            runner.run(inputs[i].second.data(), inputs[i].second.size());
            EXPECT_EQ(runner.transcript(), fresh[i])
                << inputs[i].first << " after " << before.first;
        }
    }
}

}  // namespace
