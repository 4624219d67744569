#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Bx3Node;

// The fans' drive from the temperatures under /HEALTH: every property
// "Temperature0" ... "Temperature15" of the listed children (module nodes
// and board mirrors) gives a drive between 0 and 1 from where its value
// stands in its own warning band; the largest one wins. A temperature that
// cannot be judged drives fully, and so do unreachable boards and a board
// link that is down for the motherboard fans. A fresh object serves each
// tick; what was last logged about forcing is process-wide, so each message
// comes once per change of condition.
class ZarnAdaptiveFanControl
{
public:
    static constexpr float kHsmbMinimumPwm = 48.0f;
    static constexpr float kHsmbMaximumPwm = 192.0f;
    static constexpr float kPsuMinimumPwm = 64.0f;
    static constexpr float kPsuMaximumPwm = 224.0f;
    static constexpr unsigned int kLastTemperature = 15;

    // Null: the skeleton's /HEALTH node.
    explicit ZarnAdaptiveFanControl(std::shared_ptr<Bx3Node> health = nullptr);

    float calculateFanDrive(const std::vector<std::string>& nodeNames, bool forceMaximum);
    // drive clamped to 0..1, then mapped onto the range, truncated.
    static uint8_t getPwmByFanDrive(float drive, float minimum, float maximum);
    uint8_t calculateHsmbPwm();
    uint8_t calculatePsu1Pwm();
    uint8_t calculatePsu2Pwm();

    // The drive of one measurement text ("%f C;%f;%f;%f;%f;%f;%f").
    static float driveOfText(const char* text);
    // Whether the name is "Temperature" and a number from 0 to 15.
    static bool isTemperatureName(const char* name);
    // Forgets what was logged about forcing (a clean start for tests).
    static void resetReportedState();

private:
    std::shared_ptr<Bx3Node> health_;
};
