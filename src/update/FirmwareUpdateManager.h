#pragma once

#include "boards/BoardDescriptor.h"
#include "boards/FirmwareUpdateManagerInterface.h"
#include "runtime/hw/Gpio.h"
#include "runtime/hw/GpioBus.h"
#include "update/ResetPinControlManager.h"
#include "update/UpdateManager.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class Log;

// The update engine as the boards see it: requests per board, and each
// task's end turned into that board's state-machine event (success:
// event_updateDone, failure: event_Error, cancel: nothing, since the
// cancel came from the board's own state change).
class FirmwareUpdateManager : public FirmwareUpdateManagerInterface
{
public:
    static constexpr const char* kLogTag = "Update";

    // The table is copied: the board manager may rewrite its own rows for
    // emulation afterwards, the engine keeps the table's addresses.
    FirmwareUpdateManager(const BoardDescriptor* boardDescriptors, unsigned char count,
                          std::shared_ptr<GpioBus> gpioBus, std::shared_ptr<Gpio> dfuBootPin,
                          std::shared_ptr<Gpio> ethernetBootPin, const char* packageFolderPath,
                          const char* netnsPath);
    ~FirmwareUpdateManager() override;
    FirmwareUpdateManager(const FirmwareUpdateManager&) = delete;
    FirmwareUpdateManager& operator=(const FirmwareUpdateManager&) = delete;

    [[nodiscard]] bool isPackageReadableFor(const Board* board) override;
    // Refused before a task exists when the package cannot be read for the
    // board, so that nothing is sent to it: a board written from a package
    // that cannot be read would be left half-updated.
    [[nodiscard]] bool addBoardToUpdate(Board* board, bool forceUpdate,
                                        bool forceFwuUpdate) override;
    // A revive is refused the same way, the board left where it is. Its
    // machine asks again on every pass of Connecting: each refusal is
    // logged once until a revive of the board is accepted or its machine
    // cancels its updates (leaving for Seated, Reset, Error or NotPresent).
    [[nodiscard]] bool addBoardToReviveFromFwp2(Board* board) override;
    [[nodiscard]] bool addBoardToReviveFromDead(Board* board) override;
    [[nodiscard]] bool removeBoardFromUpdate(Board* board) override;
    bool isBoardUnderUpdate(const Board* board) override;
    ZarnVersion getSupportedVersion() override;

    UpdateManager::TaskAddedEvent& getEventOnTaskAdded() { return updateManager_.taskAdded; }
    UpdateManager::TaskFinishedEvent& getEventOnTaskFinished()
    {
        return updateManager_.taskFinished;
    }
    UpdateManager& getUpdateManager() { return updateManager_; }

    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    void onTaskFinished(std::shared_ptr<Task const> task, Task::ExitStatus status);

private:
    // True when the fault is "" (and forgets the board's refusals); else
    // logs the refusal unless the board had it already.
    bool acceptRevive(const Board* board, const std::string& fault);

    ResetPinControlManager resetPinControlManager_;
    UpdateManager updateManager_;
    Log* log_;
    std::mutex refusalsMutex_;
    // The revive refusals logged, by board id.
    std::map<std::string, std::set<std::string>> reviveRefusals_;
};
