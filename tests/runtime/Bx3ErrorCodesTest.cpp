/*
 * Pins the reply text of each error code from 1 to 12, and the fallback for 0, 13 and the largest
 * 32-bit value.
 */
#include "runtime/Bx3ErrorCodes.h"

#include <gtest/gtest.h>

#include <string>

TEST(Bx3ErrorCodes, EveryCodeHasItsReplyText)
{
    struct Case
    {
        unsigned int code;
        const char* text;
    };
    const Case cases[] = {
        {0, "Unknown error"},
        {1, "Syntax error"},
        {2, "Not exists"},
        {3, "Already exists"},
        {4, "Invalid value"},
        {5, "Illegal parameter count"},
        {6, "Illegal operation"},
        {7, "Access denied"},
        {8, "Timeout"},
        {9, "Command too long"},
        {10, "Internal error"},
        {11, "Not implemented"},
        {12, "Node disabled or standby mode active"},
        {13, "Unknown error"},
        {0xFFFFFFFFu, "Unknown error"},
    };
    for (const Case& c : cases) {
        // Wrapping the expected text in std::string makes the comparison one of contents, not of
        // pointers.
        EXPECT_EQ(std::string(c.text), getErrorCodeString(static_cast<Bx3ErrorCodes_t>(c.code)))
            << c.code;
    }
}
