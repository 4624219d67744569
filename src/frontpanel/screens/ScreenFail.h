#pragma once

#include "frontpanel/screens/ScreenOverlay.h"

// Covers the screens when the daemon has not come up in time.
class ScreenFail : public ScreenOverlay
{
    Q_OBJECT

public:
    explicit ScreenFail(QWidget* parent = nullptr);
};
