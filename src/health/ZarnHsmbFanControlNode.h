#pragma once

#include "health/ZarnFanControlNode.h"

// /SYS/HSMB/FANCONTROL: the three motherboard fans, driven by the
// motherboard's, the controller module's and the working boards'
// temperatures, or at Fan1Pwm ... Fan3Pwm while AutoFanControlDisabled.
class ZarnHsmbFanControlNode : public ZarnFanControlNode
{
public:
    static constexpr unsigned int kFanCount = 3;

    // Sets the fans to the default duty when the poller exists.
    explicit ZarnHsmbFanControlNode(TimerService* timerService = nullptr);
    ~ZarnHsmbFanControlNode() override;

    void tick() override;
};

constexpr uint8_t HSMB_FAN_PWM_DEFAULT = 153;
