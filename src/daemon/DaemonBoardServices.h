#pragma once

#include "boards/StandInBoardServices.h"

// What the composition root gives the boards of the subsystems above them:
// the update engine (its front, its progress nodes and the updater-mode
// probe) and each board DEBUG node's identity editor "FWP2".
class DaemonBoardServices : public StandInBoardServices
{
public:
    // Lives until the process ends, so it outlasts every board manager.
    static DaemonBoardServices& getInstance();

    std::unique_ptr<FirmwareUpdateManagerInterface> createUpdateManager(
        const BoardDescriptor* rows, unsigned char count, std::shared_ptr<GpioBus> bus,
        std::shared_ptr<Gpio> serialBoot, std::shared_ptr<Gpio> ethernetBoot,
        const char* packageFolder, const char* namespacePath) override;
    std::unique_ptr<FirmwareUpdateViewManagerInterface> createUpdateViewManager(
        FirmwareUpdateManagerInterface& updateManager) override;
    bool isInUpdaterMode(const IpV4Address& address, const char* namespacePath) override;
    std::shared_ptr<Bx3Node> createIdentityEditor(const IpV4Address& address,
                                                  const char* namespacePath) override;
};
