/*
 * Checks that an event file adds up written values, 3 and 4 reading back as 7, and that reading
 * before open() fails.
 */
#include "runtime/EventFile.h"

#include <gtest/gtest.h>

namespace {

TEST(EventFile, ReadReturnsTheSumOfWrites)
{
    EventFile file;
    ASSERT_EQ(file.open(), 0);
    unsigned long long value = 3;
    EXPECT_EQ(file.write(&value), 8);
    value = 4;
    EXPECT_EQ(file.write(&value), 8);
    value = 0;
    EXPECT_EQ(file.read(&value), 8);
    EXPECT_EQ(value, 7u);

    EventFile unopened;
    EXPECT_EQ(unopened.read(&value), -1);
}

}  // namespace
