/*
 * Replays stored fuzz inputs and a few handwritten malformed ones through the shared check, which
 * returns an empty text when everything held.
 */
#include "Uid2FuzzCheck.h"
#include "Uid2TestSupport.h"
#include "support/FuzzInputs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fuzz target's seeds and kept inputs, replayed in every ordinary run.
TEST(Uid2FuzzInput, KeptInputsPassTheChecks)
{
    const auto inputs =
        readFuzzInputs({ZARN_FUZZ_DIR "/uid2/corpus", ZARN_FUZZ_DIR "/uid2/regressions"});
    for (const auto& input : inputs) {
        EXPECT_EQ(checkUid2Input(input.second), "") << input.first;
    }
    // Without this, an empty or misplaced input directory would let the loop above pass without
    // checking anything.
    EXPECT_FALSE(inputs.empty());
}

TEST(Uid2FuzzInput, BadBytesPassTheChecks)
{
    // Written as hex. For instance 1A 02 08 announces two bytes but brings only one.
    const char* const inputs[] = {
        "",
        "00",
        "0C",
        "80 80 80",
        "1A 02 08",
        "3A 05 0A 03 08 01",
        "42 10 00",
        "FF FF FF FF FF FF FF FF FF FF FF",
        "2A 02 08 64 2A 02 20 0D 30 07 42 00",
        "0B 08 01 0C 10 02",
        "3A 80 80 80 80 10",
    };
    for (const char* hex : inputs) {
        EXPECT_EQ(checkUid2Input(uid2_test::bytes(hex)), "") << hex;
    }
}

}  // namespace
