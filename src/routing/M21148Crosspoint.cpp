/*
 * Keeps the wanted routing in table_ and marks changed outputs in dirty_, one bit per output;
 * connect and disconnect touch only these two. commit turns each marked output into lane writes
 * through programOutput, lets takeOver activate them and clears the marks. Apart from that path,
 * handler turns the chips' LOS words into status_, and switchPort enables or disables a port's
 * lanes at once, without staging. The port methods find their lanes through the maps, where port p
 * owns entries 2(p-1) and 2(p-1)+1.
 */
#include "routing/M21148Crosspoint.h"

#include "routing/M21148Driver.h"
#include "routing/Qel24x24CrosspointMap.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/hw/Gpio.h"

#include <time.h>

#include <cstring>

namespace {
// The two lanes of a port on each chip, in the order of the lane maps.
const char* const kLaneColours[M21148Crosspoint::kChipCount][2] = {{"red", "green"},
                                                                   {"blue", "clock"}};

// Holds one chip's driver lock for a scope. Declared inside the loops below, it is released after
// each pass, so other threads can reach the chip between two lanes.
class DriverLock
{
public:
    explicit DriverLock(M21148Driver* driver) : driver_(driver) { driver_->lock(); }
    ~DriverLock() { driver_->unlock(); }
    // A copy would unlock the same driver a second time.
    DriverLock(const DriverLock&) = delete;
    DriverLock& operator=(const DriverLock&) = delete;

private:
    M21148Driver* driver_;
};

// The shift is defined only for lanes below 64; handler rules out kNoLane before it calls this.
bool lost(unsigned long long los, unsigned char lane)
{
    return ((los >> lane) & 1u) != 0;
}
}  // namespace

M21148Crosspoint::M21148Crosspoint(M21148Driver** drivers, Gpio* update, unsigned char*,
                                   unsigned char* inputMap, unsigned char*,
                                   unsigned char* outputMap, Log* log)
    : drivers_{drivers[0], drivers[1]},
      update_(update),
      log_(log != nullptr ? log : CpuLog::getLog()),
      los_{~0ull, ~0ull}
{
    // Each source map must hold at least 48 entries, two per port.
    std::memcpy(inputMap_, inputMap, sizeof(inputMap_));
    std::memcpy(outputMap_, outputMap, sizeof(outputMap_));
}

// Replaces whatever input the output had, so no disconnect is needed first. connect(3, 7) sets
// table_[6] to 3 and bit 6 of dirty_; staging the same pair again marks it for rewriting.
void M21148Crosspoint::connect(unsigned int input, unsigned int output)
{
    if (input == 0 || input > PORT_COUNT || output == 0 || output > PORT_COUNT) {
        return;
    }
    table_[output - 1] = static_cast<unsigned char>(input);
    dirty_ |= 1u << (output - 1);
}

// Input 0 clears the output whatever feeds it; another input must still be the current one. After
// connect(3, 7) and connect(5, 7), disconnect(3, 7) changes nothing, so a late call cannot cut the
// newer connection.
void M21148Crosspoint::disconnect(unsigned int input, unsigned int output)
{
    if (output == 0 || output > PORT_COUNT || input > PORT_COUNT ||
        (input != 0 && input != table_[output - 1])) {
        return;
    }
    table_[output - 1] = 0;
    dirty_ |= 1u << (output - 1);
}

// Writes the output's two lanes on one chip, output 7 through map entries 12 and 13. A failure on
// the first lane does not keep the second from being written.
bool M21148Crosspoint::programOutput(unsigned int chip, unsigned int output)
{
    const unsigned int input = table_[output - 1];
    bool written = true;
    for (unsigned int k = 0; k < 2; ++k) {
        const unsigned int outputLane = outputMap_[2 * (output - 1) + k];
        // Input 0 has no map entry: 2 * (input - 1) would wrap around, so it is replaced by
        // kNoInput before the lookup.
        const unsigned int inputLane =
            input != 0 ? inputMap_[2 * (input - 1) + k] : M21148Driver::kNoInput;
        M21148Driver* driver = drivers_[chip];
        DriverLock guard(driver);
        if (driver->setCrosspoint(0, inputLane, outputLane).hasError()) {
            log_->log(Log::Error, "HW", 0,
                      "XP: Cannot connect input #%u to output #%u on Xp chip #%u (%s)", inputLane,
                      outputLane, chip, kLaneColours[chip][k]);
            written = false;
        }
    }
    return written;
}

