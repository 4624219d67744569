/*
 * Hands the confirm screen to the preset list as the target of its rows, and finishes the pending
 * entries once the variant is identified.
 */
#include "frontpanel/screens/ScreenLoadPreset.h"

#include "frontpanel/screens/ScreenConfirmLoadPreset.h"

ScreenLoadPreset* screenLoadPreset = nullptr;

ScreenLoadPreset::ScreenLoadPreset(QWidget* parent)
    : ScreenPresetCommon(parent, screenConfirmLoadPreset)
{}

ScreenLoadPreset::~ScreenLoadPreset()
{
    // Destroying some other instance must not clear the global pointer.
    if (screenLoadPreset == this) {
        screenLoadPreset = nullptr;
    }
}

void ScreenLoadPreset::variantIdentified()
{
    finishPendingEntries();
}
