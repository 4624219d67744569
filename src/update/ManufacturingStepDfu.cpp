/*
 * Writes the first firmware of one board through its DFU bootloader, as a state machine that
 * stateLoop drives through runState(). A run looks up the board's identity and file set, takes the
 * reset pin, boot lines and flasher, switches the board to DFU mode, queries its CPU and then
 * writes the files one after another. Each state method returns the state to run next, and a
 * failure leads straight to Error. The states release nothing themselves; main() does that once
 * the loop has ended.
 */
#include "update/ManufacturingStepDfu.h"

#include "update/BoardFirmware.h"
#include "update/ProductionParser.h"

#include <utility>

namespace {

// Indexed by the number of StateType, so the order must follow the enum and not the order of the
// run. Canceled has no entry: its number 8 equals the table's length, and stateName() gives
// "Unknown" for it.
const char* const kDfuStateNames[] = {
    "Start",         "AcquireResources", "Initialize", "SetBootMode",
    "CheckBootMode", "UploadFirmware",   "Error",      "Success",
};

}  // namespace

ManufacturingStepDfu::ManufacturingStepDfu(
    Log* log, const char* workDirectory, const IpV4Address& address, const char* packageFolderPath,
    const char* boardsFolderPath, const char* versionFilePath, const char* productionFilePath,
    DfuFlasherManager& flashers, BootModeControlManager& bootModeControls,
    ResetPinControlManagerBase& resetPins)
    : Step(log, workDirectory, address, packageFolderPath, boardsFolderPath, versionFilePath),
      state_(StateType::Start, kRetries, kWaitMs),
      productionFilePath_(productionFilePath),
      flashers_(flashers),
      bootModeControls_(bootModeControls),
      resetPins_(resetPins)
{}

std::string ManufacturingStepDfu::stateName(StateType state) const
{
    const auto index = static_cast<std::size_t>(state);
    return index < sizeof(kDfuStateNames) / sizeof(kDfuStateNames[0]) ? kDfuStateNames[index]
                                                                      : "Unknown";
}

std::string ManufacturingStepDfu::getStepStateAsString(const Value& state) const
{
    return stateName(state.state);
}

// True only with all three resources in hand. SetBootMode is reached only after this test passed,
// so the states from there on use the pointers without testing them. main() asks again because a
// run can end in Error before anything was taken.
bool ManufacturingStepDfu::holdsResources() const
{
    return flasher_ != nullptr && resetPin_ != nullptr && bootModeControl_ != nullptr;
}

ErrorCode ManufacturingStepDfu::main()
{
    state_ = next(StateType::Start);
    const ErrorCode result = stateLoop(state_, *this);
    // Also after a failed write: the board is not left in its bootloader.
    if (holdsResources()) {
        bootModeControl_->leaveDfuMode();
    }
    // The boot lines go low before the reset pin is given back.
    bootModeControl_.reset();
    flasher_.reset();
    resetPin_.reset();
    return result;
}

ManufacturingStepDfu::Value ManufacturingStepDfu::runState(Value& current)
{
    switch (current.state) {
        case StateType::Start:
            // Initialize runs before AcquireResources although its number is higher: a board
            // without a production entry or firmware fails without having waited for the shared
            // resources.
            return next(StateType::Initialize);
        case StateType::Initialize:
            return state_initialize();
        case StateType::AcquireResources:
            return state_acquireResources();
        case StateType::SetBootMode:
            return state_setBootMode();
        case StateType::CheckBootMode:
            return state_checkMode();
        case StateType::UploadFirmware:
            return state_uploadFirmware();
        default:
            return next(StateType::Error);
    }
}

