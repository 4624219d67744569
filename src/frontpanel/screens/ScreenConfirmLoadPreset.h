#pragma once

#include "frontpanel/screens/ScreenWarning.h"

#include <QString>

// The question before a preset is loaded: Yes loads it and closes, No
// only closes. Its opener names the preset first. When that preset is
// deleted meanwhile (or the connection lost), the question closes and
// sends nothing: Yes would load whatever is made under the name next.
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
    // Its preset is deleted: it closes, back to where it was opened, and
    // sends nothing.
    void presetRemoved(const QString& name);

private:
    QString presetName_;
};

// The one load question; null until the screens are created.
extern ScreenConfirmLoadPreset* screenConfirmLoadPreset;
