#pragma once

#include "frontpanel/screens/ScreenOverlay.h"

// Covers the screens while the daemon cannot be reached.
class ScreenReconnecting : public ScreenOverlay
{
    Q_OBJECT

public:
    explicit ScreenReconnecting(QWidget* parent = nullptr);
};
