#pragma once

#include "routing/CrosspointHardwareInterface.h"

#include <string>
#include <vector>

// A hardware router that writes every staging call and commit into a log
// (shared with the configurator, so that their order shows) and reports the
// input signals a test sets.
class RecordingRouter : public CrosspointHardwareInterface
{
public:
    explicit RecordingRouter(std::vector<std::string>* calls, unsigned inputs = 24,
                             unsigned outputs = 24)
        : log(calls), signals(inputs, 0), outputs_(outputs)
    {}

    const unsigned char* getInputSignalStatus() override
    {
        ++signalReads;
        return signals.data();
    }
    unsigned getInputPortCount() override { return static_cast<unsigned>(signals.size()); }
    unsigned getOutputPortCount() override { return outputs_; }
    void connect(unsigned int input, unsigned int output) override
    {
        log->push_back("connect(" + std::to_string(input) + "," + std::to_string(output) + ")");
    }
    void disconnect(unsigned int input, unsigned int output) override
    {
        log->push_back("disconnect(" + std::to_string(input) + "," + std::to_string(output) + ")");
    }
    void commit() override { log->push_back("commit()"); }
    void handleSignalPresentChanged(unsigned int /*input*/, bool /*present*/) override {}

    std::vector<std::string>* log;
    // One byte per input, input 1 first.
    std::vector<unsigned char> signals;
    unsigned signalReads = 0;

private:
    unsigned outputs_;
};
