/*
 * Builds the settings menu once, in the constructor. Three rows open a screen each, and the fourth
 * binds the brightness property to the shared slider editor. That row also carries the slider's
 * options as key and text pairs, which reach the slider's configure when the row opens it.
 * screenSlider is null until the screens are created, so the slider has to exist before this menu
 * is constructed.
 */
#include "frontpanel/screens/ScreenSystemSettings.h"

#include "frontpanel/panel/VariantManager.h"
#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/screens/ScreenNetwork.h"
#include "frontpanel/screens/ScreenResetToFactoryDefaults.h"
#include "frontpanel/screens/ScreenSlider.h"
#include "frontpanel/screens/ScreenTimeAndDate.h"
#include "frontpanel/widgets/DataLine.h"

namespace {

// The sun of the icon font, at both ends of the brightness slider.
constexpr char16_t kSunGlyph = 0xf185;
// The daemon keeps the brightness between 1 and 10 for relative steps.
constexpr const char* kBrightnessMin = "0";
constexpr const char* kBrightnessMax = "10";
// From 0 to 10 in steps of 1, the slider's eleven axis labels fall on the whole numbers 0, 1, 2
// and so on up to 10.
constexpr const char* kBrightnessStep = "1";

}  // namespace

ScreenSystemSettings::ScreenSystemSettings(QWidget* parent) : ScreenData(parent)
{
    addRow(QStringLiteral("Network"), new ScreenNetwork(parent));
    addRow(QStringLiteral("Time and Date"), new ScreenTimeAndDate(parent));
    addRow(QStringLiteral("Restore Factory Defaults"), screenResetToFactoryDefaults);
    DataLine* brightness =
        addPropertyRow(QStringLiteral("Display Brightness"), &propLcdBrightness, screenSlider);
    const QString sun = QString(QChar(kSunGlyph));
    // The slider keeps its previous configuration for some absent keys, so the row spells out its
    // own icons, range and step.
    brightness->setValueText(QStringLiteral("SmallIcon"), sun);
    brightness->setValueText(QStringLiteral("BigIcon"), sun);
    brightness->setValueText(QStringLiteral("MinValue"), QString::fromLatin1(kBrightnessMin));
    brightness->setValueText(QStringLiteral("MaxValue"), QString::fromLatin1(kBrightnessMax));
    brightness->setValueText(QStringLiteral("StepSize"), QString::fromLatin1(kBrightnessStep));
    showBackItem();
    QObject::connect(VariantManager::instance(), &VariantManager::variantIdentified, this,
                     &ScreenSystemSettings::variantIdentified);
}

void ScreenSystemSettings::variantIdentified() {}
