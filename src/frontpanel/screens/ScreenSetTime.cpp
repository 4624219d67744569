/*
 * Sets up the clock editor for the time of day: hours up to 23, minutes and seconds up to 59,
 * joined by colons.
 */
#include "frontpanel/screens/ScreenSetTime.h"

namespace {

constexpr int kTimeDigitsWidth = 40;

}  // namespace

ScreenSetTime* screenSetTime = nullptr;

ScreenSetTime::ScreenSetTime(QWidget* parent)
    : ScreenClockEditor(parent, Half::Time,
                        {{0, 23, true, kTimeDigitsWidth},
                         {0, 59, true, kTimeDigitsWidth},
                         {0, 59, true, kTimeDigitsWidth}},
                        QStringLiteral(":"))
{}
