/*
 * Sends one GetMode command over UDP to the board's updater port and turns the reply into a yes or
 * no.
 */
#include "update/UpdaterModeChecker.h"

#include "fwp2/Fwp2MessageHandlerManager.h"
#include "fwp2/Udptransceiver.h"
#include "fwp2/commands/GetMode.h"

UpdaterModeChecker::UpdaterModeChecker(const IpV4Address& address, const char* netnsPath)
    : messageHandler_(new Udptransceiver(address, Fwp2MessageHandlerManager::kUpdaterPort,
                                         netnsPath, kTimeoutSeconds))
{}

bool UpdaterModeChecker::isInUpdaterMode()
{
    PbFwp2Protocol::Linux::Command::GetMode getMode;
    const PbFwp2Protocol::Linux::Response::PbResponseBase reply =
        messageHandler_.sendCommandSync(&getMode);
    // Tested before the mode is read, so that a silent board is not judged by a mode it never
    // sent.
    if (!reply.hasMode()) {
        return false;
    }
    return !(reply.getMode().getMode() == Brennix::Fwp2Protocol::APPLICATION_MODE);
}
