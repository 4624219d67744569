#include "app/ZarnCecuLcdNode.h"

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
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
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
      brightness("Brightness", kMinimumBrightness, kMaximumBrightness),
      autoTake("AutoTake"),
      controlLock("ControlLock"),
      changeBrightnessMethod("changeBrightness", this, &ZarnCecuLcdNode::incrementMethodCallback,
                             1),
      backlight_(kBacklightPath)
{
    brightness.setManual("[<lcd_brighness>] Adjust LCD brightness. 0-10");
    autoTake.setManual("[\"false\" | \"true\"] Enable/disbale auto take");
    controlLock.setManual("[\"false\" | \"true\"] Enable/disable control lock");
    changeBrightnessMethod.setManual("[\"+\" | \"-\"] Increase/decrease LCD brightness");
    addProperty(&brightness);
    addProperty(&autoTake);
    addProperty(&controlLock);
    addMethod(&changeBrightnessMethod);
}

ZarnCecuLcdNode::~ZarnCecuLcdNode()
{
    removeMethod(&changeBrightnessMethod);
    removeProperty(&controlLock);
    removeProperty(&autoTake);
    removeProperty(&brightness);
}

void ZarnCecuLcdNode::loadFromDb()
{
    if (brightness.load() == BX3_NOT_EXISTS) {
        brightness.setValue(kDefaultBrightness);
    }
    if (autoTake.load() == BX3_NOT_EXISTS) {
        autoTake.setValue(false);
    }
    if (controlLock.load() == BX3_NOT_EXISTS) {
        controlLock.setValue(false);
    }
    setBrightness(static_cast<unsigned>(brightness.getValue()));
}

void ZarnCecuLcdNode::setBrightness(unsigned level)
{
    backlight_.write(std::to_string(level * kBacklightScale).c_str());
}

void ZarnCecuLcdNode::handlePropertyChange(Property* property)
{
    if (property == &brightness) {
        setBrightness(static_cast<unsigned>(brightness.getValue()));
    }
}

Bx3ErrorCodes_t ZarnCecuLcdNode::incrementMethodCallback(ArgumentList* arguments, char*,
                                                         unsigned int)
{
    const char* argument = arguments != nullptr ? arguments->getElement(0) : nullptr;
    if (argument == nullptr) {
        return BX3_ILLEGAL_PARAMETER_COUNT;
    }
    const long long current = brightness.getValue();
    long long step = 0;
    if (strcmp(argument, "+") == 0) {
        step = 1;
    } else if (strcmp(argument, "-") == 0) {
        step = -1;
    } else if (!readStep(argument, &step)) {
        return BX3_INVALID_VALUE;
    }
    const long long target = current + step;
    if (target < kLowestSteppedBrightness || target > kMaximumBrightness) {
        return BX3_OK;  // refused by the range, not reported
    }
    brightness.setValue(static_cast<int>(target));
    return BX3_OK;
}
