#pragma once

#include "frontpanel/screens/ScreenClockEditor.h"

// The clock's date (year, month, day); the time of day is kept
// from the last notification.
class ScreenSetDate : public ScreenClockEditor
{
    Q_OBJECT

public:
    explicit ScreenSetDate(QWidget* parent = nullptr);
};

// The one date editor; null until the screens are created.
extern ScreenSetDate* screenSetDate;
