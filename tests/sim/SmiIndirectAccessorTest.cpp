/*
 * Checks the register traffic by which SmiIndirectAccessor and its Clause 45 counterpart reach the
 * inside of a switch through a command and a data register. The log shows two views: "smi 02"
 * lines are accesses on the outer bus, "switch 02" lines are what the model did inside. Further
 * tests cover the limit on polls, errors from the bus below, and the lock that stacked accessors
 * share.
 */
#include "network/SmiIndirectAccessor.h"

#include "SwitchFixture.h"
#include "network/SmiIndirectAccessorC45.h"
#include "runtime/OsLockGuard.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::SizeIs;
using ::testing::StartsWith;

using SmiIndirectAccessorTest = SwitchFixture;

TEST_F(SmiIndirectAccessorTest, ReadIsCommandWordOnePollAndTheDataRegister)
{
    model_->pokeInternal(0x10, 0x11, 0xBEEF);
    uint16_t value = 0;
    ASSERT_FALSE(accessor_->read(0x10, 0x11, &value).hasError());
    EXPECT_EQ(value, 0xBEEF);
    // The device sits above the five register bits: 0x10 << 5 is 0x200, and with register 0x11
    // that gives the 211 within 9A11. The poll returns the same word with its top bit, the busy
    // flag, cleared.
    EXPECT_THAT(linesOf("smi 02 "), ElementsAre("00 W 9A11", "00 R 1A11", "01 R BEEF"));
    EXPECT_THAT(linesOf("switch 02 "), ElementsAre("10 11 R BEEF"));

    // Device 3 is no block of this chip; the transaction is the same.
    markLog();
    ASSERT_FALSE(accessor_->read(3, 17, &value).hasError());
    EXPECT_THAT(linesOf("smi 02 "), ElementsAre("00 W 9871", "00 R 1871", "01 R FFFF"));
}

TEST_F(SmiIndirectAccessorTest, WriteIsDataThenCommandThenOnePoll)
{
    ASSERT_FALSE(accessor_->write(0x1B, 0x0C, 0x03F7).hasError());
    // The data register is filled first because the command starts the write: the switch's own
    // line follows the command directly and precedes the poll.
    EXPECT_THAT(newLines(), ElementsAre("smi 02 01 W 03F7", "smi 02 00 W 976C",
                                        "switch 02 1B 0C W 03F7", "smi 02 00 R 176C"));
    EXPECT_EQ(internal(0x1B, 0x0C), 0x03F7);
}

TEST_F(SmiIndirectAccessorTest, BusyBitThatNeverClearsEndsAfterMaxPollsWithCodeTwo)
{
    chassis_->faults().set("switch:02:smi", sim::FaultKind::stuck, 1);
    // A marker that must survive, since a read that gives up leaves the caller's value alone.
    uint16_t value = 0x5555;
    EXPECT_EQ(accessor_->read(3, 17, &value).getValue(), 2u);
    EXPECT_EQ(value, 0x5555);
    const auto lines = linesOf("smi 02 ");
    // One command and twenty polls, the limit in the settings.
    ASSERT_THAT(lines, SizeIs(21));
    EXPECT_EQ(lines[0], "00 W 9871");
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.end()),
                Each("00 R 9871"));  // register 1 is never read

    // Busy for a few polls only: the access goes through.
    chassis_->faults().set("switch:02:smi", sim::FaultKind::busy, 3);
    markLog();
    EXPECT_FALSE(accessor_->write(0x1B, 0x0C, 1).hasError());
    // Three polls find the chip busy and the fourth finds it ready.
    EXPECT_THAT(linesOf("smi 02 00 R "), SizeIs(4));
}

