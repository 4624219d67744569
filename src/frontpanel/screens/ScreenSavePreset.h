#pragma once

#include "frontpanel/screens/ScreenPresetCommon.h"

// The presets the daemon has and, on a frame with preset buttons, an entry
// for every button, whether its preset exists or not; a row asks whether
// to overwrite its preset or to create it. It counts as pending until the
// frame variant is known.
class ScreenSavePreset : public ScreenPresetCommon
{
    Q_OBJECT

public:
    // Built after screenConfirmSavePreset, which its rows open.
    explicit ScreenSavePreset(QWidget* parent = nullptr);
    ~ScreenSavePreset() override;

public slots:
    // A button's preset leaves its entry behind, under the button's name.
    void onPresetRemoved(const QString& presetName) override;
    void variantIdentified() override;
};

// The one save list; null until the screens are created.
extern ScreenSavePreset* screenSavePreset;
