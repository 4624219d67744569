#pragma once

// Collects what the process logs: a syslog reader bound at the sandbox's
// "/dev/log" before the code under test runs.
#include "runtime/DatagramReader.h"
#include "runtime/SystemRoot.h"

#include <string>
#include <vector>

class LogCapture
{
public:
    LogCapture() : reader_(bxr::SystemRoot::resolve("/dev/log")) {}

    // Every message that arrives until the line has been quiet for waitMs.
    std::vector<std::string> drain(int waitMs = 200)
    {
        for (std::string line = reader_.receive(waitMs); !line.empty();
             line = reader_.receive(waitMs)) {
            lines_.push_back(line);
        }
        return lines_;
    }

    // How many of the messages so far contain the text.
    int count(const std::string& text, int waitMs = 200)
    {
        drain(waitMs);
        int found = 0;
        for (const std::string& line : lines_) {
            if (line.find(text) != std::string::npos) {
                ++found;
            }
        }
        return found;
    }

private:
    DatagramReader reader_;
    std::vector<std::string> lines_;
};
