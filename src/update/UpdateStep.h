#pragma once

#include "update/CommonStep.h"

#include <string>

// Brings the application firmware of one board to the package's versions:
// restarts the board in Ethernet boot, brings its updater into UPDATE MODE,
// reads its identity and the versions it holds, writes (erases, uploads,
// verifies and versions) every file whose version differs, or every file
// when forced, writes and checks the package version, and ends once the
// board's application answers after APPLICATION MODE.
class UpdateStep : public CommonStep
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
        CheckIfUpdateNeeded = 9,
        EraseFirmwareIfNeeded = 10,
        WaitForEraseDone = 11,
        UploadFirmware = 12,
        VerifyFirmware = 13,
        SetFirmwareVersion = 14,
        VerifyFirmwareVersion = 15,
        SetPackageVersion = 16,
        VerifyPackageVersion = 17,
        Error = 18,
        Canceled = 19,
        Success = 20,
    };
    using StateValue = Step::State<StateType>;

    UpdateStep(Log* log, const char* workDirectory, const IpV4Address& address,
               const char* packageFolderPath, const char* boardsFolderPath,
               const char* versionFilePath, Fwp2MessageHandlerManager& sessions,
               BootModeControlManager& bootModeControls, ResetPinControlManager& resetPins,
               bool forceUpdate);

    [[nodiscard]] ErrorCode main() override;
    const char* getName() const override { return "UpdateStep"; }
    std::string getStepStateAsString(const StateValue& state) const;

    // The state loop's machine.
    StateValue runState(StateValue& current);
    std::string stateName(StateType state) const;
    bool testsCancel() const { return true; }
    using CommonStep::cardRemoved;
    const char* failureText() const { return "Updating device failed: "; }
    const char* cancelText() const { return "Updating has been canceled: "; }
    const char* successText() const { return kSuccessText; }

private:
    StateValue state_initialize(const StateValue& current);
    StateValue state_getNexFile();
    StateValue state_checkIfUpdateNeed();
    StateValue state_setPackageVersion();
    StateValue state_verfyPackageVersion(const StateValue& current);

    StateValue state_;
    const bool forceUpdate_;
};
