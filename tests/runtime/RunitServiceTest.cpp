#include "runtime/RunitService.h"

#include <gtest/gtest.h>

#include "StandInProgram.h"

namespace {

// The stand-in "sv" records each call and answers from files the test
// writes: "exit-<command>" holds the exit code, "status" the output of "s".
class RunitServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        removeFiles();
        // The script finds its files through the directory of its own path. Without an
        // "exit-<command>" file the test before "&&" fails and the script goes on to exit 0, so
        // success is the default answer.
        installStandIn("/usr/bin/sv",
                       "dir=$(dirname \"$0\")\n"
                       "echo \"$0 $*\" >> \"$dir/calls\"\n"
                       "if [ \"$1\" = s ]; then cat \"$dir/status\" 2>/dev/null; fi\n"
                       "[ -f \"$dir/exit-$1\" ] && exit $(cat \"$dir/exit-$1\")\n"
                       "exit 0");
    }
    // The sandbox lives as long as the test program: what one test left
    // behind must not count in the next, nor a tool in a test without one.
    void TearDown() override { removeFiles(); }
    static void removeFiles()
    {
        const std::filesystem::path directory = bxr::SystemRoot::resolve("/usr/bin");
        // The overloads that take an error code do not throw, so a missing file or directory is no
        // problem here.
        std::error_code ignored;
        for (const char* name : {"sv", "calls", "status"}) {
            std::filesystem::remove(directory / name, ignored);
        }
        for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (entry.path().filename().string().rfind("exit-", 0) == 0) {
                std::filesystem::remove(entry.path(), ignored);
            }
        }
    }
    void answer(const std::string& file, const std::string& content)
    {
        // Opening the stream truncates the file, so a new answer replaces the old one, and empty
        // content for "calls" clears the record.
        std::ofstream(bxr::SystemRoot::resolve("/usr/bin/" + file)) << content;
    }
    std::string calls() { return readSandboxFile("/usr/bin/calls"); }
    std::string tool() { return bxr::SystemRoot::resolve("/usr/bin/sv"); }

    // The name contains spaces and a semicolon on purpose. A shell that parsed it would end the
    // command after "web", and the recorded line would be shorter than expected.
    RunitService service_{"web; rm -rf /"};
};

TEST_F(RunitServiceTest, CommandsRunTheToolWithTheNameAsOneArgument)
{
    struct Case
    {
        // Lambdas without captures convert to plain function pointers, which lets the table hold
        // one call per row.
        int (*call)(RunitService&);
        const char* command;
    };
    const Case cases[] = {
        {[](RunitService& s) { return s.start(); }, "u"},
        {[](RunitService& s) { return s.stop(); }, "d"},
        {[](RunitService& s) { return s.startOnce(); }, "o"},
        {[](RunitService& s) { return s.exit(); }, "e"},
        {[](RunitService& s) { return s.sendSignal(RunitService::Signal::Pause); }, "p"},
        {[](RunitService& s) { return s.sendSignal(RunitService::Signal::Hangup); }, "h"},
        {[](RunitService& s) { return s.sendSignal(RunitService::Signal::User2); }, "2"},
        {[](RunitService& s) { return s.sendSignal(RunitService::Signal::Kill); }, "k"},
    };
    std::string expected;
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(service_), 0) << c.command;
        expected += tool() + " " + c.command + " web; rm -rf /\n";
    }
    EXPECT_EQ(calls(), expected);

    // A failing command gives -1 whatever the tool's exit code was, here 2; check() passes the
    // code on instead.
    answer("exit-u", "2");
    EXPECT_EQ(service_.start(), -1);
}

TEST_F(RunitServiceTest, RestartStopsFirstAndGivesUpWhenStopFails)
{
    EXPECT_EQ(service_.restart(), 0);
    EXPECT_EQ(calls(), tool() + " d web; rm -rf /\n" + tool() + " u web; rm -rf /\n");

    // The record is emptied so that the second restart is judged alone. Its "d" command fails, so
    // no "u" line may follow.
    answer("calls", "");
    answer("exit-d", "1");
    EXPECT_EQ(service_.restart(), -1);
    EXPECT_EQ(calls(), tool() + " d web; rm -rf /\n");
}

TEST_F(RunitServiceTest, CheckGivesTheToolsExitCode)
{
    answer("exit-check", "3");
    EXPECT_EQ(service_.check(), 3);
}

TEST_F(RunitServiceTest, StatusComesFromTheWordBeforeTheFirstColon)
{
    struct Case
    {
        const char* output;
        Service::Status::State state;
    };
    // The first row reports two services, but only the text before the first colon, "run",
    // decides. A word that names no state, such as "warning", gives Fail, and so does empty
    // output.
    const Case cases[] = {
        {"run: web: (pid 812) 35s; run: log: (pid 811) 35s\n", Service::Status::Run},
        {"down: web: 3s, normally up\n", Service::Status::Down},
        {"finish: web: (pid 9) 1s\n", Service::Status::Finish},
        {"timeout: web: (pid 9) 1s\n", Service::Status::Timeout},
        {"fail: web: unable to change to service directory\n", Service::Status::Fail},
        {"warning: web: unable to open supervise/ok\n", Service::Status::Fail},
        {"", Service::Status::Fail},
    };
    Service::Status status;
    for (const Case& c : cases) {
        answer("status", c.output);
        // The call returns 0 for each row, also where the state is Fail, so callers must look at
        // the state to learn the outcome.
        EXPECT_EQ(service_.getStatus(status), 0) << c.output;
        EXPECT_EQ(status.state, c.state) << c.output;
    }
    // The record holds one line for each row, so this searches for the command instead of
    // comparing the whole text.
    EXPECT_NE(calls().find(tool() + " s web; rm -rf /\n"), std::string::npos);
}

// Uses no fixture, so no script is installed. A missing tool gives -1 for the commands but 1 for
// check().
TEST(RunitServiceMissingToolTest, EveryCommandFails)
{
    RunitService service("web");
    EXPECT_EQ(service.start(), -1);
    EXPECT_EQ(service.restart(), -1);
    EXPECT_EQ(service.check(), 1);
    Service::Status status;
    // Set beforehand so that the last line can show that the state was left as it was.
    status.state = Service::Status::Run;
    EXPECT_EQ(service.getStatus(status), 0);
    EXPECT_EQ(status.state, Service::Status::Run);
}

}  // namespace
