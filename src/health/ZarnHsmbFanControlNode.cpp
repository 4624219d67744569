/*
 * Drives the three fans from one calculated duty or from the duty held for each fan. The
 * constructor hands the default duty to the base class and, if the status object exists, to that
 * too. On a tick, beginAutomaticTick() picks the path: when it refuses, each fan's held duty is
 * passed on, otherwise one new duty is offered to the fans in turn.
 */
#include "health/ZarnHsmbFanControlNode.h"

#include "health/ZarnAdaptiveFanControl.h"
#include "health/ZarnHealthStatus.h"

ZarnHsmbFanControlNode::ZarnHsmbFanControlNode(TimerService* timerService)
    : ZarnFanControlNode(kFanCount, HSMB_FAN_PWM_DEFAULT, timerService)
{
    ZarnHealthStatus* status = ZarnHealthStatus::getInstance();
    if (status != nullptr) {
        status->setHsmbFansPWM(HSMB_FAN_PWM_DEFAULT);
    }
}

ZarnHsmbFanControlNode::~ZarnHsmbFanControlNode() = default;

void ZarnHsmbFanControlNode::tick()
{
    ZarnHealthStatus* status = ZarnHealthStatus::getInstance();
    if (status == nullptr) {
        return;
    }
    if (!beginAutomaticTick()) {
        status->setHsmbFan1PWM(getFanPwm(1));
        status->setHsmbFan2PWM(getFanPwm(2));
        status->setHsmbFan3PWM(getFanPwm(3));
        return;
    }
    const uint8_t duty = ZarnAdaptiveFanControl().calculateHsmbPwm();
    // Fans count from 1 but this table from 0, so fan 1 uses apply[0]; the entries must stay in
    // fan order.
    bool (ZarnHealthStatus::*const apply[kFanCount])(uint8_t) = {&ZarnHealthStatus::setHsmbFan1PWM,
                                                                 &ZarnHealthStatus::setHsmbFan2PWM,
                                                                 &ZarnHealthStatus::setHsmbFan3PWM};
    // A fan a controller set meanwhile keeps its duty; the next tick applies it.
    for (unsigned int fan = 1; fan <= kFanCount; ++fan) {
        if (showFanPwm(fan, duty)) {
            (status->*apply[fan - 1])(duty);
        }
    }
}
