#include "daemon/Application.h"

#include "ApplicationFixture.h"
#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "app/ZarnSystemdAccess.h"
#include "objecttree/NodeStructure.h"
#include "runtime/StandInProgram.h"
#include "support/WaitUntil.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// The daemon as the entry point drives it, on a database and a root of the
// test's own, with systemctl recording what it was asked.
class ApplicationTest : public ApplicationFixture<Application>
{
protected:
    ApplicationTest()
    {
        installStandIn(ZarnSystemdAccess::kSystemctl,
                       "echo \"$*\" >> \"" + root_.path() + "/systemctl.log\"");
    }

    std::string systemctlRuns() const { return readSandboxFile("/systemctl.log"); }
};

TEST_F(ApplicationTest, CommonSetUpBuildsTheSkeletonInOrder)
{
    create();
    ASSERT_EQ(application_->setup(), 0);
    // UID: the simulated controller's EEPROM holds a shipped record.
    EXPECT_EQ(children("/MANAGEMENT"),
              (Lines{"LABEL", "NETWORK", "DATETIME", "LOGSETTINGS", "UID", "ETHERNET"}));
    application_->start();
    EXPECT_TRUE(application_->isRunning());
    application_->stop();
    EXPECT_FALSE(application_->isRunning());
    application_->stop();  // a second stop finds nothing to stop
}

TEST_F(ApplicationTest, ADatabaseThatCannotBeOpenedAsksForFactoryDefaults)
{
    std::filesystem::create_directories(databasePath());  // a directory is no database
    create();
    EXPECT_EQ(application_->setup(), -1);
    EXPECT_TRUE(logged("4;SW;0x00000000;BOOT: Failed to init database, erasing database"));
    EXPECT_TRUE(std::filesystem::exists(root_.path() + "/mnt/config/noipset"));
    EXPECT_TRUE(waitUntil([&] { return !systemctlRuns().empty(); }));
    EXPECT_EQ(systemctlRuns(), "start factorydefault.target\n");
    EXPECT_EQ(NodeStructure::getInstance()->getRootNodePointer(), nullptr);  // no skeleton
    application_.reset();  // ends in an orderly way
}

TEST_F(ApplicationTest, EachSystemRequestRunsItsCommandOnce)
{
    create();
    ASSERT_EQ(application_->setup(), 0);
    int console[2];
    ASSERT_EQ(pipe(console), 0);
    FILE* keys = fdopen(console[0], "r");
    application_->setConsoleInput(keys);
    application_->start();
    std::thread loop([this] { application_->loop(); });

    EXPECT_EQ(call("/SYS", "softReset"), BX3_OK);
    EXPECT_EQ(call("/SYS", "softReset"), BX3_OK);
    EXPECT_EQ(call("/SYS", "reset"), BX3_OK);
    EXPECT_EQ(call("/SYS", "factoryDefaults"), BX3_OK);
    EXPECT_TRUE(waitUntil([&] {
        const std::string runs = systemctlRuns();
        return std::count(runs.begin(), runs.end(), '\n') >= 3;
    }));
    // Looks over half a second, five passes of the loop, for a command
    // issued twice: each was issued once.
    usleep(500000);
    std::string runs = systemctlRuns();
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = runs.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(runs.substr(at, end - at));
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"restart core", "start factorydefault.target",
                                               "start reboot.target"}));

    // "q" on the console ends the loop.
    ASSERT_EQ(write(console[1], "q", 1), 1);
    loop.join();
    application_->stop();
    fclose(keys);
    close(console[1]);
}

TEST_F(ApplicationTest, TheLoopEndsWhenTerminationIsRequested)
{
    create();
    ASSERT_EQ(application_->setup(), 0);
    FILE* none = fopen("/dev/null", "r");
    application_->setConsoleInput(none);
    application_->start();
    std::thread loop([this] { application_->loop(); });
    // Gives the loop 50 ms to reach its wait, which the request must end; a
    // request that comes first ends the loop at its first pass all the same.
    usleep(50000);
    ApplicationBase::requestTermination();
    loop.join();  // within one pass
    EXPECT_FALSE(application_->isRunning());
    application_->stop();
    fclose(none);
    ApplicationBase::clearTerminationRequest();
}

TEST_F(ApplicationTest, TheDebugBackEndNamesTwoCardsWithoutChipsYet)
{
    createWith({"--usrif", "usr0"});
    EXPECT_EQ(DebugProtocolBoard::instance, application_.get());
    EXPECT_STREQ(application_->DebugProtocol__ProductName(), "ZARN");
    EXPECT_STREQ(application_->DebugProtocol__CardName(static_cast<unsigned char>(0)),
                 "ZARN-24x24-HSMB");
    EXPECT_STREQ(application_->DebugProtocol__CardName(static_cast<unsigned char>(1)), "ZARN-CECU");
    EXPECT_EQ(application_->DebugProtocol__CardName(static_cast<unsigned char>(2)), nullptr);
    EXPECT_EQ(application_->DebugProtocol__ChipName(static_cast<unsigned char>(1),
                                                    static_cast<unsigned char>(0)),
              nullptr);
    unsigned char data[4] = {};
    EXPECT_EQ(application_->DebugProtocol__Read(
                  static_cast<unsigned char>(1), static_cast<unsigned char>(0),
                  static_cast<unsigned char>(0), static_cast<unsigned char>(0),
                  static_cast<unsigned char>(4), data),
              0u);
    application_.reset();
    EXPECT_EQ(DebugProtocolBoard::instance, nullptr);
}

}  // namespace
