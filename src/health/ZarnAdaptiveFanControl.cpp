/*
 * Turns temperature texts into fan duties. Each text becomes a drive from 0 to 1, the largest
 * drive among the chosen health children wins, and getPwmByFanDrive maps it onto the duty range of
 * the fans concerned. The motherboard calculation also consults the board link and the board
 * states, and two process-wide atomics remember which forcing was last logged, because the objects
 * themselves are short-lived.
 */
#include "health/ZarnAdaptiveFanControl.h"

#include "app/ZarnNodeStructure.h"
#include "health/HealthBoardSource.h"
#include "health/HealthLog.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyDescriptorList.h"
#include "runtime/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only the "TimerService" thread calculates, but a test's thread may too.
std::atomic<bool> communicationLost{false};
// The number of unreachable boards last logged, 0 when none; calculateHsmbPwm also decides by it
// whether to force full drive.
std::atomic<uint8_t> unreachableReported{0};

constexpr const char* kTag = "FANCONTROL";
constexpr const char* kTemperaturePrefix = "Temperature";
// Outside these a temperature is taken for a sensor fault.
constexpr float kLowestValid = 0.0f;
constexpr float kHighestValid = 200.0f;

// Rises from 0 to 1 near the top of the warning band. With limits 0 and 65, lo is min(55, 55.25) =
// 55 and hi is min(63, 61.75) = 61.75, so 58 degrees gives 3 / 6.75, about 0.44. The caller
// ensures warningLow < warningHigh, which keeps hi above lo and the divisor positive.
float rampDrive(float t, float warningLow, float warningHigh)
{
    const double band = static_cast<double>(warningHigh - warningLow);
    const float hi = std::min(warningHigh - 2.0f,
                              static_cast<float>(static_cast<double>(warningLow) + 0.95 * band));
    const float lo = std::min(warningHigh - 10.0f,
                              static_cast<float>(static_cast<double>(warningLow) + 0.85 * band));
    if (t <= lo) {
        return 0.0f;
    }
    if (t >= hi) {
        return 1.0f;
    }
    return (t - lo) / (hi - lo);
}

}  // namespace

ZarnAdaptiveFanControl::ZarnAdaptiveFanControl(std::shared_ptr<Bx3Node> health)
    : health_(health ? std::move(health) : ZarnNodeStructure::getInstance()->getHealthNode())
{}

void ZarnAdaptiveFanControl::resetReportedState()
{
    communicationLost = false;
    unreachableReported = 0;
}

bool ZarnAdaptiveFanControl::isTemperatureName(const char* name)
{
    const size_t prefix = std::strlen(kTemperaturePrefix);
    if (name == nullptr || std::strncmp(name, kTemperaturePrefix, prefix) != 0) {
        return false;
    }
    const char* digits = name + prefix;
    const size_t length = std::strlen(digits);
    // One or two digits without a leading zero, so "Temperature01" is refused, as is "Temperature"
    // alone. The length limit also keeps the conversion below from overflowing.
    if (length == 0 || length > 2 || (length == 2 && digits[0] == '0')) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (digits[i] < '0' || digits[i] > '9') {
            return false;
        }
    }
    return std::strtoul(digits, nullptr, 10) <= kLastTemperature;
}

float ZarnAdaptiveFanControl::driveOfText(const char* text)
{
    float t = 0.0f;
    float warningLow = 0.0f;
    float warningHigh = 0.0f;
    float errorLow = 0.0f;
    float errorHigh = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    // Fields that cannot be read keep their 0. An unreadable temperature is therefore taken for a
    // sensor fault, and a text without limits compares against 0; both end in full drive.
    std::sscanf(text, "%f C;%f;%f;%f;%f;%f;%f", &t, &warningLow, &warningHigh, &errorLow,
                &errorHigh, &minimum, &maximum);
    // A sensor that reads nothing sensible must never slow the fans, even
    // where its value lies below the error band's low end.
    if (std::isnan(t) || t <= kLowestValid || t >= kHighestValid) {
        return 1.0f;
    }
    // At or above either high limit; the ramp inside the warning band;
    // anything lower does not drive.
    if (t >= errorHigh || t >= warningHigh) {
        return 1.0f;
    }
    // The lower bound is exclusive: a temperature equal to warningLow gives no drive.
    if (warningLow < t && t < warningHigh) {
        return rampDrive(t, warningLow, warningHigh);
    }
    return 0.0f;
}

