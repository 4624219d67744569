#pragma once

#include "health/ZarnFanControlNode.h"

// /SYS/POWERCOMBINER/FANCONTROL: the fans of the two power trays, each
// driven by its own tray's temperature (0 for a drawer that is absent or
// not supervised), or at Fan1Pwm and Fan2Pwm while AutoFanControlDisabled.
class ZarNPowerTrayFanControlNode : public ZarnFanControlNode
{
public:
    static constexpr unsigned int kFanCount = 2;

    // Sets the tray fans to the default duty (tray 2's to 0 when it is not
    // supervised) when the poller exists.
    explicit ZarNPowerTrayFanControlNode(TimerService* timerService = nullptr);
    ~ZarNPowerTrayFanControlNode() override;

    void tick() override;
};

constexpr uint8_t PSU_FAN_PWM_DEFAULT = 103;
