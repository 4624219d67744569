/*
 * Turns the values of one daemon property into a standby signal and sends the call that wakes the
 * frame. wakeUp emits nothing itself; the signal waits for a value to reach handleValue.
 */
#include "frontpanel/panel/OperationStateManager.h"

#include "frontpanel/protocol/MethodPaths.h"
#include "frontpanel/protocol/PropertyTable.h"

OperationStateManager::OperationStateManager(QObject* parent)
    : QObject(parent), operation_(propOperation)
{}

void OperationStateManager::connectionStateChanged(bool connected)
{
    follow(connected, {&operation_});
}

void OperationStateManager::wakeUp()
{
    call(QString::fromLatin1(kPowerWakeUpPath), QString());
}

void OperationStateManager::handleValue(const QString& path, const QString& value)
{
    if (path == operation_.readPath()) {
        // Any text other than STANDBY, an empty one included, reports false.
        emit operationStateChanged(value == QLatin1String("STANDBY"));
    }
}
