#pragma once

#include "routing/CrosspointHardwareInterface.h"

#include <deque>
#include <string>
#include <vector>

// A hardware router that writes every staging call and commit into a log
// (shared with the configurator, so that their order shows) and reports the
// input signals a test sets; it refuses the outputs a test names.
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
    // Each commit answers the first of `refusals` and drops it; none left:
    // every change taken.
    RefusedOutputs commit() override
    {
        log->push_back("commit()");
        if (refusals.empty()) {
            return {};
        }
        RefusedOutputs refused = refusals.front();
        refusals.pop_front();
        return refused;
    }
    void handleSignalPresentChanged(unsigned int /*input*/, bool /*present*/) override {}

    std::vector<std::string>* log;
    // One byte per input, input 1 first.
    std::vector<unsigned char> signals;
    unsigned signalReads = 0;
    std::deque<RefusedOutputs> refusals;

private:
    unsigned outputs_;
};
