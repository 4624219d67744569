/*
 * Checks that Buffer starts zeroed, copies deeply and diverts an index beyond its size to a spare
 * byte. The overflow handler is shared by all buffers, so the fixture resets it after each test,
 * before handler_ is destroyed.
 */
#include "runtime/Buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RecordingHandler : public BufferOverflowHandler
{
public:
    void onBufferOverflow(const Buffer& buffer, unsigned int index) override
    {
        buffers.push_back(&buffer);
        indices.push_back(index);
    }
    std::vector<const Buffer*> buffers;
    std::vector<unsigned int> indices;
};

class BufferTest : public ::testing::Test
{
protected:
    void TearDown() override { Buffer::setOverflowHandler(nullptr); }
    RecordingHandler handler_;
};

TEST_F(BufferTest, StartsZeroedAndCopiesItsBytes)
{
    Buffer b(4);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(0, b[i]);
    }
    b[2] = 0x5a;
    Buffer copy(b);
    b[2] = 0;
    EXPECT_EQ(0x5a, copy[2]);
    EXPECT_EQ(4u, copy.size());
    const unsigned char* raw = copy;
    EXPECT_EQ(0x5a, raw[2]);
}

TEST_F(BufferTest, AnIndexBeyondTheSizeReportsAndNeverTouchesForeignMemory)
{
    Buffer::setOverflowHandler(&handler_);
    Buffer b(2);
    Buffer neighbour(2);
    b[2] = 0x77;  // lands on the spare byte
    // Reads 0 although 0x77 was just stored out of range: the spare byte doesn't carry a value
    // from one overflow to the next.
    EXPECT_EQ(0, b[5]);
    EXPECT_EQ(0, neighbour[0]);
    const Buffer& c = b;
    EXPECT_EQ(0, c[100]);
    EXPECT_EQ((std::vector<unsigned int>{2, 5, 100}), handler_.indices);
    EXPECT_EQ(&b, handler_.buffers[0]);
    EXPECT_EQ(0, b[0]);
    EXPECT_EQ(0, b[1]);
}

TEST_F(BufferTest, WithoutAHandlerAnOverflowIsQuiet)
{
    Buffer b(1);
    // The index is unsigned, so -1 wraps to a huge value and takes the same overflow path.
    b[-1] = 3;
    EXPECT_EQ(0, b[1]);
    EXPECT_TRUE(handler_.indices.empty());
}

}  // namespace
