#pragma once

#include "boards/BoardDescriptor.h"
#include "boards/FirmwareUpdateManagerInterface.h"
#include "boards/FirmwareUpdateViewManagerInterface.h"

#include <memory>

class Bx3Node;
class Gpio;
class GpioBus;
class IpV4Address;

// What the boards get from the subsystems above them (firmware update,
// board identity records). The composition root installs its own before
// the board manager's init; until then the stand-ins of
// StandInBoardServices answer.
class BoardServicesInterface
{
public:
    virtual ~BoardServicesInterface() = default;

    // Over the slot rows as the table gives them (before any emulation
    // rewrite); the boot lines are shared by every board.
    virtual std::unique_ptr<FirmwareUpdateManagerInterface> createUpdateManager(
        const BoardDescriptor* rows, unsigned char count, std::shared_ptr<GpioBus> bus,
        std::shared_ptr<Gpio> serialBoot, std::shared_ptr<Gpio> ethernetBoot,
        const char* packageFolder, const char* namespacePath) = 0;
    virtual std::unique_ptr<FirmwareUpdateViewManagerInterface> createUpdateViewManager(
        FirmwareUpdateManagerInterface& updateManager) = 0;
    // One mode request to the board's device updater, reached from the
    // namespace: true when the board runs its updater, not its application.
    virtual bool isInUpdaterMode(const IpV4Address& address, const char* namespacePath) = 0;
    // The child "FWP2" of a board's DEBUG node; null adds none.
    virtual std::shared_ptr<Bx3Node> createIdentityEditor(const IpV4Address& address,
                                                          const char* namespacePath) = 0;
};
