#include "frontpanel/screens/ScreenLoadPreset.h"

#include "frontpanel/panel/VariantManager.h"
#include "frontpanel/screens/ScreenConfirmLoadPreset.h"

ScreenLoadPreset* screenLoadPreset = nullptr;

ScreenLoadPreset::ScreenLoadPreset(QWidget* parent)
    : ScreenPresetCommon(parent, screenConfirmLoadPreset)
{
    connect(VariantManager::instance(), &VariantManager::variantIdentified, this,
            &ScreenLoadPreset::variantIdentified);
    startPendingEntries();
}

ScreenLoadPreset::~ScreenLoadPreset()
{
    if (screenLoadPreset == this) {
        screenLoadPreset = nullptr;
    }
}

void ScreenLoadPreset::variantIdentified()
{
    finishPendingEntries();
}
