#pragma once

#include "support/WaitTimeout.h"

#include <string>

// A test's hand on the simulated chassis while the daemon runs: one command
// line to "<sandbox>/sim/control.sock" per call, one connection each, as
// the chassis serves one client at a time.
class ChassisControl
{
public:
    explicit ChassisControl(const std::string& sandbox);

    // The reply without its line end ("ok", "ok <value>", "error <reason>");
    // "" when the socket cannot be reached or no reply came within the
    // common deadline.
    std::string send(const std::string& command, int timeoutMs = kTestWaitMs) const;
    // A register as the chip holds it (peek("i2c-2", "20", "06")); -1 when
    // the chassis does not answer "ok <hex>".
    int peek(const std::string& bus, const std::string& chip, const std::string& reg) const;

private:
    std::string path_;
};
