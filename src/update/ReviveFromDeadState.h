#pragma once

#include "fwp2/Fwp2MessageHandlerManager.h"
#include "update/BootModeControlManager.h"
#include "update/DfuFlasherManager.h"
#include "update/FirmwareFileDescriptor.h"
#include "update/FirmwareFileSet.h"
#include "update/ResetPinControlManager.h"
#include "update/Step.h"

#include <cstddef>
#include <memory>
#include <string>

// Rewrites a dead board through its microcontroller's serial bootloader:
// restarts it into the bootloader with the boot lines, checks that the
// bootloader answers, writes every file of the production set of part
// number 73400000 with stm32flash and then restarts the board with both
// boot lines low, so that it starts what was written. The board's identity
// is not read. Holds its four resources (session, reset pin, boot lines,
// flasher) for the whole run; no state retries.
class ReviveFromDeadState : public Step
{
public:
    enum class StateType {
        Start = 0,
        Initialize = 1,
        AcquireResources = 2,
        GetNextFile = 3,
        SetDfuBootMode = 4,
        CheckDfuBootMode = 5,
        UploadFirmware = 6,
        Error = 7,
        Canceled = 8,
        Success = 9,
    };
    using Value = Step::State<StateType>;

    static constexpr unsigned long long kPartNumber = 73400000;

    ReviveFromDeadState(Log* log, const char* workDirectory, const IpV4Address& address,
                        const char* packageFolderPath, const char* boardsFolderPath,
                        const char* versionFilePath, Fwp2MessageHandlerManager& sessions,
                        BootModeControlManager& bootModeControls, ResetPinControlManager& resetPins,
                        DfuFlasherManager& flashers);

    [[nodiscard]] ErrorCode main() override;
    const char* getName() const override { return "ReviveFromDeadState"; }
    std::string getStepStateAsString(const Value& state) const;

    // The state loop's machine.
    Value runState(Value& current);
    std::string stateName(StateType state) const;
    bool testsCancel() const { return true; }
    bool cardRemoved() const { return false; }
    const char* failureText() const { return "Updating firmware updater failed: "; }
    const char* cancelText() const { return "Updating firmware updater has been canceled: "; }
    const char* successText() const { return "Updating firmware updater succeeded."; }

private:
    static Value next(StateType state) { return Value(state, kRetries, kWaitMs); }

    Value state_initialize();
    Value state_acquireResources();
    Value state_getNexFile();
    Value state_setDfutBootMode();
    Value state_checkDfutBootMode();
    Value state_uploadFirmware();
    void releaseResources();

    Value state_;
    FirmwareFileSet fileSet_;
    std::size_t nextFile_ = 0;
    Fwp2MessageHandlerManager& sessions_;
    BootModeControlManager& bootModeControls_;
    ResetPinControlManager& resetPins_;
    DfuFlasherManager& flashers_;

    // Held while main() runs.
    std::shared_ptr<Fwp2MessageHandlerManager::MessageHandlerSession> session_;
    std::shared_ptr<Gpio> resetPin_;
    std::shared_ptr<BootModeControlManager::BootModeControl> bootModeControl_;
    std::shared_ptr<DfuFlasherManager::DfuFlasher> flasher_;
    FirmwareFileDescriptor current_;
};
