#pragma once

#include "frontpanel/screens/ScreenClockEditor.h"

// The clock's time of day (hour, minute, second); the date is
// kept from the last notification.
class ScreenSetTime : public ScreenClockEditor
{
    Q_OBJECT

public:
    explicit ScreenSetTime(QWidget* parent = nullptr);
};

// The one time editor; null until the screens are created.
extern ScreenSetTime* screenSetTime;
