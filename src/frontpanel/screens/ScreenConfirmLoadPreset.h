#pragma once

#include "frontpanel/screens/ScreenWarning.h"

#include <QString>

// The question before a preset is loaded: Yes loads it and closes, No
// only closes. Its opener names the preset first.
class ScreenConfirmLoadPreset : public ScreenWarning
{
    Q_OBJECT

public:
    explicit ScreenConfirmLoadPreset(QWidget* parent = nullptr);
    ~ScreenConfirmLoadPreset() override;

    void setPresetName(const QString& name);
    const QString& presetName() const { return presetName_; }

private slots:
    void savePressed() override;

private:
    QString presetName_;
};

// The one load question; null until the screens are created.
extern ScreenConfirmLoadPreset* screenConfirmLoadPreset;
