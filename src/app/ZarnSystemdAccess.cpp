/*
 * Runs systemctl as a child process in two ways. The waiting calls hold the child in a local
 * object and let waitFor poll it until it ends or the deadline passes, so they block their thread.
 * The background way leaves the child in an object the caller keeps; SystemdCommand pairs that
 * object with the command's text and a running flag, and relies on poll() being called again later
 * to notice the end and log a failure.
 */
#include "app/ZarnSystemdAccess.h"

#include "runtime/CpuLog.h"
#include "runtime/Log.h"

#include <csignal>
#include <string>
#include <thread>

bool ZarnSystemdAccess::reload(const char* unit, std::chrono::milliseconds timeout)
{
    ExternalProcess process;
    const bool started = process.run(kSystemctl, "systemctl", "reload", "--quiet", unit) == 0;
    return waitFor(process, started, std::string("reload --quiet ") + unit, timeout);
}

bool ZarnSystemdAccess::runAndWait(const char* verb, const char* unit,
                                   std::chrono::milliseconds timeout)
{
    ExternalProcess process;
    const bool started = process.run(kSystemctl, "systemctl", verb, unit) == 0;
    return waitFor(process, started, std::string(verb) + " " + unit, timeout);
}

bool ZarnSystemdAccess::waitFor(ExternalProcess& process, bool started, const std::string& command,
                                std::chrono::milliseconds timeout)
{
    if (!started) {
        // -1 marks a command that never ran and so has no exit status.
        logFailure(command.c_str(), -1);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The exit is tested before the deadline, so a command that ended during the last sleep is
    // judged by its status even if the time is up by then.
    while (!process.hasExited()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            CpuLog::getLog()->log(Log::Error, "Systemd", 0,
                                  "systemctl %s did not end within %lld ms: stopped",
                                  command.c_str(), static_cast<long long>(timeout.count()));
            // Still ours until reaped, so the signal reaches that child.
            (void)process.sendSignal(SIGKILL);
            (void)process.waitForExit();  // -1 only when it was reaped already
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    const int status = process.getLastExitStatus();
    if (status != 0) {
        logFailure(command.c_str(), status);
    }
    return status == 0;
}

bool ZarnSystemdAccess::startInBackground(ExternalProcess& process, const char* verb,
                                          const char* unit)
{
    // A previous command of this process object is reaped first, so that it
    // does not stay a zombie once the object is reused.
    process.hasExited();
    return process.run(kSystemctl, "systemctl", verb, unit) == 0;
}

void ZarnSystemdAccess::logFailure(const char* command, int status)
{
    // The status goes into an unsigned argument as well: the -1 of a failed start becomes
    // 4294967295 there, while the text prints -1.
    CpuLog::getLog()->log(Log::Error, "Systemd", static_cast<unsigned int>(status),
                          "systemctl %s failed with status %d", command, status);
}

bool SystemdCommand::start(const char* verb, const char* unit)
{
    // Takes in a finished earlier run while command_ still holds its text; one line later its
    // failure would be logged under the new command.
    poll();
    command_ = std::string(verb) + " " + unit;
    running_ = ZarnSystemdAccess::startInBackground(process_, verb, unit);
    if (!running_) {
        ZarnSystemdAccess::logFailure(command_.c_str(), -1);
    }
    return running_;
}

bool SystemdCommand::poll()
{
    // running_ drops at the first sight of the end, so later polls do not log the same failure
    // again.
    if (running_ && process_.hasExited()) {
        running_ = false;
        const int status = process_.getLastExitStatus();
        if (status != 0) {
            ZarnSystemdAccess::logFailure(command_.c_str(), status);
        }
    }
    return !running_;
}
