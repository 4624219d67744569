#pragma once

// Board services that record what the boards ask of the update engine and
// answer as the test says.

#include "boards/BoardServicesInterface.h"
#include "boards/StandInBoardServices.h"

#include <mutex>
#include <string>
#include <vector>

class RecordingBoardServices : public BoardServicesInterface
{
public:
    class UpdateManager : public FirmwareUpdateManagerInterface
    {
    public:
        // Holds only a reference, so the services object has to outlive every manager it created.
        explicit UpdateManager(RecordingBoardServices& owner) : owner_(owner) {}
        bool isPackageReadableFor(const Board*) override { return owner_.packageReadable; }
        bool addBoardToUpdate(Board* board, bool force, bool forceFwu) override;
        bool addBoardToReviveFromFwp2(Board*) override { return owner_.accept; }
        bool addBoardToReviveFromDead(Board*) override { return owner_.accept; }
        bool removeBoardFromUpdate(Board*) override { return false; }
        bool isBoardUnderUpdate(const Board*) override { return false; }
        ZarnVersion getSupportedVersion() override { return owner_.supportedVersion; }

    private:
        RecordingBoardServices& owner_;
    };

    std::unique_ptr<FirmwareUpdateManagerInterface> createUpdateManager(
        const BoardDescriptor* rows, unsigned char count, std::shared_ptr<GpioBus>,
        std::shared_ptr<Gpio>, std::shared_ptr<Gpio>, const char* packageFolder,
        const char* namespacePath) override;
    std::unique_ptr<FirmwareUpdateViewManagerInterface> createUpdateViewManager(
        FirmwareUpdateManagerInterface&) override
    {
        return std::make_unique<StandInBoardServices::UpdateViewManager>();
    }
    bool isInUpdaterMode(const IpV4Address&, const char*) override { return false; }
    std::shared_ptr<Bx3Node> createIdentityEditor(const IpV4Address& address,
                                                  const char* netns) override
    {
        return StandInBoardServices::getInstance().createIdentityEditor(address, netns);
    }

    // Returns a copy made under the lock, so a test can look at it while boards go on adding.
    std::vector<std::string> updates();

    // What createUpdateManager was given.
    std::vector<std::string> rowAddresses;
    std::string packageFolder;
    std::string namespacePath;
    // The answer to update and revive requests. An update that is refused is still recorded.
    bool accept = false;
    bool packageReadable = true;
    // The zero version counts as nightly: no board is outdated.
    ZarnVersion supportedVersion;

private:
    std::mutex mutex_;
    std::vector<std::string> updates_;
};
