#pragma once

#include "routing/CrosspointHardwareInterface.h"

#include <cstdint>

class Gpio;
class Log;
class M21148Driver;

// The VIDEO layer's 24x24 HDMI crosspoint over the two M21148 chips: each
// port's four TMDS lanes are switched two on each chip ("red" and "green"
// on chip #0, "blue" and "clock" on chip #1), on the same lane numbers.
// Connections are staged per output and written into Intermediate Switch
// Config #1 of both chips at commit, which then pulses the update line so
// both chips take the new configuration over at one moment.
//
// The switching path (connect, disconnect, commit) is serialised by the
// physical crosspoint; the LOS poll runs on the timer thread and the lane
// switches on the boards' thread. Each chip access takes that chip driver's
// lock for one driver call. Failures are logged (Error, "HW"); a commit
// returns the outputs whose lanes or take-over failed. Port numbers out of
// range are ignored.
class M21148Crosspoint : public CrosspointHardwareInterface
{
public:
    static constexpr unsigned int PORT_COUNT = 24;
    static constexpr unsigned int kChipCount = 2;
    // How long the update line is held low.
    static constexpr unsigned int kUpdatePulseUs = 10;

    // Copies the two driver pointers (chip #0 first, not owned) and the two
    // lane maps; the base maps are not used. update may be null: commit
    // then strobes each chip instead. Programs nothing.
    M21148Crosspoint(M21148Driver** drivers, Gpio* update, unsigned char* inputBase,
                     unsigned char* inputMap, unsigned char* outputBase, unsigned char* outputMap,
                     Log* log = nullptr);

    const unsigned char* getInputSignalStatus() override { return status_; }
    unsigned getInputPortCount() override { return PORT_COUNT; }
    unsigned getOutputPortCount() override { return PORT_COUNT; }
    void connect(unsigned int input, unsigned int output) override;
    void disconnect(unsigned int input, unsigned int output) override;
    // Also with nothing staged, the chips are told to take their
    // configuration over. A failed lane refuses its output; a failed
    // take-over refuses every output written in this commit.
    RefusedOutputs commit() override;
    void handleSignalPresentChanged(unsigned int, bool) override {}

    // One LOS poll: a port has a signal when none of its four lanes has lost it.
    void handler();

    // index: the port number minus 1 (0-23); all four lanes of the port.
    void switchOffInput(unsigned int index);
    void switchOnInput(unsigned int index);
    void switchOffOutput(unsigned int index);
    void switchOnOutput(unsigned int index);
    void switchInputLaneOnOff(M21148Driver* chip, unsigned char lane, bool on);
    void switchOutputLaneOnOff(M21148Driver* chip, unsigned char lane, bool on);

private:
    // False when a lane was not written.
    bool programOutput(unsigned int chip, unsigned int output);
    // False when the chips may not have taken the configuration over.
    bool takeOver();
    bool pulseUpdateLine();
    void switchPort(unsigned int index, bool input, bool on);

    M21148Driver* drivers_[kChipCount];
    Gpio* update_;
    Log* log_;
    // Written by the poll and read by the layer's refresh, both ticks of the
    // one timer thread.
    unsigned char status_[PORT_COUNT] = {};
    // Element o-1: the input staged or connected to output o, 0 for none.
    unsigned char table_[PORT_COUNT] = {};
    uint32_t dirty_ = 0;
    // Each chip's LOS word of the last read that succeeded; every lane lost
    // until the first poll.
    unsigned long long los_[kChipCount];
    unsigned char inputMap_[2 * PORT_COUNT];
    unsigned char outputMap_[2 * PORT_COUNT];
};
