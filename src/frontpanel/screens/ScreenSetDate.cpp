/*
 * Sets up the clock editor for the date, as year, month and day joined by dashes.
 */
#include "frontpanel/screens/ScreenSetDate.h"

namespace {

constexpr int kDateDigitsWidth = 40;
// The four-digit year needs more room than month and day.
constexpr int kYearWidth = 70;

}  // namespace

ScreenSetDate* screenSetDate = nullptr;

ScreenSetDate::ScreenSetDate(QWidget* parent)
    : ScreenClockEditor(parent, Half::Date,
                        {{1970, 2100, false, kYearWidth},
                         {1, 12, true, kDateDigitsWidth},
                         {1, 31, true, kDateDigitsWidth}},
                        QStringLiteral("-"))
{}
