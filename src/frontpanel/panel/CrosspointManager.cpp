/*
 * Relays crosspoint texts between the daemon and the rest of the panel: commands leave through
 * call, and handleValue turns a value of one of the two followed properties into its signal.
 * connectionStateChanged hands both properties to follow.
 */
#include "frontpanel/panel/CrosspointManager.h"

#include "frontpanel/protocol/MethodPaths.h"
#include "frontpanel/protocol/PropertyTable.h"

CrosspointManager::CrosspointManager(QObject* parent)
    : QObject(parent),
      portStatus_(propDestinationPortStatus),
      connectionStatus_(propDestinationConnectionStatus)
{}

void CrosspointManager::connectionStateChanged(bool connected)
{
    follow(connected, {&connectionStatus_, &portStatus_});
}

// Inside this class the name hides QObject::connect, which has to be called by its qualified name
// here.
void CrosspointManager::connect(const QString& params)
{
    call(QString::fromLatin1(kCrosspointConnectPath), params);
}

void CrosspointManager::lockDestination(const QString& params)
{
    call(QString::fromLatin1(kCrosspointLockDestinationPath), params);
}

void CrosspointManager::unlockDestination(const QString& params)
{
    call(QString::fromLatin1(kCrosspointUnlockDestinationPath), params);
}

void CrosspointManager::handleValue(const QString& path, const QString& value)
{
    if (path == connectionStatus_.readPath()) {
        emit connectionChanged(value);
    }
    if (path == portStatus_.readPath()) {
        emit lockStateChanged(value);
    }
}
