// The flasher's command lines and results, against a stm32flash stand-in of
// the test's own that records its arguments in the sandbox's transaction
// log and ends as the test tells it.
#include "update/DfuFlasherManager.h"

#include "SecondHolder.h"
#include "runtime/SystemRoot.h"
#include "sim/Sandbox.h"
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The port closes each expected command line below, so those texts change with it.
const char* const kDevice = "/dev/ttymxc1";

class DfuFlasherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedRoot_ = bxr::SystemRoot::get();
        // A root for each test also means a transaction log of its own, so runs() sees no other
        // test's lines.
        root_ = savedRoot_ + "/flasher-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(sim::Sandbox::layOut(root_));
        // Success is the default. It can be installed only after the sandbox is laid out, and a
        // test replaces it by calling standIn again.
        standIn("exit 0\n");
    }
    void TearDown() override { bxr::SystemRoot::set(savedRoot_); }

    // Replaces the program's script. A flasher that is already held uses the new one at its next
    // run, as the file is started afresh each time.
    void standIn(const std::string& body)
    {
        ASSERT_TRUE(sim::Sandbox::setProgram(root_, DfuFlasherManager::kProgram, body));
    }

    // Keeps only the log's "run " lines, in their order. Without a log file the list is empty,
    // which is also how a test sees that nothing was started.
    std::vector<std::string> runs() const
    {
        std::ifstream in(root_ + "/sim/transactions.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 4, "run ") == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    std::string savedRoot_;
    std::string root_;
    // A stand-in that ends is never killed, however slow the machine: only
    // the hung program's test waits for the kill, with a short grace.
    DfuFlasherManager manager_{kDevice, kWaitTimeout};
};

TEST_F(DfuFlasherTest, WriteNamesTheRangeInHexadecimalAndVerifiesOnRequest)
{
    // The length is written in lower-case hexadecimal without padding: 4096 becomes 0x1000, 255
    // becomes 0xff and 0 stays 0x0. Without verification the only difference is that -v is left
    // out.
    const struct
    {
        uint32_t length;
        bool verify;
        const char* arguments;
    } cases[] = {
        {4096, true, "-b 115200 -v -S 0x08000000:0x1000 -w /pkg/images/fwu.bin /dev/ttymxc1"},
        {255, true, "-b 115200 -v -S 0x08000000:0xff -w /pkg/images/fwu.bin /dev/ttymxc1"},
        {0, true, "-b 115200 -v -S 0x08000000:0x0 -w /pkg/images/fwu.bin /dev/ttymxc1"},
        {4096, false, "-b 115200 -S 0x08000000:0x1000 -w /pkg/images/fwu.bin /dev/ttymxc1"},
    };
    auto flasher = manager_.acquireDfuFlasher();
    for (const auto& c : cases) {
        EXPECT_EQ(
            flasher->write("/pkg/images/fwu.bin", "0x08000000", c.length, c.verify).getLastError(),
            0u);
        EXPECT_EQ(runs().back(), std::string("run /usr/bin/stm32flash ") + c.arguments);
    }
}

TEST_F(DfuFlasherTest, ProbeAndStartHaveTheirOwnLines)
{
    auto flasher = manager_.acquireDfuFlasher();
    EXPECT_EQ(flasher->getCpuInfo().getLastError(), 0u);
    EXPECT_EQ(flasher->startExecution().getLastError(), 0u);
    // The whole list is compared, so an additional run or another order fails as well.
    EXPECT_EQ(runs(), (std::vector<std::string>{
                          "run /usr/bin/stm32flash -b 115200 /dev/ttymxc1",
                          "run /usr/bin/stm32flash -g 0x0 -b 115200 /dev/ttymxc1",
                      }));
}

TEST_F(DfuFlasherTest, OnlyExitStatusZeroSucceeds)
{
    auto flasher = manager_.acquireDfuFlasher();
    // Text on the error stream does not turn a run into a failure: the exit status alone decides.
    standIn("echo 'Warning: the interface was not closed properly.' >&2\nexit 0\n");
    EXPECT_EQ(flasher->getCpuInfo().getLastError(), 0u);
    standIn("exit 1\n");
    EXPECT_EQ(flasher->getCpuInfo().getLastError(), 1u);
    EXPECT_EQ(flasher->write("/pkg/a.bin", "0x08000000", 16, true).getLastError(), 1u);
}

TEST_F(DfuFlasherTest, AStartAddressThatIsNotAHexNumberRunsNothing)
{
    auto flasher = manager_.acquireDfuFlasher();
    // What is accepted is a small "0x" and hexadecimal digits. Nine digits are too many, and text
    // after the number is refused, since it could change the range or add options to the command
    // line.
    for (const char* address : {"", "0x", "08000000", "0X08000000", "0x123456789", "0x0800 -e 0",
                                "0x08000000:0x10", "-g 0x0"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(flasher->write("/pkg/a.bin", address, 16, true).getLastError(), 1u);
    }
    EXPECT_TRUE(runs().empty());
    // Eight digits in capitals are accepted, so only the prefix has to be in lower case.
    EXPECT_EQ(flasher->write("/pkg/a.bin", "0xABCDEF12", 16, true).getLastError(), 0u);
}

TEST_F(DfuFlasherTest, AHungProgramIsKilledAndFails)
{
    standIn("exec sleep 600\n");
    DfuFlasherManager impatient{kDevice, std::chrono::milliseconds(200)};
    auto flasher = impatient.acquireDfuFlasher();
    EXPECT_EQ(flasher->write("/pkg/a.bin", "0x08000000", 16, true).getLastError(), 1u);
    EXPECT_EQ(flasher->getCpuInfo().getLastError(), 1u);
}

TEST_F(DfuFlasherTest, TheSerialPortHasOneHolderAtATime)
{
    auto first = manager_.acquireDfuFlasher();
    // The helper gets the first holder and a way to ask for a second one. Both requests go to the
    // same manager, which must make the second wait.
    expectSecondHolderWaits(first, [this] { return manager_.acquireDfuFlasher(); });
}

}  // namespace
