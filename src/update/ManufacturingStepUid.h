#pragma once

#include "fwp2/Fwp2MessageHandlerManager.h"
#include "update/BootModeControlManager.h"
#include "update/FirmwareFileDescriptor.h"
#include "update/FirmwareFileSet.h"
#include "update/ProductionInformation.h"
#include "update/ResetPinControlManagerBase.h"
#include "update/Step.h"

#include <cstddef>
#include <memory>
#include <string>

// Gives a freshly built board its identity: restarts it into its updater,
// brings that into PRODUCTION MODE, writes the record the production file
// gives the board's address (SetUid) and compares what GetUid reads back,
// then writes and checks the package version of every file of the
// board's "production" set. The board is left in PRODUCTION MODE. No
// cancel, no seat test; the boot lines are held only while the board is
// restarted.
class ManufacturingStepUid : public Step
{
public:
    enum class StateType {
        Start = 0,
        AcquireResources = 1,
        Initialize = 2,
        SetBootMode = 3,
        SetOperationMode = 4,
        CheckOperationMode = 5,
        GetNextFile = 6,
        SetUid = 7,
        CheckUid = 8,
        SetFirmwareVersion = 9,
        VerifyFirmwareVersion = 10,
        Error = 11,
        Success = 12,
        // Never entered: the step takes no cancel.
        Canceled = 13,
    };
    using Value = Step::State<StateType>;

    ManufacturingStepUid(Log* log, const char* workDirectory, const IpV4Address& address,
                         const char* packageFolderPath, const char* boardsFolderPath,
                         const char* versionFilePath, const char* productionFilePath,
                         Fwp2MessageHandlerManager& sessions,
                         BootModeControlManager& bootModeControls,
                         ResetPinControlManagerBase& resetPins);

    [[nodiscard]] ErrorCode main() override;
    const char* getName() const override { return "ManufacturingStepUid"; }
    std::string getStepStateAsString(const Value& state) const;

    // The state loop's machine.
    Value runState(Value& current);
    std::string stateName(StateType state) const;
    bool testsCancel() const { return false; }
    bool cardRemoved() const { return false; }
    const char* failureText() const { return "UID Production failed: "; }
    const char* cancelText() const { return ""; }
    const char* successText() const { return "ManufacturingStepUidUID Production succeeded."; }

private:
    static Value next(StateType state) { return Value(state, kRetries, kWaitMs); }
    // Runs the state again; its last run sends the text and fails.
    Value stayOrFail(const Value& current, const char* text);
    PbFwp2Protocol::Linux::MessageHandler& handler() { return session_->messageHandler; }
    std::string fileLabel() const;

    Value state_initialize();
    Value state_acquireResources();
    Value state_setBootmode();
    Value state_setOperationMode();
    Value state_checkOperationMode(const Value& current);
    Value state_getNexFile();
    Value state_setUid();
    Value state_checkUid(const Value& current);
    Value state_setFirmwareVersion();
    Value state_verfyFirmwareVersion(const Value& current);

    Value state_;
    const char* productionFilePath_;
    ProductionInformation productionInformation_;
    FirmwareFileSet firmwareFiles_;
    std::size_t nextFile_ = 0;
    Fwp2MessageHandlerManager& sessions_;
    BootModeControlManager& bootModeControls_;
    ResetPinControlManagerBase& resetPins_;

    // Held while main() runs.
    std::shared_ptr<Fwp2MessageHandlerManager::MessageHandlerSession> session_;
    std::shared_ptr<Gpio> resetPin_;
    FirmwareFileDescriptor current_;
};
