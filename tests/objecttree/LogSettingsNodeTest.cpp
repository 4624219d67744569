/*
 * Checks the node that exposes logging settings as properties: one minimal level for the whole
 * process, and one flag per log instance that sends its messages to stdout instead of the system
 * log. The tests write and read properties as text and compare the effect with SystemLog, LogPool
 * and the datagrams that arrive at a reader. The instance flags appear under the LOGS child only
 * after GetActiveLogInstances has been called. Level and pool are shared by all tests, so changes
 * to them outlast a single node.
 */
#include "objecttree/LogSettingsNode.h"

#include "objecttree/Property.h"
#include "objecttree/PropertyDescriptorList.h"
#include "runtime/CpuLog.h"
#include "runtime/LogPool.h"
#include "runtime/SystemLog.h"
#include "runtime/SystemRoot.h"

#include "runtime/DatagramReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class LogSettingsNodeTest : public ::testing::Test
{
protected:
    // The level is process-wide, so it goes back to Debug after each test; the first test expects
    // to find it there.
    ~LogSettingsNodeTest() override { SystemLog::setMinimalLogLevel(Log::Debug); }

    Bx3ErrorCodes_t set(Bx3Node& target, const char* name, const char* text)
    {
        char value[Bx3Node::kEchoSize];
        // strncpy() writes no terminator when the text fills the space, so the last byte is set by
        // hand.
        std::strncpy(value, text, sizeof value - 1);
        value[sizeof value - 1] = '\0';
        return target.setPropertyValue(name, value, sizeof value);
    }

    std::string get(Bx3Node& target, const char* name)
    {
        std::string text;
        std::shared_ptr<Property> property = target.getPropertyPointer(name);
        if (property == nullptr) {
            return "<none>";
        }
        EXPECT_EQ(property->getValueText(text), BX3_OK);
        return text;
    }

    Bx3ErrorCodes_t listInstances()
    {
        // Starts with other text so that the check for an empty string proves the method wrote to
        // the buffer.
        char response[64] = "junk";
        Bx3ErrorCodes_t result =
            node_.callMethod("GetActiveLogInstances", "", response, sizeof response);
        EXPECT_STREQ("", response);
        return result;
    }

    // Declared before the node, so the reader exists before any test logs a message and is
    // destroyed after the node.
    DatagramReader syslog_{bxr::SystemRoot::resolve("/dev/log")};
    LogSettingsNode node_;
};

}  // namespace

TEST_F(LogSettingsNodeTest, MinimalLevelStartsAtDebug)
{
    EXPECT_STREQ("LOGSETTINGS", node_.getName());
    EXPECT_EQ("Debug", get(node_, "MinimalLogLevel"));
    EXPECT_NE(nullptr, node_.getChildNode("LOGS"));
    EXPECT_NE(nullptr, node_.getMethod("GetActiveLogInstances"));
}

TEST_F(LogSettingsNodeTest, LevelNamesInAnyCaseSetTheLevel)
{
    struct Case
    {
        const char* text;
        Log::Level level;
        const char* shown;
    };
    const Case cases[] = {
        {"ERROR", Log::Error, "Error"},       {"error", Log::Error, "Error"},
        {"Error", Log::Error, "Error"},       {"Fatal", Log::Fatal, "Fatal"},
        {"wArNiNg", Log::Warning, "Warning"}, {"notice", Log::Notice, "Notice"},
        {"DEBUG", Log::Debug, "Debug"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BX3_OK, set(node_, "MinimalLogLevel", c.text));
        EXPECT_EQ(c.level, SystemLog::getMinimalLogLevel());
        EXPECT_EQ(c.shown, get(node_, "MinimalLogLevel"));
    }
}

TEST_F(LogSettingsNodeTest, OtherTextsAreRefusedAndChangeNothing)
{
    ASSERT_EQ(BX3_OK, set(node_, "MinimalLogLevel", "Warning"));
    // Names must match in full: no short form, no trailing space and no number. Starting from
    // Warning makes a silent fall back to Debug visible.
    for (const char* text : {"Warn", "", "Info", "Error ", "3"}) {
        EXPECT_EQ(BX3_INVALID_VALUE, set(node_, "MinimalLogLevel", text)) << text;
        EXPECT_EQ(Log::Warning, SystemLog::getMinimalLogLevel());
    }
}

TEST_F(LogSettingsNodeTest, ShowsTheLevelInForceWhoeverSetIt)
{
    // Set without going through the node, so the property has to read the current level rather
    // than remember the last text written to it.
    SystemLog::setMinimalLogLevel(Log::Notice);
    EXPECT_EQ("Notice", get(node_, "MinimalLogLevel"));
    EXPECT_STREQ("Unknown", LogSettingsNode::errorLevelTtoString(7));
}

