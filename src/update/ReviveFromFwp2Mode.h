#pragma once

#include "update/CommonStep.h"

#include <string>

// Brings back a board that sits in its updater instead of running its
// application: Ethernet boot, UPDATE MODE, the identity, then for every
// file of the set "update" a download of the board's copy; only a copy
// that differs from the package's is erased, uploaded, verified and
// versioned. Ends once the application answers after APPLICATION MODE.
class ReviveFromFwp2Mode : public CommonStep
{
public:
    enum class StateType {
        Start = 0,
        AcquireResources = 1,
        Initialize = 2,
        SetBootMode = 3,
        SetUpdateMode = 4,
        CheckUpdateMode = 5,
        SetApplicationMode = 6,
        CheckApplicationMode = 7,
        GetNextFile = 8,
        EraseFirmwareIfNeeded = 9,
        WaitForEraseDone = 10,
        UploadFirmware = 11,
        VerifyFirmware = 12,
        PreverifyFirmware = 13,
        SetFirmwareVersion = 14,
        VerifyFirmwareVersion = 15,
        Error = 16,
        Canceled = 17,
        Success = 18,
    };
    using StateValue = Step::State<StateType>;

    ReviveFromFwp2Mode(Log* log, const char* workDirectory, const IpV4Address& address,
                       const char* packageFolderPath, const char* boardsFolderPath,
                       const char* versionFilePath, Fwp2MessageHandlerManager& sessions,
                       BootModeControlManager& bootModeControls, ResetPinControlManager& resetPins);

    [[nodiscard]] ErrorCode main() override;
    const char* getName() const override { return "ReviveFromFwp2Mode"; }
    std::string getStepStateAsString(const StateValue& state) const;

    // The state loop's machine.
    StateValue runState(StateValue& current);
    std::string stateName(StateType state) const;
    bool testsCancel() const { return true; }
    using CommonStep::cardRemoved;
    const char* failureText() const { return "Reviving device failed: "; }
    const char* cancelText() const { return "Reviving has been canceled: "; }
    const char* successText() const { return kSuccessText; }

private:
    StateValue state_initialize(const StateValue& current);
    StateValue state_getNexFile();
    StateValue state_preVerifyFirmware();

    StateValue state_;
};
