/*
 * Lists the presets that can be saved over, with button entries that outlast their presets. Once
 * the frame variant is identified, buttons without a row get one, the list is sorted and the
 * pending state ends.
 */
#include "frontpanel/screens/ScreenSavePreset.h"

#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/panel/VariantManager.h"
#include "frontpanel/screens/ScreenConfirmSavePreset.h"
#include "frontpanel/widgets/DataLinePreset.h"

ScreenSavePreset* screenSavePreset = nullptr;

ScreenSavePreset::ScreenSavePreset(QWidget* parent)
    : ScreenPresetCommon(parent, screenConfirmSavePreset)
{}

ScreenSavePreset::~ScreenSavePreset()
{
    if (screenSavePreset == this) {
        screenSavePreset = nullptr;
    }
}

void ScreenSavePreset::onPresetRemoved(const QString& presetName)
{
    const int button = PresetManager::instance()->buttonForPreset(presetName);
    if (button == 0) {
        ScreenPresetCommon::onPresetRemoved(presetName);
        return;
    }
    if (DataLinePreset* row = rowForName(presetName)) {
        // The row keeps its button number, so the next preset announced for that button finds it
        // through rowForButton and renames it.
        renameRow(row, QString::fromLatin1(PresetManager::kButtonNameFormat).arg(button));
    }
}

void ScreenSavePreset::variantIdentified()
{
    const FrameVariant* variant = VariantManager::instance()->variant();
    if (variant != nullptr && variant->type != 0) {
        for (int button = 1; button <= variant->presetButtonCount(); ++button) {
            // Buttons whose presets were announced earlier already have their row.
            if (rowForButton(button) == nullptr) {
                appendPresetRow(QString::fromLatin1(PresetManager::kButtonNameFormat).arg(button),
                                button);
            }
        }
    }
    sortRows();
    finishPendingEntries();
}
