/*
 * Builds the power combiner's sub-menu. On connection the main tray's entry is added and the
 * second tray's enabled flag is requested; the second entry follows when that flag arrives as
 * true. Both handlers finish by handing the event to the base class.
 */
#include "frontpanel/screens/ScreenPowerCombinerHealth.h"

#include "frontpanel/screens/ScreenPowerDrawerHealth.h"

ScreenPowerCombinerHealth::ScreenPowerCombinerHealth(QWidget* parent)
    : ScreenBasicHealth(parent),
      mainTray_(new ScreenPowerDrawerHealth(parent)),
      secondaryTray_(new ScreenPowerDrawerHealth(parent))
{}

ScreenPowerCombinerHealth::~ScreenPowerCombinerHealth()
{
    // The entries lead to the trays, so they are cleared before the trays are deleted.
    closeAllNodes();
    clearEntries();
    delete mainTray_;
    delete secondaryTray_;
}

void ScreenPowerCombinerHealth::connectionStateChanged(bool connected)
{
    if (connected) {
        get(QStringLiteral("/HEALTH/POWERDRAWER2.Enabled"));
        addSubmenu(QStringLiteral("Main Power Tray"), mainTray_);
        mainTray_->addHealthNode(QStringLiteral("/HEALTH/POWERDRAWER1"));
    }
    ScreenBasicHealth::connectionStateChanged(connected);
}

void ScreenPowerCombinerHealth::propertyReceived(const QString& path, const QString& value)
{
    if (path.endsWith(QLatin1String("POWERDRAWER2.Enabled")) && value == QLatin1String("true")) {
        addSubmenu(QStringLiteral("Secondary Power Tray"), secondaryTray_);
        secondaryTray_->addHealthNode(QStringLiteral("/HEALTH/POWERDRAWER2"));
    }
    ScreenBasicHealth::propertyReceived(path, value);
}
