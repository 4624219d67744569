/*
 * Turns the daemon's values for the panel lock and the autotake mode into signals, and sends
 * change requests for both. Nothing is stored here and the setters emit nothing: listeners hear of
 * a mode only when handleValue receives a value for its path.
 */
#include "frontpanel/panel/FrontPanelStateManager.h"

#include "frontpanel/protocol/PropertyTable.h"

namespace {

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

FrontPanelStateManager::FrontPanelStateManager(QObject* parent)
    : QObject(parent), controlLock_(propControlLock), autoTake_(propAutoTake)
{}

void FrontPanelStateManager::connectionStateChanged(bool connected)
{
    follow(connected, {&controlLock_, &autoTake_});
}

void FrontPanelStateManager::setControlLock(bool locked)
{
    set(controlLock_.readPath(), flagText(locked));
}

void FrontPanelStateManager::setAutotakeMode(bool autotake)
{
    set(autoTake_.readPath(), flagText(autotake));
}

void FrontPanelStateManager::handleValue(const QString& path, const QString& value)
{
    // Any other text, "1" and an empty value included, counts as off.
    const bool flag = value == QLatin1String("true");
    if (path == controlLock_.readPath()) {
        emit controlLockStateChanged(flag);
    }
    if (path == autoTake_.readPath()) {
        emit autotakeModeChanged(flag);
    }
}
