/*
 * Drives one runit service by running sv as a child process. The state-changing operations map to
 * a short sv command that goes through runCommand() to runTool(), which turns a failed start or
 * wait into -1. check() hands out the tool's own exit code instead, and getStatus() bypasses both
 * helpers to read the tool's output through a pipe.
 */
#include "runtime/RunitService.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "runtime/ExternalProcess.h"

namespace {

// Resolved under the system root by ExternalProcess.
constexpr const char* kTool = "/usr/bin/sv";

struct SignalLetter
{
    RunitService::Signal signal;
    const char* letter;
};

constexpr SignalLetter kSignalLetters[] = {
    {RunitService::Signal::Pause, "p"},     {RunitService::Signal::Continue, "c"},
    {RunitService::Signal::Hangup, "h"},    {RunitService::Signal::Alarm, "a"},
    {RunitService::Signal::Interrupt, "i"}, {RunitService::Signal::Quit, "q"},
    {RunitService::Signal::User1, "1"},     {RunitService::Signal::User2, "2"},
    {RunitService::Signal::Terminate, "t"}, {RunitService::Signal::Kill, "k"},
};

struct StateName
{
    const char* name;
    Service::Status::State state;
};

constexpr StateName kStateNames[] = {
    {"down", Service::Status::Down},     {"run", Service::Status::Run},
    {"finish", Service::Status::Finish}, {"timeout", Service::Status::Timeout},
    {"fail", Service::Status::Fail},
};

}  // namespace

// The || stops at a failed start, so only a tool that is running is waited for, and the exit
// status is read only after a successful wait.
int RunitService::runTool(const char* command)
{
    ExternalProcess tool;
    if (tool.run(kTool, "sv", command, name_) != 0 || tool.waitForExit() != 0) {
        return -1;
    }
    return tool.getLastExitStatus();
}

int RunitService::runCommand(const char* command)
{
    // An exit code such as 1 becomes -1 here, so callers cannot tell a refusal by the tool from a
    // tool that did not start.
    return runTool(command) == 0 ? 0 : -1;
}

int RunitService::start()
{
    return runCommand("u");
}

int RunitService::stop()
{
    return runCommand("d");
}

int RunitService::startOnce()
{
    return runCommand("o");
}

int RunitService::exit()
{
    return runCommand("e");
}

int RunitService::restart()
{
    if (stop() == -1) {
        return -1;
    }
    return start();
}

int RunitService::sendSignal(Signal signal)
{
    for (const SignalLetter& entry : kSignalLetters) {
        if (entry.signal == signal) {
            return runCommand(entry.letter);
        }
    }
    // A value missing from the table fails without running the tool.
    return -1;
}

int RunitService::check()
{
    return runTool("check");
}

int RunitService::getStatus(Status& status)
{
    // The tool is run directly, not through a shell: the service name is
    // an argument, never part of a command line.
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        return -1;
    }
    ExternalProcess tool;
    tool.setStandardOutput(output[1]);
    const int started = tool.run(kTool, "sv", "s", name_);
    // The parent must drop its write end before reading; while a copy is open, read() would not
    // report end of file and the loop would hang.
    close(output[1]);
    if (started != 0) {
        close(output[0]);
        return -1;
    }

    std::string text;
    char buffer[128];
    // Drained before the wait, because a tool blocked on a full pipe would never exit. An
    // interrupted read is retried; other errors keep the text read so far.
    for (;;) {
        const ssize_t count = read(output[0], buffer, sizeof(buffer));
        if (count > 0) {
            text.append(buffer, static_cast<size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    close(output[0]);
    // Only reaps the tool: its answer is the text it wrote.
    (void)tool.waitForExit();

    // "run: web: (pid 42) 7s" gives "run". Without a colon the whole text is the word, so empty
    // output matches no entry and still returns 0.
    const std::string word = text.substr(0, text.find(':'));
    for (const StateName& entry : kStateNames) {
        if (word == entry.name) {
            status.state = entry.state;
            break;
        }
    }
    return 0;
}
