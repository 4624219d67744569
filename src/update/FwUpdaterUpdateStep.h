#pragma once

#include "fwp2/Fwp2MessageHandlerManager.h"
#include "update/BootModeControlManager.h"
#include "update/DfuFlasherManager.h"
#include "update/FirmwareFileSet.h"
#include "update/ResetPinControlManagerBase.h"
#include "update/Step.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Rewrites a board's updater firmware through its serial bootloader: the
// board restarts in Ethernet boot mode, its updater in UPDATE MODE names
// its identity and the versions of the "firmwareUpdaterUpdate" set; when
// one differs from the package (or the update is forced) the board
// restarts into its bootloader, every file of the set is written with
// stm32flash, and a second Ethernet boot brings the new updater up to take
// and give back the package versions. Holds its four resources (session,
// reset pin, boot lines, flasher) for the whole run.
class FwUpdaterUpdateStep : public Step
{
public:
    enum class StateType {
        Start = 0,
        AcquireResources = 1,
        Initialize = 2,
        SetEthernetBootMode = 3,
        SetDfuBootMode = 4,
        CheckDfuBootMode = 5,
        SetUpdateMode = 6,
        CheckUpdateMode = 7,
        UploadFirmware = 8,
        SetFirmwareVersion = 9,
        VerifyFirmwareVersion = 10,
        GetRemoteFwVersions = 11,
        CheckFirmwareUpdateNeeded = 12,
        Error = 13,
        Canceled = 14,
        Success = 15,
    };
    using Value = Step::State<StateType>;

    // Where CheckUpdateMode goes on: before or after the images were written.
    static constexpr uint8_t kNotWritten = 1;
    static constexpr uint8_t kWritten = 2;

    FwUpdaterUpdateStep(Log* log, const char* workDirectory, const IpV4Address& address,
                        const char* packageFolderPath, const char* boardsFolderPath,
                        const char* versionFilePath, Fwp2MessageHandlerManager& sessions,
                        BootModeControlManager& bootModeControls,
                        ResetPinControlManagerBase& resetPins, DfuFlasherManager& flashers,
                        bool forceFwuUpdate);

    [[nodiscard]] ErrorCode main() override;
    const char* getName() const override { return "FirmwareUpdaterUpdateStep"; }
    std::string getStepStateAsString(const Value& state) const;
    // High after a read as input: seated. A failed read counts as not seated.
    bool isSeated(std::shared_ptr<Gpio>& resetPin) const;

    // The state loop's machine.
    Value runState(Value& current);
    std::string stateName(StateType state) const;
    bool testsCancel() const { return true; }
    bool cardRemoved();
    const char* failureText() const { return "Updating firmware updater failed: "; }
    const char* cancelText() const { return "Updating firmware updater has been canceled: "; }
    const char* successText() const { return kSuccessText; }

private:
    static Value next(StateType state) { return Value(state, kRetries, kWaitMs); }
    PbFwp2Protocol::Linux::MessageHandler& handler() { return session_->messageHandler; }
    static std::string fileLabel(const FirmwareFileDescriptor& file);

    Value state_acquireResources();
    Value state_initialize(const Value& current);
    Value state_setEthernetBootMode();
    Value state_setDfutBootMode();
    Value state_checkDfutBootMode();
    Value state_setUpdateMode();
    Value state_checkUpdateMode(const Value& current);
    Value state_uploadFirmware();
    Value state_setFirmwareVersion();
    Value state_verfyFirmwareVersion(const Value& current);
    Value state_getRemoteFwVersions(const Value& current);
    Value state_checkFirmwareUpdateNeeded();

    uint8_t phase_ = kNotWritten;
    Value state_;
    FirmwareFileSet firmwareFiles_;
    std::size_t nextFile_ = 0;
    Fwp2MessageHandlerManager& sessions_;
    BootModeControlManager& bootModeControls_;
    ResetPinControlManagerBase& resetPins_;
    DfuFlasherManager& flashers_;
    const bool forceFwuUpdate_;

    // Held while main() runs.
    std::shared_ptr<Fwp2MessageHandlerManager::MessageHandlerSession> session_;
    std::shared_ptr<Gpio> resetPin_;
    std::shared_ptr<BootModeControlManager::BootModeControl> bootModeControl_;
    std::shared_ptr<DfuFlasherManager::DfuFlasher> flasher_;
};
