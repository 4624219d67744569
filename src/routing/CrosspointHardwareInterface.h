#pragma once

#include <vector>

// The switching hardware of one layer: the video crosspoint chips, the audio
// routing in the Ethernet switches, or a stand-in. Changes are staged and
// applied together by commit(), so the hardware changes once per command.
// Ports are counted from 1, inputs and outputs separately.
//
// The routing engine calls it from one thread at a time (under the physical
// crosspoint's mutex); it refers to an implementation and never deletes it.
class CrosspointHardwareInterface
{
public:
    // The outputs whose staged change a commit could not apply, each once,
    // in ascending order. What such an output carries is not known: the
    // hardware may hold the old input, the new one, or neither.
    using RefusedOutputs = std::vector<unsigned int>;

    CrosspointHardwareInterface() = default;
    virtual ~CrosspointHardwareInterface() = default;
    CrosspointHardwareInterface(const CrosspointHardwareInterface&) = delete;
    CrosspointHardwareInterface& operator=(const CrosspointHardwareInterface&) = delete;

    // One byte per input, element i - 1 for input i, nonzero for a signal;
    // getInputPortCount() bytes, owned by the implementation.
    virtual const unsigned char* getInputSignalStatus() = 0;
    virtual unsigned getInputPortCount() = 0;
    virtual unsigned getOutputPortCount() = 0;
    // Stages input -> output, replacing what that output had. Numbers out of
    // range are ignored.
    virtual void connect(unsigned int input, unsigned int output) = 0;
    // Stages clearing the output; input 0 means whatever it carries.
    virtual void disconnect(unsigned int input, unsigned int output) = 0;
    // Applies what is staged; empty when the hardware took every change.
    [[nodiscard]] virtual RefusedOutputs commit() = 0;
    // Nothing in the system acts on it, and the routing engine never calls it.
    virtual void handleSignalPresentChanged(unsigned int input, bool present) = 0;
};