TEST_F(SmiIndirectAccessorTest, NoPollsMeansNoWaitAndLowerFailuresPassUnchanged)
{
    // In the order of the fields checked at the end of this test: address 2, command register 0,
    // data register 1, no polls. The log below accordingly has no read of register 0.
    static constexpr SmiIndirectAccessor::Settings kNoWait = {0x02, 0, 1, 0};
    SmiIndirectAccessor noWait(bus_.get(), &kNoWait);
    uint16_t value = 0;
    ASSERT_FALSE(noWait.write(0x3B, 0x2C, 0x1234).hasError());  // five bits of each
    ASSERT_FALSE(noWait.read(0x1B, 0x0C, &value).hasError());
    EXPECT_EQ(value, 0x1234);
    EXPECT_THAT(linesOf("smi 02 "),
                ElementsAre("01 W 1234", "00 W 976C", "00 W 9B6C", "01 R 1234"));

    chassis_->faults().set("smi:02", sim::FaultKind::error, 1);
    // The bus's own code 1 comes through, distinct from the 2 that means the polls ran out.
    EXPECT_EQ(accessor_->read(0x1B, 0x0C, &value).getValue(), 1u);
    EXPECT_FALSE(accessor_->write(0x1B, 0x0C, 1).hasError());  // one access failed, not the next
    EXPECT_EQ(SmiIndirectAccessor::defaultSettings.smiAddress, 0);
    EXPECT_EQ(SmiIndirectAccessor::defaultSettings.commandRegister, 0);
    EXPECT_EQ(SmiIndirectAccessor::defaultSettings.dataRegister, 1);
    EXPECT_EQ(SmiIndirectAccessor::defaultSettings.maxPolls, 20);
}

TEST_F(SmiIndirectAccessorTest, ClauseFortyFiveSetsTheAddressThenReadsOrWrites)
{
    static constexpr SmiIndirectAccessorC45::Settings kC45 = {0x02, 4, 0, 1, 20};
    SmiIndirectAccessorC45 c45(bus_.get(), &kC45);
    uint16_t value = 0;
    // Device 9 goes above the low five bits, 9 << 5 = 0x120, and the 4 from the settings below it,
    // which gives the 124 in both command words.
    ASSERT_FALSE(c45.readC45(0x29, 0xF002, &value).hasError());
    // Device 0x29 is masked to 9; the register address passes whole.
    EXPECT_THAT(linesOf("smi 02 "), ElementsAre("00 R 0000", "01 W F002", "00 W 8124", "00 W 8D24",
                                                "00 R 0D24", StartsWith("01 R ")));
    markLog();
    ASSERT_FALSE(c45.writeC45(9, 0x1000, 0x0140).hasError());
    // The first poll still sees the command word of the previous read. Nothing polls after the
    // final command, so the next access has to begin with its own wait.
    EXPECT_THAT(linesOf("smi 02 "), ElementsAre("00 R 0D24", "01 W 1000", "00 W 8124", "00 R 0124",
                                                "01 W 0140", "00 W 8524"));

    // Without a count the chip stays busy, so the address is never even written.
    chassis_->faults().set("switch:02:smi", sim::FaultKind::busy);
    markLog();
    EXPECT_EQ(c45.readC45(9, 0xF002, &value).getValue(), 2u);
    EXPECT_THAT(linesOf("smi 02 "), SizeIs(20));  // the first wait gives up
}

TEST_F(SmiIndirectAccessorTest, StackedAccessorsShareTheBusLock)
{
    // This accessor works through accessor_ as its bus, so locking it has to hold off users of
    // accessor_ too.
    SmiIndirectAccessor phyAccessor(accessor_.get(), &Marvell88EE6176::smiPhyAccessorSettings);
    std::atomic<bool> started{false};
    // Declared outside the block, so that it can be joined after the guard has released the lock.
    std::thread other;
    {
        Os::LockGuard<SmiInterface> guard(&phyAccessor);
        other = std::thread([&] {
            started = true;
            uint16_t value = 0;
            EXPECT_FALSE(accessor_->read(0x1B, 0x0A, &value).hasError());
        });
        // Waits until the other thread is running, so that it competes for the lock during the
        // sequence and does not merely start after it.
        while (!started) {
            std::this_thread::yield();
        }
        // Inner accesses lock again on this thread; the other thread waits.
        uint16_t value = 0;
        ASSERT_FALSE(phyAccessor.write(3, 22, 0).hasError());
        ASSERT_FALSE(phyAccessor.read(3, 2, &value).hasError());
        EXPECT_EQ(value, 0x0141);
    }
    other.join();
    const auto lines = linesOf("switch 02 ");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "1B 0A R 0140");  // after every access of the sequence
}

}  // namespace
