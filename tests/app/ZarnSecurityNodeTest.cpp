/*
 * Exercises ZarnSecurityNode on a fresh system root, with systemctl replaced by a script that
 * notes its arguments. The node works through two files: a user file with the one web login, and a
 * lighttpd configuration whose presence means secure mode. init() creates the user file if it is
 * missing and takes SecureMode from the presence of the configuration. setUserPassword rewrites
 * the user file at once, whereas a changed SecureMode stays in memory until applySettings writes
 * or removes the configuration and reloads the server.
 */
#include "app/ZarnSecurityNode.h"

#include "app/FreshSystemRoot.h"
#include "app/ZarnSystemdAccess.h"
#include "objecttree/Property.h"
#include "runtime/StandInProgram.h"
#include "runtime/SystemRoot.h"
#include "support/SyslogCollector.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Compared byte for byte with what the node writes, so a change to the node's text, even in
// spacing, must be made here too. The last three literals join into a single auth.require line.
const char* const kSecureConfig =
    "server.modules += (\"mod_authn_file\")\n"
    "auth.backend = \"plain\"\n"
    "auth.backend.plain.userfile = \"/etc/lighttpd/lighttpd-plain.user\"\n"
    "auth.require = ( \"\" => ( \"method\" => \"basic\", \"realm\" => \"embedded web\", "
    "\"require\" => "
    "\"valid-user\" ) )\n";

class ZarnSecurityNodeTest : public ::testing::Test
{
protected:
    // Creates the folders for both files; the final x is just a name that makes prepare() create
    // the path above it. The script is installed for every test, so no test runs the real
    // systemctl.
    ZarnSecurityNodeTest()
    {
        root_.prepare("/etc/lighttpd/lighttpd.conf.d/x");
        systemctlExits(0);
    }

    // systemctl records its arguments and ends with the given status.
    void systemctlExits(int status)
    {
        // Calling this again replaces the script but keeps the log, since the script appends. Each
        // run adds one line with its arguments separated by spaces.
        installStandIn(ZarnSystemdAccess::kSystemctl, "echo \"$*\" >> \"" + root_.path() +
                                                          "/systemctl.log\"\nexit " +
                                                          std::to_string(status));
    }
    std::string systemctlRuns() { return read(root_.path() + "/systemctl.log"); }

