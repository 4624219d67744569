#pragma once

#include "frontpanel/screens/ScreenWarning.h"

// Tells that a pressed preset button has no preset; Back closes it.
class ScreenPresetWarning : public ScreenWarning
{
public:
    explicit ScreenPresetWarning(QWidget* parent = nullptr);
    ~ScreenPresetWarning() override;

    void setButton(int button);
};

// The one warning; null until the screens are created.
extern ScreenPresetWarning* screenPresetWarning;
