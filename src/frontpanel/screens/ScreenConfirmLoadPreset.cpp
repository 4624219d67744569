/*
 * Keeps the preset's name beside the question made from it, so that Yes hands PresetManager the
 * bare name, and the manager's removal signal can be matched against it.
 */
#include "frontpanel/screens/ScreenConfirmLoadPreset.h"

#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/NavigationManager.h"

ScreenConfirmLoadPreset* screenConfirmLoadPreset = nullptr;

namespace {
const char* const kLoadQuestion = "Do you want to load preset\n\"%1\"?";
}  // namespace

ScreenConfirmLoadPreset::ScreenConfirmLoadPreset(QWidget* parent)
    : ScreenWarning(parent, true, true)
{
    setTitle(QStringLiteral("Load preset"));
    // Gives the question its text before an opener has named a preset.
    setPresetName(QString());
    saveLabel()->setText(QStringLiteral("Yes"));
    backLabel()->setText(QStringLiteral("No"));
    connect(PresetManager::instance(), &PresetManager::onPresetRemoved, this,
            &ScreenConfirmLoadPreset::presetRemoved);
}

ScreenConfirmLoadPreset::~ScreenConfirmLoadPreset()
{
    // Cleared only when it points to this screen, so the end of another instance leaves it as it
    // is.
    if (screenConfirmLoadPreset == this) {
        screenConfirmLoadPreset = nullptr;
    }
}

void ScreenConfirmLoadPreset::setPresetName(const QString& name)
{
    presetName_ = name;
    setText(QString::fromLatin1(kLoadQuestion).arg(name));
}

void ScreenConfirmLoadPreset::savePressed()
{
    PresetManager::instance()->loadPresetByName(presetName_);
    Screen::backPressed();
}

void ScreenConfirmLoadPreset::presetRemoved(const QString& name)
{
    // The signal comes for whichever preset is removed; a different name leaves the question open.
    if (name == presetName_) {
        NavigationManager::instance()->removeScreen(this);
    }
}
