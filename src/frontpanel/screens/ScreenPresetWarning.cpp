/*
 * Names the pressed button in the warning's text; the text stays until setButton is called with
 * another number.
 */
#include "frontpanel/screens/ScreenPresetWarning.h"

ScreenPresetWarning* screenPresetWarning = nullptr;

ScreenPresetWarning::ScreenPresetWarning(QWidget* parent) : ScreenWarning(parent, false, true)
{
    setTitle(QStringLiteral("WARNING"));
}

ScreenPresetWarning::~ScreenPresetWarning()
{
    // A pointer to another instance is left alone.
    if (screenPresetWarning == this) {
        screenPresetWarning = nullptr;
    }
}

void ScreenPresetWarning::setButton(int button)
{
    setText(QStringLiteral("There's no preset assigned for\nButton%1").arg(button));
}