TEST_F(LogSettingsNodeTest, MessagesBelowTheLevelStop)
{
    Log* log = LogPool::getInstance()->getLog("LevelProbe", SystemLog::kFacilityLocal0);
    ASSERT_EQ(BX3_OK, set(node_, "MinimalLogLevel", "error"));
    // Sent first on purpose: if it got through, it would be the datagram received below, and
    // "sent" would not be found in it.
    log->log(Log::Notice, "SW", 0, "dropped");
    log->log(Log::Error, "SW", 0, "sent");
    const std::string datagram = syslog_.receive();
    EXPECT_NE(std::string::npos, datagram.find("sent")) << datagram;
    EXPECT_TRUE(syslog_.nothingArrives());
}

TEST_F(LogSettingsNodeTest, EveryInstanceIsListedOnceUnderAReachableName)
{
    CpuLog::getLog();
    LogPool::getInstance()->getLog("Plain_1", SystemLog::kFacilityLocal0);
    EXPECT_EQ(BX3_OK, listInstances());
    // Listing again must not add anything. The count at the end equals the size of the pool, so
    // each instance has exactly one property.
    EXPECT_EQ(BX3_OK, listInstances());
    Bx3Node* logs = node_.getLogsNode();
    EXPECT_EQ("false", get(*logs, "ZARN_Controller"));
    EXPECT_EQ("false", get(*logs, "Plain_1"));

    PropertyDescriptorList list;
    ASSERT_EQ(BX3_OK, logs->getPropertyList(&list));
    EXPECT_EQ(LogPool::getInstance()->getAllLogs().size(), list.getPropertyCount());
}

TEST_F(LogSettingsNodeTest, InstanceNamesMapToPropertyNames)
{
    // Characters other than letters, digits and underscores become an underscore, one for each
    // byte: the two bytes 0xC3 0xA4 give "__".
    const std::pair<const char*, const char*> cases[] = {{"ZARN-Controller", "ZARN_Controller"},
                                                         {"Plain_1", "Plain_1"},
                                                         {"a b.c", "a_b_c"},
                                                         {"\xC3\xA4x", "__x"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, LogSettingsNode::logPropertyName(c.first)) << c.first;
    }
}

TEST_F(LogSettingsNodeTest, FlagSwitchesAnInstanceBetweenDatagramsAndStdout)
{
    Log* log = LogPool::getInstance()->getLog("Switched", SystemLog::kFacilityLocal0);
    ASSERT_EQ(BX3_OK, listInstances());
    Bx3Node* logs = node_.getLogsNode();

    // From here on messages go to stdout only: the line is captured there and no datagram may
    // arrive. Switching back to "false" restores the datagrams.
    ASSERT_EQ(BX3_OK, set(*logs, "Switched", "true"));
    EXPECT_TRUE(log->getEnabldLoggingToStdOut());
    EXPECT_EQ("true", get(*logs, "Switched"));
    ::testing::internal::CaptureStdout();
    log->log(Log::Notice, "SW", 0, "on stdout");
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("Switched;NOTICE;SW;00000000;on stdout")) << printed;
    EXPECT_TRUE(syslog_.nothingArrives());

    ASSERT_EQ(BX3_OK, set(*logs, "Switched", "false"));
    log->log(Log::Notice, "SW", 0, "as datagram");
    EXPECT_NE(std::string::npos, syslog_.receive().find("as datagram"));
}

TEST_F(LogSettingsNodeTest, RemovedInstanceLeavesAHarmlessProperty)
{
    Log* task = LogPool::getInstance()->getLog("Update-IB3", SystemLog::kFacilityLocal0);
    ASSERT_EQ(BX3_OK, listInstances());
    Bx3Node* logs = node_.getLogsNode();
    ASSERT_EQ("false", get(*logs, "Update_IB3"));

    // An update task ends: it takes its instance out and deletes it.
    ASSERT_TRUE(LogPool::getInstance()->removeLog(task));
    delete task;
    std::string filler(sizeof(SystemLog), '\xff');  // likely to reuse the freed bytes
    // With no instance of that name, reading gives "false" and writing is refused with
    // BX3_NOT_EXISTS.
    EXPECT_EQ("false", get(*logs, "Update_IB3"));
    EXPECT_EQ(BX3_NOT_EXISTS, set(*logs, "Update_IB3", "true"));

    // The next task of that board logs under the same name again.
    Log* next = LogPool::getInstance()->getLog("Update-IB3", SystemLog::kFacilityLocal0);
    // The old property reaches the new instance without another listing, so the two are matched by
    // name and not by a stored pointer.
    EXPECT_EQ(BX3_OK, set(*logs, "Update_IB3", "true"));
    EXPECT_TRUE(next->getEnabldLoggingToStdOut());
    // The instance stays in the shared pool after this test, so its flag is put back.
    next->setEnabldLoggingToStdOut(false);
}
