// A board's traffic log: written only while its switch file exists, and
// always under the system root.
#include "app/FreshSystemRoot.h"
#include "boards/CommunicationLogger.h"
#include "boards/ConnectableDevice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Gives the logger a fixed id, from which both the log and the switch file take their names.
class NamedDevice : public ConnectableDevice
{
public:
    NamedDevice() : ConnectableDevice(ConnectionStateCounted) {}
    const char* getId() const override { return "IB3"; }
};

// A missing file also reads as empty, so absence has to be checked with access() instead.
std::string contents(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(CommunicationLoggerTest, WritesTheBoardsFileUnderTheRootOnlyWhileSwitchedOn)
{
    FreshSystemRoot root;
    NamedDevice device;
    CommunicationLogger logger(&device);
    EXPECT_EQ(logger.getLogPath(), root.path() + "/log/IB3.log");
    EXPECT_EQ(logger.getSwitchPath(), root.path() + "/log/IB3.enable");

    EXPECT_FALSE(logger.isEnabled());
    logger.create();
    logger.log("0001#GET /SYS.Name\r\n");
    EXPECT_NE(::access(logger.getLogPath().c_str(), F_OK), 0);

    // The temporary stream closes at the end of the statement, so the file is there for the next
    // check.
    std::ofstream(root.prepare("/log/IB3.enable")).put('\n');
    ASSERT_TRUE(logger.isEnabled());
    // Old text is put in first to show that create() empties the file.
    std::ofstream(logger.getLogPath()) << "old run\n";
    logger.create();
    EXPECT_EQ(contents(logger.getLogPath()), "");
    logger.log("%s %d\n", "sent", 7);
    // A doubled percent sign becomes one, and no line end is added to the message.
    logger.log("%%done");
    const std::string text = contents(logger.getLogPath());
    // "HH:MM:SS " before each message, nothing after.
    ASSERT_EQ(text.size(), 9u + 7u + 9u + 5u) << text;
    EXPECT_EQ(text.substr(2, 1), ":");
    EXPECT_EQ(text.substr(8, 8), " sent 7\n");
    // 25 is the first message with its time, 9 + 7, plus the 9 characters of the second time.
    EXPECT_EQ(text.substr(25), "%done");

    char time[CommunicationLogger::kTimeTextSize];
    CommunicationLogger::generateTimeString(time, sizeof(time));
    EXPECT_EQ(std::string(time).size(), 8u);
}

}  // namespace
