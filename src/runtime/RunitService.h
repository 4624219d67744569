#pragma once

#include <string>

#include "runtime/Service.h"

// A runit service, controlled through "/usr/bin/sv". Each operation runs the
// tool and waits for it: 0 when it exited with 0, else -1.
class RunitService : public Service
{
public:
    enum class Signal {
        Pause,
        Continue,
        Hangup,
        Alarm,
        Interrupt,
        Quit,
        User1,
        User2,
        Terminate,
        Kill,
    };

    explicit RunitService(std::string name) : name_(std::move(name)) {}

    [[nodiscard]] int start() override;
    // stop(), then start() unless stop failed.
    [[nodiscard]] int restart() override;
    [[nodiscard]] int stop() override;
    [[nodiscard]] int startOnce() override;
    [[nodiscard]] int exit() override;
    [[nodiscard]] int sendSignal(Signal signal);

    // The tool's exit code for "check", -1 when it could not be run.
    [[nodiscard]] int check();

    // Reads "sv s": the text before the first ":" gives the state; an
    // unknown text leaves it unchanged. -1 when the tool could not be run.
    int getStatus(Status& status) override;

    const std::string& getName() const { return name_; }

private:
    // The tool's exit code, or -1 when it could not be started or waited for.
    [[nodiscard]] int runTool(const char* command);
    [[nodiscard]] int runCommand(const char* command);

    std::string name_;
};
