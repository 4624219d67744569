/*
 * Asks before the factory reset. Yes arrives in savePressed, which calls the daemon and pops the
 * question at once; No is left to the base class.
 */
#include "frontpanel/screens/ScreenResetToFactoryDefaults.h"

#include "frontpanel/protocol/MethodPaths.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/NavigationManager.h"

ScreenResetToFactoryDefaults* screenResetToFactoryDefaults = nullptr;

ScreenResetToFactoryDefaults::ScreenResetToFactoryDefaults(QWidget* parent)
    : ScreenWarning(parent, true, true)
{
    setTitle(QStringLiteral("Warning"));
    setText(QStringLiteral("Reset to Factory Deafults?"));
    // The warning's save and back labels serve as the two answers.
    saveLabel()->setText(QStringLiteral("Yes"));
    backLabel()->setText(QStringLiteral("No"));
}

void ScreenResetToFactoryDefaults::savePressed()
{
    // The answer is not waited for: the daemon goes down for the reset.
    call(QString::fromLatin1(kFactoryDefaultsPath), QString());
    NavigationManager::instance()->popScreen(this);
}