CrosspointHardwareInterface::RefusedOutputs M21148Crosspoint::commit()
{
    // A bit mask, so an output that fails on both chips is still reported once.
    uint32_t refused = 0;
    for (unsigned int chip = 0; chip < kChipCount; ++chip) {
        for (unsigned int output = 1; output <= PORT_COUNT; ++output) {
            const uint32_t bit = 1u << (output - 1);
            if ((dirty_ & bit) != 0 && !programOutput(chip, output)) {
                refused |= bit;
            }
        }
    }
    // A lane that failed is not retried: the table keeps the staged state,
    // and the routing engine stages what the output is to carry instead.
    if (!takeOver()) {
        // dirty_ is still needed here and may be cleared only afterwards. The take-over also runs
        // when single lanes failed, so the lanes that were written become active.
        refused |= dirty_;
    }
    dirty_ = 0;
    RefusedOutputs outputs;
    for (unsigned int output = 1; output <= PORT_COUNT; ++output) {
        if ((refused & (1u << (output - 1))) != 0) {
            outputs.push_back(output);
        }
    }
    return outputs;
}

// Without an update line the chips are strobed one after the other, and a failure on the first
// does not hold back the second. The 0 has to match the configuration that programOutput writes.
bool M21148Crosspoint::takeOver()
{
    if (update_ != nullptr) {
        return pulseUpdateLine();
    }
    bool taken = true;
    for (unsigned int chip = 0; chip < kChipCount; ++chip) {
        DriverLock guard(drivers_[chip]);
        if (drivers_[chip]->updateCrosspoint(0).hasError()) {
            log_->log(Log::Error, "HW", chip, "Cannot change XP configuration on chip#%u", chip);
            taken = false;
        }
    }
    return taken;
}

bool M21148Crosspoint::pulseUpdateLine()
{
    // Both chips take the configuration over on the rising edge.
    bool pulsed = true;
    // A failure here does not end the pulse: the line is still driven high below, so it is not
    // left low.
    if (update_->clear().hasError()) {
        log_->log(Log::Error, "HW", 0, "Cannot pull down updateGpio");
        pulsed = false;
    }
    const timespec pulse{0, static_cast<long>(kUpdatePulseUs) * 1000L};
    nanosleep(&pulse, nullptr);
    if (update_->set().hasError()) {
        log_->log(Log::Error, "HW", 1, "Cannot pull up updateGpio");
        pulsed = false;
    }
    return pulsed;
}

void M21148Crosspoint::handler()
{
    for (unsigned int chip = 0; chip < kChipCount; ++chip) {
        DriverLock guard(drivers_[chip]);
        // A failed read keeps the chip's last word.
        if (drivers_[chip]->getLos(&los_[chip]).hasError()) {
            log_->log(Log::Error, "HW", chip, "XP");
        }
    }
    for (unsigned int port = 0; port < PORT_COUNT; ++port) {
        const unsigned char a = inputMap_[2 * port];
        const unsigned char b = inputMap_[2 * port + 1];
        // A port with an unmapped lane counts as having no signal, and the loop below is then
        // skipped.
        bool present = a != Qel24x24CrosspointMap::kNoLane && b != Qel24x24CrosspointMap::kNoLane;
        for (unsigned int chip = 0; present && chip < kChipCount; ++chip) {
            present = !lost(los_[chip], a) && !lost(los_[chip], b);
        }
        status_[port] = present ? 1 : 0;
    }
}

// index counts from 0, unlike the port numbers of connect: index 4 is port 5, entries 8 and 9. A
// lane that fails is logged, and the remaining lanes are still switched.
void M21148Crosspoint::switchPort(unsigned int index, bool input, bool on)
{
    if (index >= PORT_COUNT) {
        return;
    }
    const unsigned char* map = input ? inputMap_ : outputMap_;
    for (M21148Driver* chip : drivers_) {
        for (unsigned int k = 0; k < 2; ++k) {
            const unsigned char lane = map[2 * index + k];
            if (input) {
                switchInputLaneOnOff(chip, lane, on);
            } else {
                switchOutputLaneOnOff(chip, lane, on);
            }
        }
    }
}

void M21148Crosspoint::switchOffInput(unsigned int index)
{
    switchPort(index, true, false);
}

void M21148Crosspoint::switchOnInput(unsigned int index)
{
    switchPort(index, true, true);
}

void M21148Crosspoint::switchOffOutput(unsigned int index)
{
    switchPort(index, false, false);
}

void M21148Crosspoint::switchOnOutput(unsigned int index)
{
    switchPort(index, false, true);
}

void M21148Crosspoint::switchInputLaneOnOff(M21148Driver* chip, unsigned char lane, bool on)
{
    DriverLock guard(chip);
    // The driver refuses a lane of 48 or more without logging it, so this message is the only
    // trace of such a call.
    if (chip->setReceiverEnabled(lane, on).hasError()) {
        log_->log(Log::Error, "HW", 0, "XP: Cannot switch %s input lane %u", on ? "on" : "off",
                  static_cast<unsigned int>(lane));
    }
}

void M21148Crosspoint::switchOutputLaneOnOff(M21148Driver* chip, unsigned char lane, bool on)
{
    DriverLock guard(chip);
    if (chip->setTransmitterEnabled(lane, on).hasError()) {
        log_->log(Log::Error, "HW", 0, "XP: Cannot switch %s output lane %u", on ? "on" : "off",
                  static_cast<unsigned int>(lane));
    }
}
