#include "daemon/DaemonBoardServices.h"

#include "fwp2/UidEditor.h"
#include "runtime/SystemRoot.h"
#include "update/FirmwareUpdateManager.h"
#include "update/FirmwareUpdateViewManager.h"
#include "update/UpdaterModeChecker.h"

#include <string>

DaemonBoardServices& DaemonBoardServices::getInstance()
{
    static DaemonBoardServices instance;
    return instance;
}

std::unique_ptr<FirmwareUpdateManagerInterface> DaemonBoardServices::createUpdateManager(
    const BoardDescriptor* rows, unsigned char count, std::shared_ptr<GpioBus> bus,
    std::shared_ptr<Gpio> serialBoot, std::shared_ptr<Gpio> ethernetBoot, const char* packageFolder,
    const char* namespacePath)
{
    // A frame without an expander bus has no reset lines to lend: the
    // stand-in refuses every task there.
    if (bus == nullptr) {
        return StandInBoardServices::createUpdateManager(rows, count, bus, serialBoot, ethernetBoot,
                                                         packageFolder, namespacePath);
    }
    // The package is a system path: in a simulated run it lies in the
    // sandbox, never in the host's /var. A missing path is left to the
    // engine's own check.
    const std::string folder =
        packageFolder != nullptr ? bxr::SystemRoot::resolve(packageFolder) : std::string();
    return std::make_unique<FirmwareUpdateManager>(
        rows, count, std::move(bus), std::move(serialBoot), std::move(ethernetBoot),
        packageFolder != nullptr ? folder.c_str() : nullptr, namespacePath);
}

std::unique_ptr<FirmwareUpdateViewManagerInterface> DaemonBoardServices::createUpdateViewManager(
    FirmwareUpdateManagerInterface& updateManager)
{
    auto* front = dynamic_cast<FirmwareUpdateManager*>(&updateManager);
    if (front == nullptr) {
        return StandInBoardServices::createUpdateViewManager(updateManager);
    }
    return std::make_unique<FirmwareUpdateViewManager>(*front);
}

bool DaemonBoardServices::isInUpdaterMode(const IpV4Address& address, const char* namespacePath)
{
    return UpdaterModeChecker(address, namespacePath).isInUpdaterMode();
}

// The board's own namespace path, as its link uses it: the editor reaches
// the board from the same network.
std::shared_ptr<Bx3Node> DaemonBoardServices::createIdentityEditor(const IpV4Address& address,
                                                                   const char* namespacePath)
{
    return std::make_shared<UidEditor>(address, namespacePath);
}
