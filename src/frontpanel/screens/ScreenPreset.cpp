/*
 * Lists the two preset screens as rows, loading before saving, and adds the back item after them.
 */
#include "frontpanel/screens/ScreenPreset.h"

#include "frontpanel/screens/ScreenLoadPreset.h"
#include "frontpanel/screens/ScreenSavePreset.h"

ScreenPreset::ScreenPreset(QWidget* parent) : ScreenData(parent)
{
    addRow(QStringLiteral("Load Preset"), screenLoadPreset);
    addRow(QStringLiteral("Save Preset"), screenSavePreset);
    showBackItem();
}
