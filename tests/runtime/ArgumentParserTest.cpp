/*
 * Runs ArgumentParser over command lines built in memory and checks the result, the stored values
 * and what gets logged. RecordingLog takes the place of a real log and keeps each message as
 * formatted text, while CommandLine owns writable strings and an argv array pointing into them.
 * The parameterised suite covers result and message for one line at a time; the fixture tests
 * cover lookup by name and index, the help text and the abort on an unknown name. Stored values
 * are pointers into argv, so a CommandLine has to live until the last value has been read.
 */
#include "runtime/ArgumentParser.h"

#include "runtime/Log.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Entry
{
    Log::Level level;
    std::string tag;
    unsigned code;
    std::string message;
};

class RecordingLog : public Log
{
public:
    // The implicit this counts as parameter 1 for the format attribute, so the format string is
    // number 5 and the variadic arguments begin at 6.
    void log(Level level, const char* tag, unsigned int code, const char* format, ...) override
        __attribute__((format(printf, 5, 6)))
    {
        // vsnprintf cuts a message at 511 characters and always terminates it, so an expected text
        // has to be shorter than that.
        char text[512];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        entries.push_back({level, tag, code, text});
    }
    std::vector<Entry> entries;
};

// Columns are the name that is matched after "--", the text printed in help and in the
// missing-option message, the description, whether a parameter follows, and whether the option is
// required. Order matters: getValue takes the row index, and a missing parameter is logged with
// it, so dbpath has to stay at index 1.
const ArgumentParser::Option kOptions[] = {
    {"usrif", "--usirf enp3s0", "User ethernet interface name", true, true},
    {"dbpath", "--dbpath /var/db.sqlite3", "Location of the database", true, false},
    {"boardemu", "--boardemu", "Enables board emulation by shifting board IPs", false, false},
    {"enctrl", "--enctrl", "Enables the internal control VLAN network on UP1-3", false, false},
};
constexpr unsigned kOptionCount = sizeof(kOptions) / sizeof(kOptions[0]);

// argv as main receives it: writable texts, program name first.
class CommandLine
{
public:
    explicit CommandLine(std::vector<std::string> args) : texts_(std::move(args))
    {
        // The program name has to go in before any pointer is taken, because an insertion can move
        // the strings and leave argv_ dangling.
        texts_.insert(texts_.begin(), "core");
        for (auto& text : texts_) {
            // For an empty string, &text[0] is still valid and points at the terminator, which the
            // case with an empty argument relies on.
            argv_.push_back(&text[0]);
        }
        // argv ends in a null pointer as it does for main; argc() counts texts_, so this entry
        // isn't included.
        argv_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(texts_.size()); }
    char** argv() { return argv_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> argv_;
};

// One row of the table below: the arguments without the program name, the expected return value
// and the single expected log entry. With a null message, code isn't compared.
struct ParseCase
{
    std::vector<std::string> args;
    int result;
    const char* message;  // null: nothing logged
    unsigned code;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ParseCase. A failing case is then shown as its command line and not as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << "core";
    for (const auto& a : c.args) {
        *os << " " << a;
    }
}

class ArgumentParserParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ArgumentParserParse, ResultAndTheOneMessage)
{
    const ParseCase& c = GetParam();
    RecordingLog log;
    ArgumentParser parser(kOptions, kOptionCount, &log);
    CommandLine line(c.args);
    ::testing::internal::CaptureStdout();
    // Standard output is captured around this call and dropped, so text printed for the help cases
    // doesn't mix with the test report.
    int result = parser.parse(line.argc(), line.argv());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.result, result);
    if (c.message == nullptr) {
        EXPECT_TRUE(log.entries.empty());
        return;
    }
    // ASSERT rather than EXPECT, because the lines below index entries[0] and must not run on an
    // empty vector.
    ASSERT_EQ(1u, log.entries.size());
    EXPECT_EQ(c.message, log.entries[0].message);
    EXPECT_EQ(Log::Error, log.entries[0].level);
    EXPECT_EQ("ArgumentParser", log.entries[0].tag);
    EXPECT_EQ(c.code, log.entries[0].code);
}

