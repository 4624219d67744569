#include "daemon/Application.h"

#include "SimulatedChassis.h"
#include "app/FreshSystemRoot.h"
#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "app/ZarnSystemdAccess.h"
#include "daemon/CommandLineOptions.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/NodeStructure.h"
#include "runtime/ArgumentParser.h"
#include "runtime/CpuLog.h"
#include "runtime/StandInProgram.h"
#include "runtime/SystemRoot.h"
#include "support/SyslogCollector.h"
#include "support/WaitUntil.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The daemon as the entry point drives it, on a database and a root of the
// test's own, with systemctl recording what it was asked.
class ApplicationTest : public ::testing::Test
{
protected:
    ApplicationTest()
        // The log pool connects once, to "/dev/log" of the program's sandbox.
        : syslog_((CpuLog::getLog(), bxr::SystemRoot::get() + "/dev/log"))
    {
        root_ = std::make_unique<FreshSystemRoot>();
        root_->prepare("/etc/lighttpd/x");
        root_->prepare("/mnt/config/x");
        // The network service's settings: without them the boot fails.
        std::ofstream(root_->prepare("/etc/network.conf"))
            << "DHCP=ON\nIPADDR=0.0.0.0\nNETMASK=0.0.0.0\nGATEWAY=0.0.0.0\n";
        installStandIn(ZarnSystemdAccess::kSystemctl,
                       "echo \"$*\" >> \"" + root_->path() + "/systemctl.log\"");
        ApplicationBase::clearTerminationRequest();
        chassis_ = std::make_unique<SimulatedChassis>();
    }
    ~ApplicationTest() override
    {
        application_.reset();
        chassis_.reset();
        root_.reset();
    }

    void create(std::vector<std::string> arguments)
    {
        // A case of a table looks only at what its own application logs.
        syslog_.forget();
        arguments.insert(arguments.begin(), "core");
        words_ = std::move(arguments);
        argv_.clear();
        for (std::string& word : words_) {
            argv_.push_back(&word[0]);
        }
        parser_ = std::make_unique<ArgumentParser>(CommandLineOptions::table(),
                                                   CommandLineOptions::count(), CpuLog::getLog());
        ASSERT_EQ(parser_->parse(static_cast<int>(argv_.size()), argv_.data()), 0);
        application_ = std::make_unique<Application>(parser_.get());
    }
    std::string databasePath() const { return root_->path() + "/db.sqlite3"; }
    std::string systemctlRuns() const { return readFile(root_->path() + "/systemctl.log"); }
    Bx3ErrorCodes_t call(const char* path, const char* method)
    {
        char result[64] = "";
        return NodeStructure::getInstance()->callMethod(NodePath(path), method, "", result,
                                                        sizeof(result));
    }
    // The datagram that holds the text, or "".
    std::string logged(const char* text) { return syslog_.waitFor(text); }

    SyslogCollector syslog_;
    std::unique_ptr<FreshSystemRoot> root_;
    std::unique_ptr<SimulatedChassis> chassis_;
    std::vector<std::string> words_;
    std::vector<char*> argv_;
    std::unique_ptr<ArgumentParser> parser_;
    std::unique_ptr<Application> application_;
};

TEST_F(ApplicationTest, CommonSetUpBuildsTheSkeletonInOrder)
{
    create({"--usrif", "usr0", "--dbpath", databasePath()});
    ASSERT_EQ(application_->setup(), 0);
    ChildNodeNameList children;
    ASSERT_EQ(
        NodeStructure::getInstance()->getChildNodes(NodePath("/MANAGEMENT"), &children, false),
        BX3_OK);
    std::vector<std::string> names;
    for (unsigned int i = 0; i < children.getElementCount(); ++i) {
        names.push_back(children.getElement(i));
    }
    // UID: the simulated controller's EEPROM holds a shipped record.
    EXPECT_EQ(names, (std::vector<std::string>{"LABEL", "NETWORK", "DATETIME", "LOGSETTINGS", "UID",
                                               "ETHERNET"}));
    application_->start();
    EXPECT_TRUE(application_->isRunning());
    application_->stop();
    EXPECT_FALSE(application_->isRunning());
    application_->stop();  // a second stop finds nothing to stop
}

TEST_F(ApplicationTest, ADatabaseThatCannotBeOpenedAsksForFactoryDefaults)
{
    std::filesystem::create_directories(databasePath());  // a directory is no database
    create({"--usrif", "usr0", "--dbpath", databasePath()});
    EXPECT_EQ(application_->setup(), -1);
    EXPECT_NE(logged("4;SW;0x00000000;BOOT: Failed to init database, erasing database"), "");
    EXPECT_TRUE(std::filesystem::exists(root_->path() + "/mnt/config/noipset"));
    EXPECT_TRUE(waitUntil([&] { return !systemctlRuns().empty(); }));
    EXPECT_EQ(systemctlRuns(), "start factorydefault.target\n");
    EXPECT_EQ(NodeStructure::getInstance()->getRootNodePointer(), nullptr);  // no skeleton
    application_.reset();  // ends in an orderly way
}

TEST_F(ApplicationTest, EachSystemRequestRunsItsCommandOnce)
{
    create({"--usrif", "usr0", "--dbpath", databasePath()});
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
    // Many passes of the loop later, each command was still issued once.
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
    create({"--usrif", "usr0", "--dbpath", databasePath()});
    ASSERT_EQ(application_->setup(), 0);
    FILE* none = fopen("/dev/null", "r");
    application_->setConsoleInput(none);
    application_->start();
    std::thread loop([this] { application_->loop(); });
    // Into the loop's wait, which the request must end.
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
    create({"--usrif", "usr0"});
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
