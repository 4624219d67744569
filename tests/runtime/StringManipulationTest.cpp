#include "runtime/StringManipulation.h"

#include <gtest/gtest.h>

namespace {

TEST(StringManipulation, ConvertsCase)
{
    EXPECT_EQ("warning 1a!", Helpers::StringManipulation::ToLower("WaRNing 1A!"));
    EXPECT_EQ("WARNING 1A!", Helpers::StringManipulation::ToUpper("WaRNing 1a!"));
    EXPECT_EQ("", Helpers::StringManipulation::ToLower(""));
    // Bytes outside ASCII pass through unchanged in the C locale.
    EXPECT_EQ(
        "\xe4"
        "X",
        Helpers::StringManipulation::ToUpper("\xe4"
                                             "x"));
}

}  // namespace
