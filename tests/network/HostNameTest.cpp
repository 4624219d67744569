#include "network/HostName.h"

#include "objecttree/Bx3Node.h"
#include "runtime/SystemRoot.h"
#include "support/SyslogCollector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The store under a NETWORK node of its own, with the file in the test's
// sandbox; every test starts from a store that was never initialised.
class HostNameTest : public ::testing::Test
{
protected:
    HostNameTest()
    {
        HostName::resetInstance();
        std::filesystem::create_directories(bxr::SystemRoot::resolve("/mnt/config"));
        std::filesystem::remove(file());
        HostName::getInstance().hostNameChanged.addDelegate<HostNameTest, &HostNameTest::onChanged>(
            this);
    }
    ~HostNameTest() override { HostName::resetInstance(); }

    static std::string file() { return bxr::SystemRoot::resolve(HostName::kFile); }
    static std::string fileText()
    {
        std::ifstream in(file());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeFile(const std::string& text) { std::ofstream(file()) << text; }

    Bx3ErrorCodes_t set(const std::string& text)
    {
        std::vector<char> value(text.begin(), text.end());
        value.push_back('\0');
        return node_->setPropertyValue("HostName", value.data(),
                                       static_cast<unsigned int>(value.size()));
    }
    std::string get()
    {
        std::string value;
        EXPECT_EQ(node_->getPropertyPointer("HostName")->getValueText(value), BX3_OK);
        return value;
    }
    void onChanged(const std::string& name) { announced_.push_back(name); }

    std::shared_ptr<Bx3Node> node_ = std::make_shared<Bx3Node>("NETWORK");
    std::vector<std::string> announced_;
};

// What avahi can publish as the mDNS host name: one DNS label.
TEST_F(HostNameTest, AcceptsOnlyNamesOfTheRule)
{
    HostName::getInstance().init(node_, "brennix-A1B2C3");
    const std::string longestLabel(63, 'a');
    struct Case
    {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"studio-1", true},
        {"a1", true},
        {"1-2", true},
        {"A--B", true},
        {"1234", true},
        {longestLabel, true},
        {"a", false},
        {"-studio", false},
        {"studio-", false},
        {"studio_1", false},
        {"studio 1", false},
        {"", false},
        {".studio", false},
        // A dot makes two labels, which avahi refuses.
        {"controller.local", false},
        {"ok-name.1", false},
        {"a..b", false},
        {longestLabel + "b", false},
        {std::string(HostName::kMaxLength + 1, 'a'), false},
        {"caf\xC3\xA9", false},
        {"ab\xC3(cd", false},
    };
    std::string current = "brennix-A1B2C3";
    for (const Case& c : cases) {
        announced_.clear();
        writeFile("before\n");
        EXPECT_EQ(set(c.name), c.accepted ? BX3_OK : BX3_INVALID_VALUE) << c.name;
        EXPECT_EQ(HostName::isValidHostName(c.name), c.accepted) << c.name;
        if (c.accepted) {
            current = c.name;
            EXPECT_EQ(get(), c.name);
            EXPECT_EQ(fileText(), c.name + "\n");
            EXPECT_EQ(announced_, std::vector<std::string>{c.name});
        } else {
            // Nothing changes: a name past the limit is not cut into the file.
            EXPECT_EQ(get(), current) << c.name;
            EXPECT_EQ(fileText(), "before\n") << c.name;
            EXPECT_TRUE(announced_.empty()) << c.name;
        }
    }
}

TEST_F(HostNameTest, SettingTheSameNameRewritesAndAnnouncesWithoutAChange)
{
    HostName::getInstance().init(node_, "brennix-A1B2C3");
    const std::shared_ptr<Property> property = node_->getPropertyPointer("HostName");
    ASSERT_EQ(set("studio-1"), BX3_OK);
    property->hasChanged();  // reads and clears the change mark
    writeFile("overwritten\n");
    announced_.clear();
    ASSERT_EQ(set("studio-1"), BX3_OK);
    EXPECT_FALSE(property->hasChanged());
    EXPECT_EQ(fileText(), "studio-1\n");
    EXPECT_EQ(announced_, std::vector<std::string>{"studio-1"});
    EXPECT_STREQ(property->getManual(), "[<text>] User configurable host name of the device.");
}

TEST_F(HostNameTest, LoadsTheStoredNameOrStoresTheDefault)
{
    SyslogCollector syslog(bxr::SystemRoot::resolve("/dev/log"));
    const std::string longSerial(70, 'A');
    struct Case
    {
        const char* stored;  // null: no file
        std::string defaultName;
        std::string name;
        std::string fileAfter;
    };
    const Case cases[] = {
        {nullptr, "brennix-A1B2C3", "brennix-A1B2C3", "brennix-A1B2C3\n"},
        {"", "brennix-A1B2C3", "brennix-A1B2C3", "brennix-A1B2C3\n"},
        {"studio-1\nsecond line\n", "brennix-A1B2C3", "studio-1", "studio-1\n"},
        // Stored before SET refused what avahi cannot publish: kept.
        {"controller.local\n", "brennix-A1B2C3", "controller.local", "controller.local\n"},
        // Against the rule: the property stays empty, the file as it was.
        {"bad_name\n", "brennix-A1B2C3", "", "bad_name\n"},
        // A default from a serial with bytes no host name holds: they are
        // left out, and what is left is stored and published.
        {nullptr,
         "brennix-A1\xFF"
         "2C3",
         "brennix-A12C3", "brennix-A12C3\n"},
        {nullptr, "brennix-A1 B.2_C\xC3\xA9-", "brennix-A1B2C", "brennix-A1B2C\n"},
        {nullptr, "brennix-" + longSerial, "brennix-" + longSerial.substr(0, 55),
         "brennix-" + longSerial.substr(0, 55) + "\n"},
        // Nothing valid is left: no name, nothing stored.
        {nullptr, "-\xFF-", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.defaultName));
        HostName::resetInstance();
        std::filesystem::remove(file());
        if (c.stored != nullptr) {
            writeFile(c.stored);
        }
        auto network = std::make_shared<Bx3Node>("NETWORK");
        HostName::getInstance().init(network, c.defaultName);
        EXPECT_EQ(HostName::getInstance().getHostName(), c.name);
        EXPECT_EQ(fileText(), c.fileAfter);
        ASSERT_NE(network->getPropertyPointer("HostName"), nullptr);
    }
    // The refusal names what was refused: a stored name, or a default that
    // was never stored.
    EXPECT_NE(syslog.waitFor("3;HostName;0x00000000;Stored host name against the rule, none set: "
                             "bad_name"),
              "");
    EXPECT_NE(syslog.waitFor("3;HostName;0x00000000;Default host name against the rule, none "
                             "set: "),
              "");
    for (const std::string& line : syslog.lines()) {
        EXPECT_EQ(line.find("Stored host name against the rule, none set: brennix"),
                  std::string::npos)
            << line;
    }
}

TEST_F(HostNameTest, LeavesTheNodeItWasAddedTo)
{
    HostName::getInstance().init(node_, "brennix-A1B2C3");
    ASSERT_NE(node_->getPropertyPointer("HostName"), nullptr);
    HostName::resetInstance();
    EXPECT_EQ(node_->getPropertyPointer("HostName"), nullptr);
}

}  // namespace
