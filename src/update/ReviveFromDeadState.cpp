/*
 * Runs the revival of one board as a state machine: each state_ method does one stage and answers
 * the state to run next, which Step's loop enters after a pause. The resources come first because
 * every later stage works through them, and the file list is loaded only once the bootloader has
 * answered. GetNextFile and UploadFirmware then alternate until the list is used up. A stage that
 * fails answers Error, which ends the run.
 */
#include "update/ReviveFromDeadState.h"

#include "identity/PbUid2.h"
#include "update/PackageCheck.h"
#include "update/PartNumberXmlParser.h"
#include "update/ProductHandler.h"

namespace {

// Indexed by the numeric value of StateType, so the order here must follow the enum and not the
// order in which the states run: GetNextFile is 3 and names the fourth entry.
const char* const kDeadStateNames[] = {
    "Start",          "Initialize",       "AcquireResources", "GetNextFile",
    "SetDfuBootMode", "CheckDfuBootMode", "UploadFirmware",   "Error",
    "Canceled",       "Success",
};

}  // namespace

ReviveFromDeadState::ReviveFromDeadState(Log* log, const char* workDirectory,
                                         const IpV4Address& address, const char* packageFolderPath,
                                         const char* boardsFolderPath, const char* versionFilePath,
                                         Fwp2MessageHandlerManager& sessions,
                                         BootModeControlManager& bootModeControls,
                                         ResetPinControlManager& resetPins,
                                         DfuFlasherManager& flashers)
    : Step(log, workDirectory, address, packageFolderPath, boardsFolderPath, versionFilePath),
      state_(StateType::Start, kRetries, kWaitMs),
      sessions_(sessions),
      bootModeControls_(bootModeControls),
      resetPins_(resetPins),
      flashers_(flashers)
{}

std::string ReviveFromDeadState::stateName(StateType state) const
{
    const auto index = static_cast<std::size_t>(state);
    // The bound is the table's size over the size of one pointer, 10 here; an index of 10 or more
    // answers "Unknown" instead of reading past the end.
    return index < sizeof(kDeadStateNames) / sizeof(kDeadStateNames[0]) ? kDeadStateNames[index]
                                                                        : "Unknown";
}

std::string ReviveFromDeadState::getStepStateAsString(const Value& state) const
{
    return stateName(state.state);
}

ErrorCode ReviveFromDeadState::main()
{
    // stateLoop works on state_ in place and leaves it at its final state, so a further call must
    // start it afresh.
    state_ = next(StateType::Start);
    const ErrorCode result = stateLoop(state_, *this);
    // Reached after success, failure and cancel alike, since stateLoop reports all three by its
    // return value. Without it the pin would stay held until this object is destroyed.
    releaseResources();
    return result;
}

void ReviveFromDeadState::releaseResources()
{
    // The boot-mode control drives both boot lines low as it goes; the
    // reset pin after it, so it is held until then.
    flasher_.reset();
    bootModeControl_.reset();
    resetPin_.reset();
    session_.reset();
}

ReviveFromDeadState::Value ReviveFromDeadState::runState(Value& current)
{
    // The loop ends on Error, Canceled and Success before it calls this, so the default only
    // catches a value that has no case.
    switch (current.state) {
        case StateType::Start:
            return next(StateType::AcquireResources);
        case StateType::AcquireResources:
            return state_acquireResources();
        case StateType::SetDfuBootMode:
            return state_setDfutBootMode();
        case StateType::CheckDfuBootMode:
            return state_checkDfutBootMode();
        case StateType::Initialize:
            return state_initialize();
        case StateType::GetNextFile:
            return state_getNexFile();
        case StateType::UploadFirmware:
            return state_uploadFirmware();
        default:
            return next(StateType::Error);
    }
}

ReviveFromDeadState::Value ReviveFromDeadState::state_acquireResources()
{
    sendStatusMessage(Log::Notice, "Acquiring resources:", description_);
    sendStatusMessage(Log::Notice, "Waiting for Fwp2 message handler:", description_);
    session_ = sessions_.acquireNewFwp2MessageHandler(address_);
    sendStatusMessage(Log::Notice, "Waiting for reset pin control.", description_);
    // Blocks while another holder has the pin. The cancel flag is tested only after this state
    // returns, so a cancel set meanwhile takes effect then. The pin must come before the boot mode
    // control, which is given it.
    resetPin_ = resetPins_.acquireResetPin(address_);
    sendStatusMessage(Log::Notice, "Waiting for boot mode control:", description_);
    bootModeControl_ = bootModeControls_.acquireBootModeControl(resetPin_);
    sendStatusMessage(Log::Notice, "Waiting for DFU flasher:", description_);
    flasher_ = flashers_.acquireDfuFlasher();
    // One test for all four: whatever was acquired stays in the members until releaseResources()
    // runs at the end of main().
    if (session_ == nullptr || resetPin_ == nullptr || bootModeControl_ == nullptr ||
        flasher_ == nullptr) {
        sendStatusMessage(Log::Error, "Acquiring resources failed", description_);
        return next(StateType::Error);
    }
    return next(StateType::SetDfuBootMode);
}