ManufacturingStepDfu::Value ManufacturingStepDfu::state_initialize()
{
    const ProductionParser parser(productionFilePath_);
    // Read once per object: a second run keeps the entry it found.
    if (!productionInformation_.uid.isValid()) {
        productionInformation_ = parser.getProductionInformation(address_);
    }
    const PbUid2::PbUid2& uid = productionInformation_.uid;
    if (!uid.isValid()) {
        sendStatusMessage(Log::Error, getName(), "Production information not found:", description_);
        return next(StateType::Error);
    }
    BoardFirmware firmware;
    // The member pointer selects the production list among the board's sets. Any result but Found
    // ends the step, so firmwareFiles_ is replaced only after a successful lookup.
    if (BoardFirmware::load(uid, packageFolderPath_, versionFilePath_, boardsFolderPath_,
                            &ProductHandler::getProductionFirmwareList,
                            &firmware) != BoardFirmware::Found) {
        sendStatusMessage(Log::Error, getName(), "Firmware not found:", description_);
        return next(StateType::Error);
    }
    firmwareFiles_ = std::move(firmware.files);
    description_ = firmware.describe(address_);
    sendStatusMessage(Log::Notice, getName(), "Starting DFU production:", description_);
    sendDeviceInformations(firmware.productName, ", pn.: ", firmware.partNumber,
                           ", sn.: ", firmware.serialNumber);
    return next(StateType::AcquireResources);
}

ManufacturingStepDfu::Value ManufacturingStepDfu::state_acquireResources()
{
    sendStatusMessage(Log::Debug, getName(), "Acquiring resources:", description_);
    sendStatusMessage(Log::Debug, getName(), "Waiting for reset pin control:", description_);
    resetPin_ = resetPins_.acquireResetPin(address_);
    sendStatusMessage(Log::Debug, getName(), "Waiting for boot mode control:", description_);
    // The boot mode control is requested for this reset pin, so the pin has to be taken first.
    bootModeControl_ = bootModeControls_.acquireBootModeControl(resetPin_);
    sendStatusMessage(Log::Debug, getName(), "Waiting for DFU flasher:", description_);
    flasher_ = flashers_.acquireDfuFlasher();
    if (!holdsResources()) {
        sendStatusMessage(Log::Error, getName(), "Acquiring resources failed:", description_);
        return next(StateType::Error);
    }
    return next(StateType::SetBootMode);
}

ManufacturingStepDfu::Value ManufacturingStepDfu::state_setBootMode()
{
    sendStatusMessage(Log::Debug, getName(), "Setting device to DFU BOOT MODE:", description_);
    bootModeControl_->enterDfuMode();
    return next(StateType::CheckBootMode);
}

ManufacturingStepDfu::Value ManufacturingStepDfu::state_checkMode()
{
    sendStatusMessage(Log::Notice, getName(),
                      "Checking if device is in DFU boot mode:", description_);
    // The answer to the CPU query is the proof that the board entered DFU mode, since
    // state_setBootMode() takes no result from enterDfuMode(). One failed query ends the step.
    if (flasher_->getCpuInfo().hasError()) {
        sendStatusMessage(Log::Notice, getName(),
                          "Failed to set device to DFU mode:", description_);
        return next(StateType::Error);
    }
    return next(StateType::UploadFirmware);
}

ManufacturingStepDfu::Value ManufacturingStepDfu::state_uploadFirmware()
{
    // The files go out in the order of the set, and the first failure ends the step with the
    // earlier files already written. With three files and a failure in the second, the third is
    // not tried.
    for (const FirmwareFileDescriptor& file : firmwareFiles_.files) {
        const std::string label = file.localPath + "[" + file.remoteName + "]";
        sendStatusMessage(Log::Notice, getName(), "Uploading firmware via DFU:", label,
                          description_);
        const std::string path = std::string(packageFolderPath_) + "/" + file.localPath;
        // The length passed on is the one in the file's firmwareVersion; the image on disk is not
        // measured here.
        if (flasher_->write(path, file.startAddress, file.firmwareVersion.getLength(), true)
                .hasError()) {
            sendStatusMessage(Log::Error, getName(), "Uploading firmware via DFU failed:", label,
                              description_);
            return next(StateType::Error);
        }
        sendStatusMessage(Log::Notice, getName(), "Uploading firmware via DFU succeed:", label,
                          description_);
    }
    return next(StateType::Success);
}