// Codes count in two ways. In "--usrif eth0 -x" the program name is position 0, so the unknown
// argument is logged with 3; in "--usrif eth0 --dbpath" the option also sits at position 3 but is
// logged with 1, its table row. The first error ends parsing, and required options are checked
// only after the arguments themselves, so a lone "-x" reports the invalid argument and not the
// missing option.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArgumentParserParse,
    ::testing::Values(
        ParseCase{{}, -1, "Missing option: --usirf enp3s0", 0},
        ParseCase{{"--boardemu", "--dbpath", "x"}, -1, "Missing option: --usirf enp3s0", 0},
        ParseCase{{"--usrif", "eth0"}, 0, nullptr, 0},
        ParseCase{{"--usrif", "eth0", "--dbpath", "/db", "--enctrl", "--boardemu"}, 0, nullptr, 0},
        // position in argv for unknown arguments
        ParseCase{{"-x"}, -1, "Invalid argument: -x", 1},
        ParseCase{{"x"}, -1, "Invalid argument: x", 1},
        ParseCase{{"-"}, -1, "Invalid argument: -", 1},
        ParseCase{{"--"}, -1, "Invalid argument: --", 1},
        ParseCase{{""}, -1, "Invalid argument: ", 1},
        ParseCase{{"--USRIF", "eth0"}, -1, "Invalid argument: --USRIF", 1},
        ParseCase{{"--usrifx", "eth0"}, -1, "Invalid argument: --usrifx", 1},
        ParseCase{{"--usrif", "eth0", "-x"}, -1, "Invalid argument: -x", 3},
        // table index for a missing parameter
        ParseCase{{"--dbpath"}, -1, "--dbpath needs a parameter", 1},
        ParseCase{{"--usrif"}, -1, "--usrif needs a parameter", 0},
        ParseCase{{"--usrif", "eth0", "--dbpath"}, -1, "--dbpath needs a parameter", 1},
        // help stops at once: nothing after it is examined
        ParseCase{{"--help"}, -1, nullptr, 0},
        ParseCase{{"--usrif", "eth0", "--help", "-x"}, -1, nullptr, 0},
        ParseCase{{"-x", "--help"}, -1, "Invalid argument: -x", 1}));

class ArgumentParserTest : public ::testing::Test
{
protected:
    RecordingLog log_;
    // Declared after log_ so that the log is already constructed when its address is passed and
    // outlives the parser.
    ArgumentParser parser_{kOptions, kOptionCount, &log_};
};

// "--boardemu" directly after "--dbpath" is consumed as its value, so the boardemu flag itself
// stays unset and reads as null.
TEST_F(ArgumentParserTest, AParameterOptionTakesTheNextArgumentWhateverItLooksLike)
{
    CommandLine line({"--usrif", "eth0", "--dbpath", "--boardemu"});
    ASSERT_EQ(0, parser_.parse(line.argc(), line.argv()));
    EXPECT_STREQ("eth0", parser_.getValueByName("usrif"));
    EXPECT_STREQ("--boardemu", parser_.getValueByName("dbpath"));
    EXPECT_EQ(nullptr, parser_.getValueByName("boardemu"));
    EXPECT_EQ(nullptr, parser_.getValueByName("enctrl"));
}

TEST_F(ArgumentParserTest, ValuesPointIntoArgv)
{
    // With the program name at 0, "--boardemu" is argv[1], the two "--usrif" values are argv[3]
    // and argv[5], and the later one wins. EXPECT_EQ on char pointers compares addresses, which
    // proves that the parser stored no copy.
    CommandLine line({"--boardemu", "--usrif", "eth0", "--usrif", "eth1"});
    ASSERT_EQ(0, parser_.parse(line.argc(), line.argv()));
    // A flag's value is its own argument; a repeated option keeps the later value.
    EXPECT_EQ(line.argv()[1], parser_.getValueByName("boardemu"));
    EXPECT_EQ(line.argv()[5], parser_.getValueByName("usrif"));
    EXPECT_STREQ("eth1", parser_.getValue(0));
    EXPECT_EQ(nullptr, parser_.getValue(1));
    // kOptionCount is one past the last valid index; such an index yields null instead of reading
    // beyond the table.
    EXPECT_EQ(nullptr, parser_.getValue(kOptionCount));
}

TEST_F(ArgumentParserTest, ARequiredOptionThatWasNotGivenReadsAsNull)
{
    CommandLine line({});
    ASSERT_EQ(-1, parser_.parse(line.argc(), line.argv()));
    EXPECT_EQ(nullptr, parser_.getValueByName("usrif"));
}

TEST_F(ArgumentParserTest, HelpPrintsTheUsageTable)
{
    ::testing::internal::CaptureStdout();
    parser_.printHelp("core");
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string expected = "Usage: core [OPTIONS]\n\n";
    char line[256];
    const char* rows[][2] = {{"Option", "Description"},
                             {"--help", "Show this message"},
                             {"--usirf enp3s0", "User ethernet interface name"},
                             {"--dbpath /var/db.sqlite3", "Location of the database"},
                             {"--boardemu", "Enables board emulation by shifting board IPs"},
                             {"--enctrl", "Enables the internal control VLAN network on UP1-3"}};
    for (const auto& row : rows) {
        // The first column is left-aligned and padded to 40 characters, so "Option" is followed by
        // 34 spaces. The "--help" row comes from the parser, as kOptions has no such entry.
        snprintf(line, sizeof(line), "%-40s%s\n", row[0], row[1]);
        expected += line;
    }
    EXPECT_EQ(expected, out);
    // Repeats the start of the table with the padding written out, independent of the format
    // string used above; position 0 means that nothing is printed before it.
    EXPECT_EQ(
        0u,
        out.find("Usage: core [OPTIONS]\n\nOption                                  Description\n"));
}

// An unknown name is treated as a programming error, unlike a known option that wasn't given,
// which reads as null. The call runs in a child process, whose standard error has to contain the
// message.
TEST(ArgumentParserDeathTest, AskingForANameOutsideTheTableStops)
{
    RecordingLog log;
    ArgumentParser parser(kOptions, kOptionCount, &log);
    EXPECT_DEATH(parser.getValueByName("usrf"), "Unknown command line argument requested!");
}

}  // namespace
