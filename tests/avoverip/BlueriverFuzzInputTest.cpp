#include "BlueriverInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The fuzz target's seeds and kept inputs, replayed without the sanitizer
// build so that they guard every ordinary test run too.
TEST(BlueriverFuzzInput, KeptInputsAreHandledWithoutHarm)
{
    int files = 0;
    for (const char* directory :
         {ZARN_FUZZ_DIR "/blueriver/corpus", ZARN_FUZZ_DIR "/blueriver/regressions"}) {
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            std::ifstream in(entry.path(), std::ios::binary);
            runBlueriverInput(std::string((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>()));
            ++files;
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
