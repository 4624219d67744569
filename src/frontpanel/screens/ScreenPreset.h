#pragma once

#include "frontpanel/screens/ScreenData.h"

// The main menu's "Presets": the load list and the save list.
class ScreenPreset : public ScreenData
{
    Q_OBJECT

public:
    // Built after screenLoadPreset and screenSavePreset.
    explicit ScreenPreset(QWidget* parent = nullptr);
};
