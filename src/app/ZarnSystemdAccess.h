#pragma once

#include "runtime/ExternalProcess.h"

#include <chrono>
#include <string>

// Asks systemd for unit operations. systemctl gets its arguments as a
// vector, never as a shell line, so no text can add a command. A command
// that fails is logged once with its arguments and exit status.
class ZarnSystemdAccess
{
public:
    static constexpr const char* kSystemctl = "/bin/systemctl";

    // Beyond systemd's own 90 s for a unit to start: a command still
    // running then hangs, and is stopped.
    static constexpr std::chrono::milliseconds kCommandTimeout{120000};
    static constexpr std::chrono::milliseconds kPollInterval{20};

    // "systemctl reload --quiet <unit>", waited for as runAndWait does.
    static bool reload(const char* unit, std::chrono::milliseconds timeout = kCommandTimeout);

    // "systemctl <verb> <unit>", waited for up to timeout; true on exit
    // status 0. One still running then is killed and logged: false.
    static bool runAndWait(const char* verb, const char* unit,
                           std::chrono::milliseconds timeout = kCommandTimeout);

    // "systemctl <verb> <unit>" without waiting, because the operation may
    // stop this daemon. The caller keeps the process to reap it later
    // (hasExited()); true when the command was started.
    static bool startInBackground(ExternalProcess& process, const char* verb, const char* unit);

    static void logFailure(const char* command, int status);

private:
    // The started command's end, up to timeout; one still running then is
    // killed. Failures are logged with the command's arguments.
    static bool waitFor(ExternalProcess& process, bool started, const std::string& command,
                        std::chrono::milliseconds timeout);
};

// One "systemctl <verb> <unit>" run in the background and reaped by poll(),
// which logs once a run that failed.
class SystemdCommand
{
public:
    // False when the command could not be started.
    bool start(const char* verb, const char* unit);
    // Reaps a finished run; true while none runs.
    bool poll();

private:
    ExternalProcess process_;
    std::string command_;
    bool running_ = false;
};
