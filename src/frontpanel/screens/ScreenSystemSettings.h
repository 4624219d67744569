#pragma once

#include "frontpanel/screens/ScreenData.h"

// Network, time and date, the factory reset and the LCD's brightness. The
// same on every frame variant.
class ScreenSystemSettings : public ScreenData
{
    Q_OBJECT

public:
    explicit ScreenSystemSettings(QWidget* parent = nullptr);

public slots:
    // The menu does not depend on the frame; heard for symmetry with the
    // screens that do.
    void variantIdentified();
};
