#pragma once

#include "routing/CrosspointHardwareInterface.h"

#include <vector>

class Log;

// A layer's switching hardware before the real one is wired: it stages
// nothing, logs each connect and each commit with nothing staged at Debug,
// and reports no input signal. The composition root swaps it for the real
// router of the layer.
class StandInCrosspoint : public CrosspointHardwareInterface
{
public:
    // The log and the tag are those of the hardware it stands in for.
    StandInCrosspoint(unsigned inputs, unsigned outputs, Log* log, const char* tag);
    ~StandInCrosspoint() override;

    const unsigned char* getInputSignalStatus() override { return signals_.data(); }
    unsigned getInputPortCount() override { return inputs_; }
    unsigned getOutputPortCount() override { return outputs_; }
    void connect(unsigned int input, unsigned int output) override;
    void disconnect(unsigned int input, unsigned int output) override;
    // Takes every change.
    RefusedOutputs commit() override;
    void handleSignalPresentChanged(unsigned int, bool) override {}

private:
    unsigned inputs_;
    unsigned outputs_;
    Log* log_;
    const char* tag_;
    std::vector<unsigned char> signals_;
    // Changes asked for since the last commit.
    unsigned staged_ = 0;
};
