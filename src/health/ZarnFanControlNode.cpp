#include "health/ZarnFanControlNode.h"

#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"

#include <string>

ZarnFanControlNode::ZarnFanControlNode(unsigned int fanCount, uint8_t defaultPwm,
                                       TimerService* timerService)
    : Bx3Node("FANCONTROL"),
      defaultPwm_(defaultPwm),
      timerService_(timerService != nullptr ? timerService : TimerService::getInstance()),
      autoFanControlDisabled_(
          std::make_shared<PropertyDatabaseContainer<PropertyBool>>("AutoFanControlDisabled"))
{
    autoFanControlDisabled_->setManual(
        "[boolean] If the value is true, automatic fan control is disabled.");
    addProperty(autoFanControlDisabled_);
    for (unsigned int fan = 1; fan <= fanCount; ++fan) {
        const std::string name = "Fan" + std::to_string(fan) + "Pwm";
        auto property = std::make_shared<FanPwm>(name.c_str(), 0, UINT8_MAX);
        property->setManual(kFanManual);
        addProperty(property);
        fans_.push_back(property);
    }
}

ZarnFanControlNode::~ZarnFanControlNode()
{
    // Returns once no tick can run any more.
    timerService_->unregisterTimer(this);
}

void ZarnFanControlNode::init()
{
    if (autoFanControlDisabled_->load() != BX3_OK) {
        // A bool is always taken; a failed store is logged by the container.
        (void)autoFanControlDisabled_->setValue(false);
        autoFanControlDisabled_->save();
    }
    for (const std::shared_ptr<FanPwm>& fan : fans_) {
        if (fan->load() != BX3_OK) {
            (void)fan->setValue(defaultPwm_);  // a duty byte: within 0..255
            fan->save();
        }
    }
    if (timerService_->registerTimer(this, kTickPeriodMs) != 0) {
        CpuLog::getLog()->log(Log::Error, "HW", 0, "No tick timer for the fans");
    }
}

uint8_t ZarnFanControlNode::getFanPwm(unsigned int fan)
{
    if (fan == 0 || fan > fans_.size()) {
        return 0;
    }
    return static_cast<uint8_t>(fans_[fan - 1]->getValue());
}

bool ZarnFanControlNode::beginAutomaticTick()
{
    tickSetCounts_.clear();
    for (const std::shared_ptr<FanPwm>& fan : fans_) {
        LockGuard guard(fan->getLock());
        tickSetCounts_.push_back(fan->getSetCount());
    }
    // Read after the counts: a controller switches automatic control off
    // before it sets a duty, so a duty it set before the counts were taken
    // shows here as the switch being off.
    return !isAutoFanControlDisabled();
}

bool ZarnFanControlNode::showFanPwm(unsigned int fan, uint8_t duty)
{
    if (fan == 0 || fan > fans_.size() || fan > tickSetCounts_.size()) {
        return false;
    }
    FanPwm& property = *fans_[fan - 1];
    LockGuard guard(property.getLock());
    if (property.getSetCount() != tickSetCounts_[fan - 1]) {
        return false;
    }
    return property.setValue(duty) == BX3_OK;
}

Bx3ErrorCodes_t ZarnFanControlNode::FanPwm::readValueFromString(const char* text,
                                                                unsigned int length)
{
    LockGuard guard(getLock());
    ++setCount_;
    return PropertyDatabaseContainer<PropertyLimitedInteger>::readValueFromString(text, length);
}
