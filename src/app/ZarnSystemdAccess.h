#pragma once

class ExternalProcess;

// Asks systemd for unit operations. systemctl gets its arguments as a
// vector, never as a shell line, so no text can add a command.
class ZarnSystemdAccess
{
public:
    static constexpr const char* kSystemctl = "/bin/systemctl";

    // "systemctl reload --quiet <unit>", waited for; true on exit status 0.
    static bool reload(const char* unit);

    // "systemctl <verb> <unit>" without waiting, because the operation may
    // stop this daemon. The caller keeps the process to reap it later
    // (hasExited()); true when the command was started.
    static bool startInBackground(ExternalProcess& process, const char* verb, const char* unit);
};
