#pragma once

#include "update/CommonStep.h"

#include <string>

// Brings the updater firmware of one board to the package's version over
// Ethernet: Ethernet boot, UPDATE MODE, then FIRMWARE UPDATER UPDATE
// PREPARE MODE; every file of the set "firmwareUpdaterUpdateEthernet" whose
// version on the board differs (every file when forced) is written, and
// then FIRMWARE UPDATER UPDATE MODE lets the board replace its updater,
// which reports UPDATE MODE again when done. When any file was out of date
// the application's version record is zeroed first, so the application
// step that follows writes the application again.
class FwuUpdateEthernetStep : public CommonStep
{
public:
    enum class States {
        Start = 0,
        AcquireResources = 1,
        Initialize = 2,
        GetNextFile = 3,
        EraseFirmwareIfNeeded = 4,
        WaitForEraseDone = 5,
        SetEthernetBootMode = 6,
        SetUpdateMode = 7,
        CheckUpdateMode = 8,
        SetFwuUpdatePrepareMode = 9,
        CheckFwuUpdatePrepareMode = 10,
        StartFirmwareUpdaterUpdate = 11,
        WaitForFirmwareUpdaterUpdateDone = 12,
        UploadFirmware = 13,
        VerifyFirmware = 14,
        SetFirmwareVersion = 15,
        VerifyFirmwareVersion = 16,
        Error = 17,
        Canceled = 18,
        Success = 19,
    };
    using StateValue = Step::State<States>;

    // The board's application image and the name its cleared record gets.
    static constexpr const char* kApplicationFile = "cpu_application.bin";
    static constexpr const char* kApplicationTitle = "CPU Application";

    FwuUpdateEthernetStep(Log* log, const char* workDirectory, const IpV4Address& address,
                          const char* packageFolderPath, const char* boardsFolderPath,
                          const char* versionFilePath, Fwp2MessageHandlerManager& sessions,
                          BootModeControlManager& bootModeControls,
                          ResetPinControlManager& resetPins, bool forceFwuUpdate);

    [[nodiscard]] ErrorCode main() override;
    const char* getName() const override { return "FwuUpdateEthernetStep"; }
    std::string getStepStateAsString(const StateValue& state) const;

    // The state loop's machine.
    StateValue runState(StateValue& current);
    std::string stateName(States state) const;
    bool testsCancel() const { return true; }
    using CommonStep::cardRemoved;
    const char* failureText() const { return "Updating firmware updater failed: "; }
    const char* cancelText() const { return "Updating firmware updater has been canceled: "; }
    const char* successText() const { return kSuccessText; }

private:
    StateValue state_initialize(const StateValue& current);
    StateValue state_setFwuUpdatePrepareMode();
    StateValue state_checkFwuUpdatePrepareMode(const StateValue& current);
    StateValue state_getNexFile();
    StateValue state_startFirmwareUpdaterUpdate();
    StateValue state_waitForFirmwareUpdaterUpdateDone(const StateValue& current);

    // Zeroes the application's version record; an unanswered request counts
    // as done.
    [[nodiscard]] bool clearApplicationVersion(Session& session);
    // The board is asked under each remote name without its "_stage".
    void setRemoteFwVersions(Session& session, FirmwareFileSet& set);

    StateValue state_;
    const bool forceFwuUpdate_;
};
