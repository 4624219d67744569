#pragma once

#include "frontpanel/screens/ScreenPresetCommon.h"

// The presets the daemon has; a row asks whether to load its preset. It
// counts as pending until the frame variant is known.
class ScreenLoadPreset : public ScreenPresetCommon
{
    Q_OBJECT

public:
    // Built after screenConfirmLoadPreset, which its rows open.
    explicit ScreenLoadPreset(QWidget* parent = nullptr);
    ~ScreenLoadPreset() override;

public slots:
    void variantIdentified() override;
};

// The one load list; null until the screens are created.
extern ScreenLoadPreset* screenLoadPreset;
