/*
 * Shows one tray from its state property: the state word sets the health status and the label, and
 * decides whether the measurements are requested and let through. A node must be added first,
 * since the state path and the wildcard request are built from it. Other values are dropped until
 * showMeasurements has run, and again once the tray is reported as not present.
 */
#include "frontpanel/screens/ScreenPowerDrawerHealth.h"

#include "frontpanel/widgets/StatusLabel.h"

namespace {

constexpr const char* kStateName = "PowerDrawerState";

}  // namespace

ScreenPowerDrawerHealth::ScreenPowerDrawerHealth(QWidget* parent) : ScreenBasicHealth(parent) {}

StatusLabel* ScreenPowerDrawerHealth::createStatusLabel()
{
    StatusLabel* label = ScreenBasicHealth::createStatusLabel();
    statusLabel_ = label;
    return label;
}

void ScreenPowerDrawerHealth::addHealthNode(const QString& node)
{
    // The node /HEALTH/POWERDRAWER1 gives /HEALTH/POWERDRAWER1.PowerDrawerState; showMeasurements
    // cuts the 16 letters of the name off again and asks for /HEALTH/POWERDRAWER1.* instead.
    stateProperty_ = node + QLatin1Char('.') + QLatin1String(kStateName);
    get(stateProperty_);
    ScreenBasicHealth::addHealthNode(node);
}

void ScreenPowerDrawerHealth::propertyReceived(const QString& path, const QString& value)
{
    if (path.endsWith(QLatin1String(kStateName))) {
        applyHealthState(value);
    } else if (measurementsShown_) {
        ScreenBasicHealth::propertyReceived(path, value);
    }
}

void ScreenPowerDrawerHealth::valueReceived(const QString& path, const QString& value)
{
    if (path.endsWith(QLatin1String(kStateName))) {
        applyHealthState(value);
    } else if (measurementsShown_) {
        ScreenBasicHealth::valueReceived(path, value);
    }
}

void ScreenPowerDrawerHealth::showMeasurements()
{
    if (!measurementsShown_) {
        get(stateProperty_.left(stateProperty_.size() - int(qstrlen(kStateName))) +
            QLatin1Char('*'));
        measurementsShown_ = true;
    }
}

void ScreenPowerDrawerHealth::applyHealthState(const QString& text)
{
    const QString upper = text.toUpper();
    const bool notPresent = upper == QLatin1String("NOT PRESENT");
    const bool failing = upper == QLatin1String("NO POWER") || upper == QLatin1String("FAIL");
    // This word does not tell the tray's state, so the state property is read again and its answer
    // sets label and status.
    if (upper == QLatin1String("OK")) {
        get(stateProperty_);
        return;
    }
    if (!notPresent && !failing && upper != QLatin1String("OPERATIONAL")) {
        ScreenBasicHealth::applyHealthState(text);
        return;
    }
    setHealthStatus(failing ? warning : normal);
    if (statusLabel_ != nullptr) {
        statusLabel_->setText(text);
    }
    if (!notPresent) {
        showMeasurements();
    } else if (measurementsShown_) {
        // Resetting the flag lets a tray that comes back request its measurements anew.
        clearEntries();
        measurementsShown_ = false;
    }
}
