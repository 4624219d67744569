#pragma once

#include "EventWait.h"

#include <sys/types.h>

#include <string>
#include <vector>

#ifndef ZARN_FRONTPANEL_PATH
#error "ZARN_FRONTPANEL_PATH names the front-panel program under test"
#endif

class CoreProcess;

// The front-panel program as the device runs it beside the daemon: in the
// daemon's network namespace, so that it reaches the daemon at
// 127.0.0.1:6107, from its build folder (the fonts are read from there), on
// Qt's offscreen platform, its simulated input devices in its own folder
// (sandbox()/sim/event3.sock and so on). Its debug output, with every line it sends ("> ")
// and receives ("< ") under "zarn.bx3.wire: ", is kept line by line.
class FrontPanelProcess
{
public:
    explicit FrontPanelProcess(std::string program = ZARN_FRONTPANEL_PATH);
    // Ends a program that still runs and removes its folder.
    ~FrontPanelProcess();
    FrontPanelProcess(const FrontPanelProcess&) = delete;
    FrontPanelProcess& operator=(const FrontPanelProcess&) = delete;

    // In the namespace of the daemon, which must have started once.
    bool start(const CoreProcess& core);
    bool isRunning();
    // SIGTERM and the wait; the exit status, -1 when it did not end in time.
    int terminate(int timeoutMs = kEventPatienceMs);

    // The output so far, whole and one entry per line.
    std::string output() const;
    std::vector<std::string> lines() const;
    int count(const std::string& line) const;
    // Until the line has been written `times` times; a miss shows the output.
    ::testing::AssertionResult waitForLine(const std::string& line, int times = 1,
                                           int timeoutMs = kEventPatienceMs) const;
    // The lines sent to the daemon, in order, without the trace prefix.
    std::vector<std::string> sent() const;
    // The sandbox of its input devices.
    const std::string& sandbox() const { return folder_; }

private:
    std::string program_;
    std::string folder_;
    pid_t pid_ = -1;
    int status_ = 0;
};
