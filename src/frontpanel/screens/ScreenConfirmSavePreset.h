#pragma once

#include "frontpanel/screens/ScreenWarning.h"

#include <QString>

// The question before the crosspoint state is saved: into the preset when
// it exists, else into a new one (named after its button, when it has
// one). Yes does so and closes, No only closes. Its opener sets the preset
// first; the title is the opener's too. An existing preset deleted while
// it asks closes it, sending nothing.
class ScreenConfirmSavePreset : public ScreenWarning
{
    Q_OBJECT

public:
    explicit ScreenConfirmSavePreset(QWidget* parent = nullptr);
    ~ScreenConfirmSavePreset() override;

    void setPreset(const QString& name, bool exists, int button);
    const QString& presetName() const { return presetName_; }
    bool existing() const { return existing_; }
    int button() const { return button_; }

private slots:
    void savePressed() override;
    // Its preset is deleted: it closes, back to where it was opened, and
    // sends nothing.
    void presetRemoved(const QString& name);

private:
    QString presetName_;
    bool existing_ = false;
    int button_ = 0;
};

// The one save question; null until the screens are created.
extern ScreenConfirmSavePreset* screenConfirmSavePreset;
