/*
 * Puts the preset questions, the two lists and their menu on one window and ties both managers to
 * the connection's state, leaving the questions and lists in globals for the tests and handing
 * back only the menu.
 */
#include "PresetTestScreens.h"

#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/panel/VariantManager.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/screens/ScreenConfirmLoadPreset.h"
#include "frontpanel/screens/ScreenConfirmSavePreset.h"
#include "frontpanel/screens/ScreenLoadPreset.h"
#include "frontpanel/screens/ScreenPreset.h"
#include "frontpanel/screens/ScreenPresetWarning.h"
#include "frontpanel/screens/ScreenSavePreset.h"

ScreenPreset* buildPresetScreens(QWidget* display)
{
    // The variants first, as in the start-up wiring.
    Bx3Manager* bx3 = Bx3Manager::instance();
    QObject::connect(bx3, &Bx3Manager::connectionStateChanged, VariantManager::instance(),
                     &VariantManager::connectionStateChanged);
    // Directly connected slots run in the order they were connected, so on a change
    // VariantManager's slot has returned before PresetManager's starts; swapping the two connects
    // would reverse that.
    QObject::connect(bx3, &Bx3Manager::connectionStateChanged, PresetManager::instance(),
                     &PresetManager::connectionStateChanged);
    screenConfirmLoadPreset = new ScreenConfirmLoadPreset(display);
    screenConfirmSavePreset = new ScreenConfirmSavePreset(display);
    screenPresetWarning = new ScreenPresetWarning(display);
    screenLoadPreset = new ScreenLoadPreset(display);
    screenLoadPreset->setTitle(QStringLiteral("Load Preset"));
    screenSavePreset = new ScreenSavePreset(display);
    screenSavePreset->setTitle(QStringLiteral("Save Preset"));
    auto* menu = new ScreenPreset(display);
    menu->setTitle(QStringLiteral("Presets"));
    return menu;
}
