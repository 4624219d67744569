#pragma once

#include "frontpanel/screens/ScreenData.h"

// The two halves of the daemon's clock, each opening its own editor.
class ScreenTimeAndDate : public ScreenData
{
    Q_OBJECT

public:
    explicit ScreenTimeAndDate(QWidget* parent = nullptr);
};