// Takes the maximum over all matching properties, so one hot sensor is enough to raise the fans.
// Names without a child are skipped, and with no health node or no temperature found the drive is
// 0, which means the minimum duty and not a stopped fan.
float ZarnAdaptiveFanControl::calculateFanDrive(const std::vector<std::string>& nodeNames,
                                                bool forceMaximum)
{
    if (forceMaximum) {
        return 1.0f;
    }
    float drive = 0.0f;
    if (!health_) {
        return drive;
    }
    for (const std::string& name : nodeNames) {
        const std::shared_ptr<Bx3Node> child = health_->getChildNode(name.c_str());
        if (!child) {
            continue;
        }
        PropertyDescriptorList list;
        // What was listed still counts: a failed list never slows a fan more
        // than a missing node does.
        (void)child->getPropertyList(&list);
        for (unsigned int i = 0; i < list.getPropertyCount(); ++i) {
            const PropertyDescriptor* property = list.getPropertyDescriptorByIndex(i);
            if (isTemperatureName(property->name)) {
                drive = std::max(drive, driveOfText(property->value.c_str()));
            }
        }
    }
    return drive;
}

uint8_t ZarnAdaptiveFanControl::getPwmByFanDrive(float drive, float minimum, float maximum)
{
    // NaN needs its own case, because std::max(0.0f, NaN) yields 0 and would select the minimum
    // duty. A drive of 0.3 on the range 48 to 192 gives 91.2, stored as 91.
    const float clamped = std::isnan(drive) ? 1.0f : std::min(1.0f, std::max(0.0f, drive));
    return static_cast<uint8_t>((maximum - minimum) * clamped + minimum);
}

// Uses the modules' temperatures and those of each board that is initializing or operational. A
// lost link or a board in error forces the maximum duty.
uint8_t ZarnAdaptiveFanControl::calculateHsmbPwm()
{
    Log* log = HealthLog::get();
    HealthBoardSource& boards = HealthBoardSource::get();
    std::vector<std::string> names = {"HSMB", "CECU"};
    // Stays at full drive unless the link is good, so the branch for a lost link only has to log.
    float drive = 1.0f;
    if (boards.isBoardCommunicationGood()) {
        // exchange returns the former value, so the message appears only on the change from lost
        // to restored.
        if (communicationLost.exchange(false)) {
            log->log(Log::Notice, kTag, 0,
                     "Releasing maximum fan drive, board communication is restored");
        }
        std::string unreachable;
        uint8_t unreachableCount = 0;
        for (unsigned int index = 0; index < HealthBoardSource::kBoardCount; ++index) {
            const int state = boards.getBoardState(index);
            if (state == HealthBoardSource::kError) {
                if (unreachableCount++ > 0) {
                    unreachable += ", ";
                }
                unreachable += HealthBoardSource::kBoardNames[index];
            } else if (HealthBoardSource::isInitializingOrOperational(state)) {
                names.emplace_back(HealthBoardSource::kBoardNames[index]);
            }
        }
        // Compares counts, so the warning is repeated when the number of unreachable boards
        // changes, for example from 1 to 2, but not at every tick.
        if (unreachableCount > 0 && unreachableCount != unreachableReported.load()) {
            log->log(Log::Warning, kTag, 0,
                     "Forcing maximum fan drive due to unreacheable board(s) (%s)",
                     unreachable.c_str());
            unreachableReported = unreachableCount;
        } else if (unreachableCount == 0 && unreachableReported.load() != 0) {
            log->log(Log::Notice, kTag, 0, "Releasing maximum fan drive, all boards are reachable");
            unreachableReported = 0;
        }
        // After the branches above, the stored count is non-zero exactly when this pass found a
        // board in error.
        drive = calculateFanDrive(names, unreachableReported.load() != 0);
    } else if (!communicationLost.exchange(true)) {
        log->log(Log::Warning, kTag, 0,
                 "Forcing maximum fan drive due to error with board communication");
    }
    return getPwmByFanDrive(drive, kHsmbMinimumPwm, kHsmbMaximumPwm);
}

uint8_t ZarnAdaptiveFanControl::calculatePsu1Pwm()
{
    // Only the drawer's own temperatures count. If the drawer has no child under the health node,
    // the drive is 0 and the duty is kPsuMinimumPwm.
    return getPwmByFanDrive(calculateFanDrive({"POWERDRAWER1"}, false), kPsuMinimumPwm,
                            kPsuMaximumPwm);
}

uint8_t ZarnAdaptiveFanControl::calculatePsu2Pwm()
{
    return getPwmByFanDrive(calculateFanDrive({"POWERDRAWER2"}, false), kPsuMinimumPwm,
                            kPsuMaximumPwm);
}