ReviveFromDeadState::Value ReviveFromDeadState::state_setDfutBootMode()
{
    sendStatusMessage(Log::Notice, "Setting device to DFU BOOT MODE:", description_);
    bootModeControl_->enterDfuMode();
    return next(StateType::CheckDfuBootMode);
}

ReviveFromDeadState::Value ReviveFromDeadState::state_checkDfutBootMode()
{
    sendStatusMessage(Log::Notice, "Checking if device is in DFU boot mode:", description_);
    // This query is the proof that the switch worked, as the state before looks at no result. One
    // error ends the run: the answer is Error, not this state again.
    if (flasher_->getCpuInfo().hasError()) {
        sendStatusMessage(Log::Notice, getName(),
                          "Failed to set device to DFU mode:", description_);
        return next(StateType::Error);
    }
    return next(StateType::Initialize);
}

ReviveFromDeadState::Value ReviveFromDeadState::state_initialize()
{
    sendStatusMessage(Log::Notice, "Initializing:", description_);
    const ProductHandler product(kPartNumber, packageFolderPath_, versionFilePath_,
                                 boardsFolderPath_);
    std::pair<FirmwareFileSet, ErrorCode> list = product.getProductionFirmwareList("");
    if (list.second.hasError()) {
        sendStatusMessage(Log::Error, "Partnumber XLS not found:", description_);
        return next(StateType::Error);
    }
    // Checked before the first image is flashed: the readers drop what
    // they cannot use, and a board left with part of its images starts
    // none of them.
    const PackageCheck check(packageFolderPath_, versionFilePath_);
    // An empty string means no fault. The board file is looked at only when the version file had
    // none, so the first fault found is the one reported.
    std::string fault = check.findVersionFileFault();
    if (fault.empty()) {
        fault = check.findBoardFileFault(product.getBoardFilePath(),
                                         {PartNumberXmlParser::kProductionSet});
    }
    if (!fault.empty()) {
        sendStatusMessage(Log::Error, "Firmware package cannot be read: ", fault, description_);
        return next(StateType::Error);
    }
    // Without this test an empty list would make state_getNexFile() go straight to the restart and
    // report Success with nothing written.
    if (list.first.files.empty()) {
        sendStatusMessage(Log::Error, "Getting list of firmwares failed:", description_);
        return next(StateType::Error);
    }
    fileSet_ = std::move(list.first);
    nextFile_ = 0;
    std::pair<std::string, ErrorCode> productName = product.getProductName();
    productName.second.ignoreErrorCheck();  // the board file was read above; a label only
    // The identity is not read: the serial number is that of an empty record.
    const std::string serialNumber = PbUid2::PbUid2().getSerialNumber();
    const std::string partNumber = std::to_string(kPartNumber);
    // Replaces the address-only text from the constructor, so messages from here on also carry the
    // product name, part number and serial number.
    description_ = "(" + address_.getAsString() + ", " + productName.first + ", pn: " + partNumber +
                   ", sn:" + serialNumber + ")";
    sendStatusMessage(Log::Notice, "Starting update:", description_);
    sendDeviceInformations(productName.first, ", pn: ", partNumber, ", sn: ", serialNumber);
    return next(StateType::GetNextFile);
}

ReviveFromDeadState::Value ReviveFromDeadState::state_getNexFile()
{
    // nextFile_ is the index after current_. With two files the first two calls take indexes 0 and
    // 1; the third finds 2 < 2 false and restarts the board.
    if (nextFile_ < fileSet_.files.size()) {
        current_ = fileSet_.files[nextFile_++];
        return next(StateType::UploadFirmware);
    }
    // Left in its bootloader the board would not start what was written:
    // a reset with both boot lines low starts it.
    sendStatusMessage(Log::Notice, "Starting the written firmware:", description_);
    bootModeControl_->startApplication();
    return next(StateType::Success);
}

ReviveFromDeadState::Value ReviveFromDeadState::state_uploadFirmware()
{
    const std::string label = current_.localPath + "[" + current_.remoteName + "]";
    sendStatusMessage(Log::Notice, "Uploading firmware via DFU:", label, description_);
    const std::string path = std::string(packageFolderPath_) + "/" + current_.localPath;
    // The first failed write ends the run; the files after it are not tried.
    if (flasher_->write(path, current_.startAddress, current_.firmwareVersion.getLength(), true)
            .hasError()) {
        sendStatusMessage(Log::Error, "Uploading firmware via DFU failed:", label, description_);
        return next(StateType::Error);
    }
    sendStatusMessage(Log::Notice, "Uploading firmware via DFU succeed:", label, description_);
    return next(StateType::GetNextFile);
}
