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
    if (isAutoFanControlDisabled()) {
        status->setHsmbFan1PWM(getFanPwm(1));
        status->setHsmbFan2PWM(getFanPwm(2));
        status->setHsmbFan3PWM(getFanPwm(3));
        return;
    }
    const uint8_t duty = ZarnAdaptiveFanControl().calculateHsmbPwm();
    bool shown = true;
    for (unsigned int fan = 1; fan <= kFanCount; ++fan) {
        shown = showFanPwm(fan, duty) && shown;
    }
    // Switched off meanwhile: the next tick applies the values as they stand.
    if (shown) {
        status->setHsmbFansPWM(duty);
    }
}
