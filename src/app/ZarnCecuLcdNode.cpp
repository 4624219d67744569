/*
 * Keeps the backlight file and the persisted brightness in step. Each way to change the level ends
 * in applyBrightness, which skips the write when applied_ already holds that level. A SET and the
 * stepping method write to the backlight first and store the property only if that worked, so a
 * change notice that follows finds the level applied and writes nothing more. The start-up load
 * goes the other way round: the stored value comes first, and a refusal is only logged.
 */
#include "app/ZarnCecuLcdNode.h"

#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The whole text of an argument that steps the level: at least one digit
// after optional blanks and a sign; what follows the digits is ignored.
bool readStep(const char* text, long long* step)
{
    char* end = nullptr;
    // strtoll leaves errno alone on success, so an ERANGE from an earlier call would otherwise
    // pass for an overflow here.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // No digits were found, as in "abc" or a bare sign; "3abc" passes as 3.
    if (end == text) {
        return false;
    }
    // Far outside the range either way: the level would be refused.
    *step = errno == ERANGE ? (value < 0 ? LLONG_MIN / 2 : LLONG_MAX / 2) : value;
    return true;
}

}  // namespace

ZarnCecuLcdNode::ZarnCecuLcdNode()
    : Bx3Node("LCD"),
      brightness_("Brightness", kMinimumBrightness, kMaximumBrightness),
      autoTake_("AutoTake"),
      controlLock_("ControlLock"),
      changeBrightnessMethod_("changeBrightness", this, &ZarnCecuLcdNode::incrementMethodCallback,
                              1),
      backlight_(kBacklightPath)
{
    brightness_.setManual("[<lcd_brighness>] Adjust LCD brightness. 0-10");
    autoTake_.setManual("[\"false\" | \"true\"] Enable/disbale auto take");
    controlLock_.setManual("[\"false\" | \"true\"] Enable/disable control lock");
    changeBrightnessMethod_.setManual("[\"+\" | \"-\"] Increase/decrease LCD brightness");
    addProperty(&brightness_);
    addProperty(&autoTake_);
    addProperty(&controlLock_);
    addMethod(&changeBrightnessMethod_);
}

ZarnCecuLcdNode::~ZarnCecuLcdNode()
{
    // The node was given the addresses of these members, which are destroyed before the base
    // class, so they have to be withdrawn here.
    removeMethod(&changeBrightnessMethod_);
    removeProperty(&controlLock_);
    removeProperty(&autoTake_);
    removeProperty(&brightness_);
}

void ZarnCecuLcdNode::loadFromDb()
{
    // The defaults are in range; a default that cannot be stored is logged
    // by the property itself.
    if (brightness_.load() == BX3_NOT_EXISTS) {
        (void)brightness_.setValue(kDefaultBrightness);
    }
    if (autoTake_.load() == BX3_NOT_EXISTS) {
        (void)autoTake_.setValue(false);
    }
    if (controlLock_.load() == BX3_NOT_EXISTS) {
        (void)controlLock_.setValue(false);
    }
    // Applied whatever load answered; if the level already reached the backlight through a change
    // notice, this writes nothing.
    setBrightness(static_cast<unsigned>(brightness_.getValue()));
}

void ZarnCecuLcdNode::setBrightness(unsigned level)
{
    (void)applyBrightness(level);  // logged there
}

bool ZarnCecuLcdNode::applyBrightness(unsigned level)
{
    // kNoLevel lies outside 0 to 10, so the first request is written even when it is 0.
    if (level == applied_) {
        return true;
    }
    // Level 7 is written as "70".
    if (backlight_.write(std::to_string(level * kBacklightScale).c_str()) != 0) {
        const int error = errno;
        CpuLog::getLog()->log(Log::Error, "CECU", static_cast<unsigned>(error),
                              "The LCD backlight refused brightness %u: %s", level,
                              std::strerror(error));
        // After a failed write the file's content is uncertain; forgetting the level makes the
        // next request write again, even for the level shown before.
        applied_ = kNoLevel;
        return false;
    }
    applied_ = level;
    return true;
}

void ZarnCecuLcdNode::handlePropertyChange(Property* property)
{
    if (property == &brightness_) {
        setBrightness(static_cast<unsigned>(brightness_.getValue()));
    }
}

Bx3ErrorCodes_t ZarnCecuLcdNode::setPropertyValue(const char* name, char* value, unsigned int len)
{
    // These cases never touch the backlight; the base class gives the answer.
    if (name == nullptr || std::strcmp(name, brightness_.getName()) != 0 || value == nullptr ||
        len == 0 || isSetCallAccessDisabled()) {
        return Bx3Node::setPropertyValue(name, value, len);
    }
    // Held until the return, so that no other holder of the node lock comes between the backlight
    // write and the store.
    LockGuard guard(getNodeLock());
    // The text is judged as the property would judge it, before the
    // backlight sees the level.
    PropertyLimitedInteger wanted(brightness_.getName(), kMinimumBrightness, kMaximumBrightness);
    const Bx3ErrorCodes_t result = wanted.readValueFromString(value, len);
    if (result != BX3_OK) {
        return result;
    }
    if (!applyBrightness(static_cast<unsigned>(wanted.getValue()))) {
        return BX3_INTERNAL_ERROR;
    }
    return Bx3Node::setPropertyValue(name, value, len);
}

Bx3ErrorCodes_t ZarnCecuLcdNode::incrementMethodCallback(ArgumentList* arguments, char*,
                                                         unsigned int)
{
    const char* argument = arguments != nullptr ? arguments->getElement(0) : nullptr;
    if (argument == nullptr) {
        return BX3_ILLEGAL_PARAMETER_COUNT;
    }
    const long long current = brightness_.getValue();
    long long step = 0;
    // The bare signs are matched first, since readStep finds no digits in them and would refuse
    // them.
    if (strcmp(argument, "+") == 0) {
        step = 1;
    } else if (strcmp(argument, "-") == 0) {
        step = -1;
    } else if (!readStep(argument, &step)) {
        return BX3_INVALID_VALUE;
    }
    const long long target = current + step;
    // From 9, "+5" gives 14 and changes nothing; from 3, "-2" reaches 1, while "-3" would give 0
    // and is dropped.
    if (target < kLowestSteppedBrightness || target > kMaximumBrightness) {
        return BX3_OK;  // refused by the range, not reported
    }
    if (!applyBrightness(static_cast<unsigned>(target))) {
        return BX3_INTERNAL_ERROR;
    }
    return brightness_.setValue(static_cast<int>(target));
}
