#include "frontpanel/screens/ScreenSetTime.h"

namespace {

constexpr int kTwoDigitWidth = 40;

}  // namespace

ScreenSetTime* screenSetTime = nullptr;

ScreenSetTime::ScreenSetTime(QWidget* parent)
    : ScreenClockEditor(parent, Half::Time,
                        {{0, 23, true, kTwoDigitWidth},
                         {0, 59, true, kTwoDigitWidth},
                         {0, 59, true, kTwoDigitWidth}},
                        QStringLiteral(":"))
{}
