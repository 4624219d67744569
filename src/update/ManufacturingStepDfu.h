#pragma once

#include "update/BootModeControlManager.h"
#include "update/DfuFlasherManager.h"
#include "update/FirmwareFileSet.h"
#include "update/ProductionInformation.h"
#include "update/ResetPinControlManagerBase.h"
#include "update/Step.h"

#include <memory>
#include <string>

// Puts the first firmware on a freshly built board: the identity the
// production file gives its address names the part number, whose
// "production" set is written through the serial bootloader. The board is
// left held in reset with the DFU line low. No cancel, no seat test, no
// retries.
//
// The resources are taken in the order of the other steps (reset pin, boot
// lines, flasher): taking the flasher first would deadlock against a step
// that holds the boot lines and waits for the flasher.
class ManufacturingStepDfu : public Step
{
public:
    enum class StateType {
        Start = 0,
        AcquireResources = 1,
        Initialize = 2,
        SetBootMode = 3,
        CheckBootMode = 4,
        UploadFirmware = 5,
        Error = 6,
        Success = 7,
        // Never entered: the step takes no cancel.
        Canceled = 8,
    };
    using Value = Step::State<StateType>;

    ManufacturingStepDfu(Log* log, const char* workDirectory, const IpV4Address& address,
                         const char* packageFolderPath, const char* boardsFolderPath,
                         const char* versionFilePath, const char* productionFilePath,
                         DfuFlasherManager& flashers, BootModeControlManager& bootModeControls,
                         ResetPinControlManagerBase& resetPins);

    [[nodiscard]] ErrorCode main() override;
    const char* getName() const override { return "ManufacturingStepDfu"; }
    std::string getStepStateAsString(const Value& state) const;

    // The state loop's machine.
    Value runState(Value& current);
    std::string stateName(StateType state) const;
    bool testsCancel() const { return false; }
    bool cardRemoved() const { return false; }
    const char* failureText() const { return "DFU Production failed: "; }
    const char* cancelText() const { return ""; }
    const char* successText() const { return "ManufacturingStepDfuDFU Production succeeded:"; }

private:
    static Value next(StateType state) { return Value(state, kRetries, kWaitMs); }

    Value state_initialize();
    Value state_acquireResources();
    Value state_setBootMode();
    Value state_checkMode();
    Value state_uploadFirmware();
    bool holdsResources() const;

    Value state_;
    const char* productionFilePath_;
    ProductionInformation productionInformation_;
    FirmwareFileSet firmwareFiles_;
    DfuFlasherManager& flashers_;
    BootModeControlManager& bootModeControls_;
    ResetPinControlManagerBase& resetPins_;

    // Held while main() runs.
    std::shared_ptr<DfuFlasherManager::DfuFlasher> flasher_;
    std::shared_ptr<Gpio> resetPin_;
    std::shared_ptr<BootModeControlManager::BootModeControl> bootModeControl_;
};
