/*
 * Runs setup() and kill() against small shell scripts that write each argument they receive,
 * bracketed, into a file beside the script. The tests compare that file with the name and serial
 * the identity supplied. Both scripts are installed before each test and removed after it, so a
 * test may replace or delete one to provoke a failure.
 */
#include "protocol/ZarnUsbHidSetupInterface.h"

#include "ProtocolDoubles.h"
#include "protocol/ControllerIdentityInterface.h"
#include "runtime/StandInProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using protocol_test::FixedIdentity;

// Each argument on a line of its own, so that splitting would show.
const char* kRecordArguments =
    "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0.args\"\nexit ${EXIT:-0}";

class ZarnUsbHidSetupInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installStandIn(ZarnUsbHidSetupInterface::kSetupProgram, kRecordArguments);
        installStandIn(ZarnUsbHidSetupInterface::kKillProgram, kRecordArguments);
    }
    void TearDown() override
    {
        std::filesystem::remove(bxr::SystemRoot::resolve(ZarnUsbHidSetupInterface::kSetupProgram));
        std::filesystem::remove(bxr::SystemRoot::resolve(ZarnUsbHidSetupInterface::kKillProgram));
    }
};

TEST_F(ZarnUsbHidSetupInterfaceTest, PassesNameAndSerialAsTwoArgumentsWithoutAShell)
{
    // A shell would split this serial at the space and semicolon and run both substitutions.
    FixedIdentity identity("ZARN-QD24K", "SN 0042; $(echo injected) `echo x`");
    ZarnUsbHidSetupInterface setup(&identity);
    EXPECT_EQ(setup.setup(), 0);
    EXPECT_EQ(readSandboxFile(std::string(ZarnUsbHidSetupInterface::kSetupProgram) + ".args"),
              "[ZARN-QD24K]\n[SN 0042; $(echo injected) `echo x`]\n");

    // Without arguments the loop prints nothing, so the recorded text is empty.
    EXPECT_EQ(setup.kill(), 0);
    EXPECT_EQ(readSandboxFile(std::string(ZarnUsbHidSetupInterface::kKillProgram) + ".args"), "");
}

TEST_F(ZarnUsbHidSetupInterfaceTest, EmptySerialIsStillAnArgument)
{
    FixedIdentity identity("ZARN-QD24K", "");
    ZarnUsbHidSetupInterface setup(&identity);
    EXPECT_EQ(setup.setup(), 0);
    EXPECT_EQ(readSandboxFile(std::string(ZarnUsbHidSetupInterface::kSetupProgram) + ".args"),
              "[ZARN-QD24K]\n[]\n");
}

TEST_F(ZarnUsbHidSetupInterfaceTest, FailingOrMissingProgramIsAFailure)
{
    FixedIdentity identity("P", "S");
    ZarnUsbHidSetupInterface setup(&identity);
    // Replaces the recording script from SetUp() with one that exits with 3.
    installStandIn(ZarnUsbHidSetupInterface::kSetupProgram, "exit 3");
    EXPECT_NE(setup.setup(), 0);
    // TearDown() removes this path again, which is harmless because std::filesystem::remove only
    // returns false for a missing file.
    std::filesystem::remove(bxr::SystemRoot::resolve(ZarnUsbHidSetupInterface::kKillProgram));
    EXPECT_NE(setup.kill(), 0);

    ZarnUsbHidSetupInterface withoutIdentity(nullptr);
    EXPECT_NE(withoutIdentity.setup(), 0);
}

}  // namespace
