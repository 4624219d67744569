/*
 * Accepts switching requests within its port ranges, counts them until the next commit and refuses
 * no output.
 */
#include "routing/StandInCrosspoint.h"

#include "runtime/Log.h"

// Ports are numbered from 1, so the zeroed signal array has one entry more than there are inputs,
// which keeps the last port number a valid index.
StandInCrosspoint::StandInCrosspoint(unsigned inputs, unsigned outputs, Log* log, const char* tag)
    : inputs_(inputs), outputs_(outputs), log_(log), tag_(tag), signals_(inputs + 1u, 0)
{}

StandInCrosspoint::~StandInCrosspoint() = default;

void StandInCrosspoint::connect(unsigned int input, unsigned int output)
{
    if (input == 0 || input > inputs_ || output == 0 || output > outputs_) {
        return;
    }
    ++staged_;
    log_->log(Log::Debug, tag_, 0, "Audio XP: --> connect input port %d to output port %d",
              static_cast<int>(input), static_cast<int>(output));
}

void StandInCrosspoint::disconnect(unsigned int, unsigned int output)
{
    if (output != 0 && output <= outputs_) {
        ++staged_;
    }
}

CrosspointHardwareInterface::RefusedOutputs StandInCrosspoint::commit()
{
    if (staged_ == 0) {
        log_->log(Log::Debug, tag_, 0, "Audio XP: <-- empty commit");
    }
    // Starts the count afresh for the next batch.
    staged_ = 0;
    return {};
}
