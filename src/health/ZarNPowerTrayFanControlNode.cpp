/*
 * Drives the two power tray fans by writing their duties into the health status object, once at
 * construction and then at each tick. A tick either passes on the stored duties or calculates new
 * ones, stores them through showFanPwm and sends only those it accepted.
 */
#include "health/ZarNPowerTrayFanControlNode.h"

#include "health/ZarnAdaptiveFanControl.h"
#include "health/ZarnHealthStatus.h"

ZarNPowerTrayFanControlNode::ZarNPowerTrayFanControlNode(TimerService* timerService)
    : ZarnFanControlNode(kFanCount, PSU_FAN_PWM_DEFAULT, timerService)
{
    ZarnHealthStatus* status = ZarnHealthStatus::getInstance();
    if (status != nullptr) {
        status->setPsu1FanPWM(PSU_FAN_PWM_DEFAULT);
        status->setPsu2FanPWM(status->isPsu2Enabled() ? PSU_FAN_PWM_DEFAULT : 0);
    }
}

ZarNPowerTrayFanControlNode::~ZarNPowerTrayFanControlNode() = default;

void ZarNPowerTrayFanControlNode::tick()
{
    ZarnHealthStatus* status = ZarnHealthStatus::getInstance();
    if (status == nullptr) {
        return;
    }
    // Must come before the calculation: it records the set counts that showFanPwm later compares.
    // With automatic control off, the stored duties are sent again at each tick.
    if (!beginAutomaticTick()) {
        status->setPsu1FanPWM(getFanPwm(1));
        status->setPsu2FanPWM(getFanPwm(2));
        return;
    }
    ZarnAdaptiveFanControl control;
    const uint8_t duty1 =
        status->isPsu1Enabled() && status->getPsu1State() != ZarnHealthStatus::notPresent
            ? control.calculatePsu1Pwm()
            : 0;
    const uint8_t duty2 =
        status->isPsu2Enabled() && status->getPsu2State() != ZarnHealthStatus::notPresent
            ? control.calculatePsu2Pwm()
            : 0;
    // A fan a controller set meanwhile keeps its duty; the next tick applies it.
    if (showFanPwm(1, duty1)) {
        status->setPsu1FanPWM(duty1);
    }
    if (showFanPwm(2, duty2)) {
        status->setPsu2FanPWM(duty2);
    }
}
