/*
 * Calls the "beep" method of the buzzer node against a faked input device and checks the returned
 * code, the result text and the events written. Node and device meet in the Buzzer singleton, so
 * the fixture resets it around each test. A test that wants a working beeper calls init() on the
 * singleton first; without that call the node beeps into nothing.
 */
#include "app/BuzzerNode.h"

#include "app/Buzzer.h"
#include "runtime/SystemRoot.h"
#include "support/FakeDeviceIo.h"
#include "support/WaitTimeout.h"

#include <linux/input.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

class BuzzerNodeTest : public ::testing::Test
{
protected:
    BuzzerNodeTest()
    {
        io_.addNode(bxr::SystemRoot::resolve("/dev/input/event0"));
        // Stands in for the name request: strcpy stores six letters and the terminator, and 7 is
        // that length.
        io_.onIoctl([](const FakeDeviceIo::Ioctl&, void* argument) {
            strcpy(static_cast<char*>(argument), "beeper");
            return 7;
        });
        Buzzer::resetInstance();
    }
    ~BuzzerNodeTest() override { Buzzer::resetInstance(); }

    FakeDeviceIo io_;
    BuzzerNode node_;
};

TEST_F(BuzzerNodeTest, BeepSwitchesTheToneOnForAbout200Ms)
{
    Buzzer::getInstance().init();
    char out[64] = "untouched";

    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(node_.callMethod("beep", "", out, sizeof(out)), BX3_OK);
    const auto took = std::chrono::steady_clock::now() - begin;

    EXPECT_GE(took, std::chrono::milliseconds(BuzzerNode::kBeepMs));
    // It ends.
    EXPECT_LT(took, kWaitTimeout);
    EXPECT_STREQ(out, "untouched");
    const auto writes = io_.writes();
    // Tone on, sync, tone off, sync: the tone events are writes 0 and 2.
    ASSERT_EQ(writes.size(), 4u);
    struct input_event event;
    memcpy(&event, writes[0].bytes.data(), sizeof(event));
    EXPECT_EQ(event.value, 1);
    memcpy(&event, writes[2].bytes.data(), sizeof(event));
    EXPECT_EQ(event.value, 0);
}

TEST_F(BuzzerNodeTest, BeepAnswersSuccessWithoutABeeper)
{
    // init() is left out here, so no device is open and the beep is skipped.
    char out[64] = "";
    EXPECT_EQ(node_.callMethod("beep", "", out, sizeof(out)), BX3_OK);
    EXPECT_TRUE(io_.writes().empty());
}

TEST_F(BuzzerNodeTest, ABeeperThatRefusesAnEventAnswersInternalError)
{
    // The failing write handler can come after init(), which opens the device and asks its name
    // but writes nothing.
    Buzzer::getInstance().init();
    io_.onWrite([](const FakeDeviceIo::Write&) -> ssize_t {
        errno = EIO;
        return -1;
    });
    char out[64] = "";
    EXPECT_EQ(node_.callMethod("beep", "", out, sizeof(out)), BX3_INTERNAL_ERROR);
}

TEST_F(BuzzerNodeTest, NodeOffersOnlyTheBeepMethodWithItsManual)
{
    EXPECT_STREQ(node_.getName(), "BUZZER");
    Method* beep = node_.getMethod("beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(beep->getArgumentCount(), 0u);
    EXPECT_STREQ(beep->getManual(), "Beeps the buzzer");
    char out[64] = "";
    EXPECT_EQ(node_.callMethod("beep", "1", out, sizeof(out)), BX3_ILLEGAL_PARAMETER_COUNT);
}

}  // namespace
