#pragma once

#include "boards/BoardServicesInterface.h"

// What the boards use while the update and identity subsystems are not
// there: an update manager that refuses every task and supports only a
// nightly package (so no board is ever found outdated), a view manager
// that shows nothing, a probe that finds every board running its
// application without sending anything, and an empty "FWP2" node.
class StandInBoardServices : public BoardServicesInterface
{
public:
    class UpdateManager : public FirmwareUpdateManagerInterface
    {
    public:
        // Nothing to read: the task is refused by addBoardToUpdate, as before.
        [[nodiscard]] bool isPackageReadableFor(const Board*) override { return true; }
        [[nodiscard]] bool addBoardToUpdate(Board*, bool, bool) override { return false; }
        [[nodiscard]] bool addBoardToReviveFromFwp2(Board*) override { return false; }
        [[nodiscard]] bool addBoardToReviveFromDead(Board*) override { return false; }
        [[nodiscard]] bool removeBoardFromUpdate(Board*) override { return false; }
        bool isBoardUnderUpdate(const Board*) override { return false; }
        // The zero version counts as nightly.
        ZarnVersion getSupportedVersion() override { return ZarnVersion(); }
    };

    class UpdateViewManager : public FirmwareUpdateViewManagerInterface
    {
    public:
        void addBoard(Board*, std::shared_ptr<BoardNode>) override {}
    };

    static StandInBoardServices& getInstance();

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
