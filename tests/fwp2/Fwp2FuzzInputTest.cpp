/*
 * Runs the fuzz check as ordinary tests, first over the input files kept on disk and then over a
 * short list of datagrams written here in hex.
 */
#include "Fwp2FuzzCheck.h"
#include "Fwp2TestSupport.h"
#include "support/FuzzInputs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fuzz target's seeds and kept inputs, replayed in every ordinary run.
TEST(Fwp2FuzzInput, KeptInputsPassTheChecks)
{
    const auto inputs =
        readFuzzInputs({ZARN_FUZZ_DIR "/fwp2/corpus", ZARN_FUZZ_DIR "/fwp2/regressions"});
    for (const auto& input : inputs) {
        EXPECT_EQ(checkFwp2Datagram(input.second), "") << input.first;
    }
    // With no files found the loop above would check nothing and still pass, so an empty set is a
    // failure.
    EXPECT_FALSE(inputs.empty());
}

TEST(Fwp2FuzzInput, BadDatagramsPassTheChecks)
{
    // Passing means that the check found no broken rule, not that the datagram was refused. "06 08
    // 01 10 00 00 2A" decodes to a reply with a result, while "00" gives the empty reply.
    const char* const inputs[] = {
        "",
        "00",
        "80",
        "FF FF FF FF FF FF FF FF FF FF FF",
        "04 08 01 10 07",
        "06 08 01 10 00 00 2A",
        "0A 08 01 10 00 2A 02 08 14 1A 00",
        "0F 08 03 10 00 32 09 1A 07 0A 01 66 12 02 08 01",
        "05 08 01 10 00 3A 00",
    };
    for (const char* hex : inputs) {
        EXPECT_EQ(checkFwp2Datagram(fwp2_test::bytes(hex)), "") << hex;
    }
}

}  // namespace
