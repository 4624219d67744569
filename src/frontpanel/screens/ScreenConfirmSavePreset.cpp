/*
 * Words the question from the name, existence and button given to setPreset, and keeps all three
 * so that Yes can choose between overwriting, creating by button and creating by name. Removal
 * signals from PresetManager matter only while an existing preset is asked about.
 */
#include "frontpanel/screens/ScreenConfirmSavePreset.h"

#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/NavigationManager.h"

ScreenConfirmSavePreset* screenConfirmSavePreset = nullptr;

namespace {
const char* const kCreateQuestion = "Do you want to create preset\n\"%1\"?";
const char* const kOverwriteQuestion = "Do you want to overwrite preset\n\"%1\"?";
}  // namespace

ScreenConfirmSavePreset::ScreenConfirmSavePreset(QWidget* parent)
    : ScreenWarning(parent, true, true)
{
    setText(QString::fromLatin1(kCreateQuestion).arg(QString()));
    saveLabel()->setText(QStringLiteral("Yes"));
    backLabel()->setText(QStringLiteral("No"));
    connect(PresetManager::instance(), &PresetManager::onPresetRemoved, this,
            &ScreenConfirmSavePreset::presetRemoved);
}

ScreenConfirmSavePreset::~ScreenConfirmSavePreset()
{
    if (screenConfirmSavePreset == this) {
        screenConfirmSavePreset = nullptr;
    }
}

void ScreenConfirmSavePreset::setPreset(const QString& name, bool exists, int button)
{
    presetName_ = name;
    existing_ = exists;
    button_ = button;
    if (exists) {
        setText(QString::fromLatin1(kOverwriteQuestion).arg(name));
    } else if (name.isEmpty()) {
        // A new preset without a name is asked about under the name formed from its button number.
        setText(QString::fromLatin1(kCreateQuestion)
                    .arg(QString::fromLatin1(PresetManager::kButtonNameFormat).arg(button)));
    } else {
        setText(QString::fromLatin1(kCreateQuestion).arg(name));
    }
}

void ScreenConfirmSavePreset::savePressed()
{
    PresetManager* presets = PresetManager::instance();
    // Existence is checked first: an existing preset on button 3 is saved by its name, and only a
    // new one is created by the number 3. Button 0 stands for no button.
    if (existing_) {
        presets->savePresetByName(presetName_);
    } else if (button_ != 0) {
        presets->createPresetByButtonNum(button_);
    } else {
        presets->createPresetByName(presetName_);
    }
    Screen::backPressed();
}

void ScreenConfirmSavePreset::presetRemoved(const QString& name)
{
    // A question about a new preset stays open even when the names match, since it has no preset
    // to lose.
    if (existing_ && name == presetName_) {
        NavigationManager::instance()->removeScreen(this);
    }
}