    static std::string read(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string. An empty systemctlRuns()
        // therefore means that the command has not run, but where a missing file and an empty one
        // must be told apart, tests use exists().
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    // Returns just the error code; the text a method puts in result is dropped.
    Bx3ErrorCodes_t call(const char* method, const char* arguments)
    {
        char result[64] = "";
        return node_.callMethod(method, arguments, result, sizeof(result));
    }
    Bx3ErrorCodes_t setSecureMode(const char* value)
    {
        // setPropertyValue() is given a writable buffer, so the literal is copied. Up to 15
        // characters fit, enough for "true" and "false".
        char text[16];
        snprintf(text, sizeof(text), "%s", value);
        return node_.setPropertyValue("SecureMode", text, sizeof(text));
    }
    std::string secureMode()
    {
        std::string value;
        EXPECT_EQ(node_.getProperty("SecureMode")->getValueText(value), BX3_OK);
        return value;
    }

    // Declared before the node so that the root is set up first and removed last. The node's
    // constructor runs before the fixture has made the folders; the files matter from init() on.
    FreshSystemRoot root_;
    ZarnSecurityNode node_;
};

TEST_F(ZarnSecurityNodeTest, FirstStartWritesTheFactoryPasswordForTheOwnerOnly)
{
    EXPECT_EQ(node_.init(), 0);
    const std::string userFile = ZarnSecurityNode::userFilePath();
    // The doubled slash is part of the path the node returns. The comparison is by text, so it has
    // to stay here as long as the node builds it that way.
    EXPECT_EQ(userFile, root_.path() + "/etc/lighttpd//lighttpd-plain.user");
    EXPECT_EQ(read(userFile),
              std::string("operator:") + ZarnSecurityNode::kFactoryDefaultPassword + "\n");
    EXPECT_EQ(std::string(ZarnSecurityNode::kFactoryDefaultPassword).size(), 8u);
    struct stat info;
    ASSERT_EQ(stat(userFile.c_str(), &info), 0);
    // The mask strips the file type from st_mode and leaves the permission bits: read and write
    // for the owner, nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(secureMode(), "false");
    // Nothing but the user file was left in the directory.
    int entries = 0;
    // The iterator does not descend, and lighttpd.conf.d is a folder, so the count is 1. A
    // temporary file left over from writing would make it 2.
    for (const auto& entry : std::filesystem::directory_iterator(root_.path() + "/etc/lighttpd")) {
        entries += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(ZarnSecurityNodeTest, TheInstallationChoosesTheFactoryPassword)
{
    struct Case
    {
        const char* setting;
        std::string expected;
    };
    // One trailing newline is cut off, and the file may also end without one; spaces are kept. A
    // colon would be read as the separator between user and password, and an empty text or a
    // control character such as tab is no password either: these three fall back to the built-in
    // one.
    const Case cases[] = {
        {"Cust0mer\n", "Cust0mer"},
        {"with spaces", "with spaces"},
        {"bad:colon\n", ZarnSecurityNode::kFactoryDefaultPassword},
        {"\n", ZarnSecurityNode::kFactoryDefaultPassword},
        {"tab\there", ZarnSecurityNode::kFactoryDefaultPassword},
    };
    const std::string setting = root_.prepare(ZarnSecurityNode::kFactoryPasswordSetting);
    for (const Case& c : cases) {
        // The unnamed stream truncates the file and closes it at the end of the statement, so the
        // next line reads the complete text of this case and nothing of the one before.
        std::ofstream(setting) << c.setting;
        EXPECT_EQ(ZarnSecurityNode::factoryDefaultPassword(), c.expected) << c.setting;
    }
}

TEST_F(ZarnSecurityNodeTest, AnExistingUserFileIsNeverRewrittenAtStart)
{
    const std::string userFile = ZarnSecurityNode::userFilePath();
    // Not even a valid user line: init() must leave the content alone whatever it is, or a restart
    // would undo the user's password.
    std::ofstream(userFile) << "whatever the user left";
    std::ofstream(ZarnSecurityNode::secureConfigPath()) << kSecureConfig;
    node_.init();
    EXPECT_EQ(read(userFile), "whatever the user left");
    EXPECT_EQ(secureMode(), "true");
}

// A folder in place of either file opens as a file would, but holds
// nothing: the log names the file and the fault, and the folder is left.
TEST(ZarnSecurityNodeFiles, AFolderInPlaceOfAFileIsNamedInTheLog)
{
    const std::string factoryLine =
        std::string("operator:") + ZarnSecurityNode::kFactoryDefaultPassword + "\n";
    // Bound before the test's own root: the log stays the program's.
    SyslogCollector syslog(bxr::SystemRoot::resolve("/dev/log"));
    {
        // Each block has its own root, so the second starts without the user file that the first
        // one wrote.
        FreshSystemRoot root;
        root.prepare("/etc/lighttpd/lighttpd.conf.d/x");
        // prepare() creates the folders above the setting; this call then makes the setting itself
        // a folder.
        std::filesystem::create_directories(
            root.prepare(ZarnSecurityNode::kFactoryPasswordSetting));
        EXPECT_EQ(ZarnSecurityNode().init(), 0);
        // The built-in password takes over, and an empty result from waitFor() would mean that the
        // line was not logged.
        EXPECT_NE(syslog.waitFor("2;SW;0x00000000;Unusable /etc/zarn/factory-web-password (Is a "
                                 "directory), using the built-in password"),
                  "");
        std::ifstream in(ZarnSecurityNode::userFilePath());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), factoryLine);
    }
    {
        FreshSystemRoot root;
        root.prepare("/etc/lighttpd/lighttpd.conf.d/x");
        const std::string userFile = ZarnSecurityNode::userFilePath();
        std::filesystem::create_directories(userFile);
        // Still 0: an unusable user file is reported in the log but does not keep the node from
        // starting.
        EXPECT_EQ(ZarnSecurityNode().init(), 0);
        EXPECT_NE(syslog.waitFor("3;SW;0x00000000;Unusable web user file " + userFile +
                                 " (Is a directory): in secure mode no one can log in"),
                  "");
        EXPECT_TRUE(std::filesystem::is_directory(userFile));
    }
}

TEST_F(ZarnSecurityNodeTest, SetUserPasswordReplacesTheOneLine)
{
    node_.init();
    // The comma and the space show that the argument text is taken whole as one password and not
    // split.
    EXPECT_EQ(call("setUserPassword", "s3cret, with comma"), BX3_OK);
    EXPECT_EQ(read(ZarnSecurityNode::userFilePath()), "operator:s3cret, with comma\n");
    EXPECT_EQ(call("setUserPassword", "again"), BX3_OK);
    EXPECT_EQ(read(ZarnSecurityNode::userFilePath()), "operator:again\n");
    // Setting the password does not reload the web server.
    EXPECT_EQ(systemctlRuns(), "");
}

TEST_F(ZarnSecurityNodeTest, PasswordsThatWouldChangeTheFileAreRefused)
{
    node_.init();
    const std::string before = read(ZarnSecurityNode::userFilePath());
    // An empty text, the separator of the user file, both line-end characters, another control
    // character and DEL. The \x7f stands last because a hex escape would swallow hex digits that
    // follow it.
    const char* const refused[] = {"", "a:b", "line\nbreak", "cr\rhere", "tab\tin", "del\x7f"};
    for (const char* password : refused) {
        EXPECT_EQ(call("setUserPassword", password), BX3_INVALID_VALUE) << password;
    }
    // The refusal comes before the file is touched, so the old password stays valid.
    EXPECT_EQ(read(ZarnSecurityNode::userFilePath()), before);
}

TEST_F(ZarnSecurityNodeTest, AnUnwritableUserFileIsAnInternalError)
{
    // With the folder gone the user file can be neither created nor replaced.
    std::filesystem::remove_all(root_.path() + "/etc/lighttpd");
    EXPECT_EQ(node_.init(), 0);  // the node is built all the same
    EXPECT_EQ(call("setUserPassword", "new"), BX3_INTERNAL_ERROR);
}

TEST_F(ZarnSecurityNodeTest, SecureModeTakesEffectOnlyWithApplySettings)
{
    node_.init();
    EXPECT_EQ(setSecureMode("true"), BX3_OK);
    EXPECT_FALSE(exists(ZarnSecurityNode::secureConfigPath()));
    EXPECT_EQ(systemctlRuns(), "");

    EXPECT_EQ(call("applySettings", ""), BX3_OK);
    EXPECT_EQ(read(ZarnSecurityNode::secureConfigPath()), kSecureConfig);
    EXPECT_EQ(systemctlRuns(), "reload --quiet lighttpd\n");

    // After a restart the mode comes from the file.
    ZarnSecurityNode restarted;
    restarted.init();
    std::string value;
    EXPECT_EQ(restarted.getProperty("SecureMode")->getValueText(value), BX3_OK);
    EXPECT_EQ(value, "true");

    EXPECT_EQ(setSecureMode("false"), BX3_OK);
    EXPECT_EQ(call("applySettings", ""), BX3_OK);
    EXPECT_FALSE(exists(ZarnSecurityNode::secureConfigPath()));
    // One reload for each applied change, so two lines after switching on and off again.
    EXPECT_EQ(systemctlRuns(), "reload --quiet lighttpd\nreload --quiet lighttpd\n");
}

TEST_F(ZarnSecurityNodeTest, SwitchingOffWhatIsOffRunsNothing)
{
    node_.init();
    // No configuration exists and none is wanted, so there is no change the server would have to
    // load.
    EXPECT_EQ(call("applySettings", ""), BX3_OK);
    EXPECT_EQ(systemctlRuns(), "");
}

TEST_F(ZarnSecurityNodeTest, FailuresOfTheFileOrTheReloadAreReported)
{
    node_.init();
    setSecureMode("true");

    // The file is written before the reload, so a failing reload still leaves secure mode
    // configured for the next start of the server.
    systemctlExits(1);
    EXPECT_EQ(call("applySettings", ""), BX3_INTERNAL_ERROR);
    EXPECT_EQ(read(ZarnSecurityNode::secureConfigPath()), kSecureConfig);  // the change stays

    // Takes the configuration away along with its folder, so the node can no longer write it.
    std::filesystem::remove_all(root_.path() + "/etc/lighttpd/lighttpd.conf.d");
    // The failed reload above is already in the log. Without removing it, the empty result below
    // could not prove that no second reload was tried.
    std::filesystem::remove(root_.path() + "/systemctl.log");
    EXPECT_EQ(call("applySettings", ""), BX3_INTERNAL_ERROR);
    EXPECT_EQ(systemctlRuns(), "");  // no reload without the file

    // applySettings takes no argument, so even a single word is refused for its count.
    EXPECT_EQ(call("applySettings", "now"), BX3_ILLEGAL_PARAMETER_COUNT);
}

}  // namespace
