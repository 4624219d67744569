/*
 * Drives the board through a state machine: each handler returns the next state with its retry
 * count and wait, or hands back the Value it was given to be run again. The first pass goes from
 * Ethernet boot and the mode check to the identity, the remote versions and the comparison, and
 * ends there if nothing has to be written. Otherwise the images are written and the same boot and
 * mode check run a second time, where phase_ leads on to the version records. firmwareFiles_,
 * filled on the first pass, is what the later states work from. The handlers rely on the four
 * resources, so acquiring them comes first.
 */
#include "update/FwUpdaterUpdateStep.h"

#include "fwp2/commands/GetFirmwareVersion.h"
#include "fwp2/commands/GetMode.h"
#include "fwp2/commands/GetUid.h"
#include "fwp2/commands/SetFirmwareVersion.h"
#include "fwp2/commands/SetMode.h"
#include "update/BoardFirmware.h"

#include <utility>

namespace {

using PbFwp2Protocol::Linux::Response::PbResponseBase;
namespace Command = PbFwp2Protocol::Linux::Command;

// Indexed by the numeric value of StateType, so the sixteen entries must keep the order of that
// enum, from 0 for Start to 15 for Success. A state added to the enum needs its text at the same
// position here.
const char* const kUpdaterStateNames[] = {
    "Start",
    "AcquireResources",
    "Initialize",
    "SetEthernetBootMode",
    "SetDfuBootMode",
    "CheckDfuBootMode",
    "SetUpdateMode",
    "CheckUpdateMode",
    "UploadFirmware",
    "SetFirmwareVersion",
    "VerifyFirmwareVersion",
    "GetRemoteFwVersions",
    "CheckFirmwareUpdateNeeded",
    "Error",
    "Canceled",
    "Success",
};

constexpr unsigned kRecordIndex = 0;
// Wait for states that depend on the board having restarted or taken something over. With 30
// retries it allows a boot about 30 s, and with 15 retries a mode change about 15 s, plus the time
// the commands take.
constexpr uint32_t kSlowWaitMs = 1000;
// Runs of CheckUpdateMode after an Ethernet boot and after a SetMode.
constexpr uint8_t kBootModeRetries = 30;
constexpr uint8_t kSetModeRetries = 15;

// Item 0 of a firmware-list reply when it names the file; a list without
// items counts like another name.
bool namesFile(PbFwp2Protocol::Linux::Response::PbFirmwareList& list, const std::string& name)
{
    // The count is tested first, so item 0 is not touched when the list is empty.
    return list.getFirmwareItemCount() > 0 && list.getFirmwareItem(0).getFileName() == name;
}

}  // namespace

// Keeps references to the four managers, which must therefore outlive the step. Nothing is
// acquired here; that waits until main() runs, so a step that has only been created blocks no
// board.
FwUpdaterUpdateStep::FwUpdaterUpdateStep(Log* log, const char* workDirectory,
                                         const IpV4Address& address, const char* packageFolderPath,
                                         const char* boardsFolderPath, const char* versionFilePath,
                                         Fwp2MessageHandlerManager& sessions,
                                         BootModeControlManager& bootModeControls,
                                         ResetPinControlManagerBase& resetPins,
                                         DfuFlasherManager& flashers, bool forceFwuUpdate)
    : Step(log, workDirectory, address, packageFolderPath, boardsFolderPath, versionFilePath),
      state_(StateType::Start, kRetries, kWaitMs),
      sessions_(sessions),
      bootModeControls_(bootModeControls),
      resetPins_(resetPins),
      flashers_(flashers),
      forceFwuUpdate_(forceFwuUpdate)
{}

// The cast to an unsigned index makes a negative value very large, so the single upper bound test
// catches values on both sides of the table.
std::string FwUpdaterUpdateStep::stateName(StateType state) const
{
    const auto index = static_cast<std::size_t>(state);
    return index < sizeof(kUpdaterStateNames) / sizeof(kUpdaterStateNames[0])
               ? kUpdaterStateNames[index]
               : "Unknown";
}

std::string FwUpdaterUpdateStep::getStepStateAsString(const Value& state) const
{
    return stateName(state.state);
}

// Shows both names of a file, since the path in the package and the name on the board can differ:
// "a/x.bin" and "y.bin" give "a/x.bin[y.bin]".
std::string FwUpdaterUpdateStep::fileLabel(const FirmwareFileDescriptor& file)
{
    return file.localPath + "[" + file.remoteName + "]";
}

bool FwUpdaterUpdateStep::isSeated(std::shared_ptr<Gpio>& resetPin) const
{
    // A read that fails counts as removed: the step stops rather than go on
    // with a board it cannot see. The line goes back to an output either way.
    bool level = false;
    // No error leads to an early return: level keeps its initial false if the read fails, and the
    // last call is reached whatever the first two gave.
    resetPin->configureInput().ignoreErrorCheck();
    resetPin->getState(&level).ignoreErrorCheck();
    resetPin->configureOutput(true).ignoreErrorCheck();
    return level;
}

// Before the reset pin is acquired nothing can be probed, and the card counts as present. After
// that each call switches the pin to input and back, so it is more than a plain query.
bool FwUpdaterUpdateStep::cardRemoved()
{
    return resetPin_ != nullptr && !isSeated(resetPin_);
}

// Enters the loop at Start and releases the resources after it, whatever the result. That also
// covers a failed acquisition: pointers already obtained are given back, and resetting a null one
// does nothing.
ErrorCode FwUpdaterUpdateStep::main()
{
    state_ = next(StateType::Start);
    const ErrorCode result = stateLoop(state_, *this);
    // The boot lines go low before the reset pin is given back.
    flasher_.reset();
    bootModeControl_.reset();
    resetPin_.reset();
    session_.reset();
    return result;
}

// Maps a state to its handler; the order of the cases follows the enum, not the run. Error,
// Canceled and Success have no case because no work belongs to them, and passing one in yields
// Error.
FwUpdaterUpdateStep::Value FwUpdaterUpdateStep::runState(Value& current)
{
    switch (current.state) {
        case StateType::Start:
            return next(StateType::AcquireResources);
        case StateType::AcquireResources:
            return state_acquireResources();
        case StateType::Initialize:
            return state_initialize(current);
        case StateType::SetEthernetBootMode:
            return state_setEthernetBootMode();
        case StateType::SetDfuBootMode:
            return state_setDfutBootMode();
        case StateType::CheckDfuBootMode:
            return state_checkDfutBootMode();
        case StateType::SetUpdateMode:
            return state_setUpdateMode();
        case StateType::CheckUpdateMode:
            return state_checkUpdateMode(current);
        case StateType::UploadFirmware:
            return state_uploadFirmware();
        case StateType::SetFirmwareVersion:
            return state_setFirmwareVersion();
        case StateType::VerifyFirmwareVersion:
            return state_verfyFirmwareVersion(current);
        case StateType::GetRemoteFwVersions:
            return state_getRemoteFwVersions(current);
        case StateType::CheckFirmwareUpdateNeeded:
            return state_checkFirmwareUpdateNeeded();
        default:
            return next(StateType::Error);
    }
}

// Obtains the resources for address_ one after the other, with a message before each so that a
// long wait can be placed. The reset pin has to come before the boot mode control, which is
// acquired with it.
FwUpdaterUpdateStep::Value FwUpdaterUpdateStep::state_acquireResources()
{
    sendStatusMessage(Log::Notice, "Acquiring resources:", description_);
    sendStatusMessage(Log::Notice, "Waiting for Fwp2 message handler:", description_);
    session_ = sessions_.acquireNewFwp2MessageHandler(address_);
    sendStatusMessage(Log::Notice, "Waiting for reset pin control.", description_);
    resetPin_ = resetPins_.acquireResetPin(address_);
    sendStatusMessage(Log::Notice, "Waiting for boot mode control:", description_);
    bootModeControl_ = bootModeControls_.acquireBootModeControl(resetPin_);
    sendStatusMessage(Log::Notice, "Waiting for DFU flasher:", description_);
    flasher_ = flashers_.acquireDfuFlasher();
    // One missing resource fails the step without a retry. Those already held stay in the members
    // until main() releases them.
    if (session_ == nullptr || resetPin_ == nullptr || bootModeControl_ == nullptr ||
        flasher_ == nullptr) {
        sendStatusMessage(Log::Error, "Acquiring resources failed", description_);
        return next(StateType::Error);
    }
    return next(StateType::SetEthernetBootMode);
}

// Entered twice in a run that writes: after acquiring the resources and after the upload. Both
// times the board has to come up again, hence the long retry count for the check that follows.
FwUpdaterUpdateStep::Value FwUpdaterUpdateStep::state_setEthernetBootMode()
{
    bootModeControl_->setEthernetBootMode();
    return Value(StateType::CheckUpdateMode, kBootModeRetries, kSlowWaitMs);
}

// Sorts the reply three ways. Silence is retried, since the board may still be booting; another
// mode leads to a request for UPDATE_MODE; UPDATE_MODE itself goes on. The retry count covers
// silence only, because an answer with another mode leaves this state at once.
FwUpdaterUpdateStep::Value FwUpdaterUpdateStep::state_checkUpdateMode(const Value& current)
{
    sendStatusMessage(Log::Notice, "Checking if device is in UPDATE MODE", description_);
    Command::GetMode getMode;
    const PbResponseBase reply = handler().sendCommandSync(&getMode);
    if (!reply.hasMode()) {
        if (current.retryCount == 0) {
            sendStatusMessage(Log::Error, "Getting operation mode failed. No response from device:",
                              description_);
            return next(StateType::Error);
        }
        return current;
    }
    const PbModeType mode = reply.getMode().getMode();
    if (mode != Brennix::Fwp2Protocol::UPDATE_MODE) {
        sendStatusMessage(Log::Notice, "Device is in", mode.toString<std::string>(), description_);
        return next(StateType::SetUpdateMode);
    }
    // The first pass still has to learn which board this is and what it runs. After the upload
    // that is known, and going to Initialize again would repeat the comparison, so the second pass
    // goes straight to writing the version records.
    return phase_ == kNotWritten ? Value(StateType::Initialize, kRetries, kSlowWaitMs)
                                 : next(StateType::SetFirmwareVersion);
}

FwUpdaterUpdateStep::Value FwUpdaterUpdateStep::state_setUpdateMode()
{
    sendStatusMessage(Log::Notice, "Setting device to UPDATE MODE:", description_);
    Command::SetMode setMode(Brennix::Fwp2Protocol::UPDATE_MODE);
    // The next state reads the mode back; its retries judge this request.
    static_cast<void>(handler().sendCommandSync(&setMode));
    return Value(StateType::CheckUpdateMode, kSetModeRetries, kSlowWaitMs);
}

// Reads the board's UID record and uses it to find the matching files of the package. Both a
// missing reply and a failed lookup hand back current, so the next run asks for the UID again
// before it loads anything.
FwUpdaterUpdateStep::Value FwUpdaterUpdateStep::state_initialize(const Value& current)
{
    sendStatusMessage(Log::Notice, "Initializing:", description_);
    Command::GetUid getUid(kRecordIndex);
    const PbResponseBase reply = handler().sendCommandSync(&getUid);
    if (!reply.hasUid()) {
        if (current.retryCount == 0) {
            sendStatusMessage(Log::Error, "Getting UID failed:", description_);
            return next(StateType::Error);
        }
        return current;
    }
    BoardFirmware firmware;
    switch (BoardFirmware::load(reply.getUid(), packageFolderPath_, versionFilePath_,
                                boardsFolderPath_,
                                &ProductHandler::getFirmwareUpdaterUpdateFirmwareList, &firmware)) {
        case BoardFirmware::NoBoardFile:
            sendStatusMessage(Log::Error, "Partnumber XLS not found:", description_);
            return current;
        case BoardFirmware::NoFiles:
            sendStatusMessage(Log::Error, "Firmware not found:", description_);
            return current;
        case BoardFirmware::Found:
            break;
    }
    firmwareFiles_ = std::move(firmware.files);
    nextFile_ = 0;
    // Replaces the description used so far, so every later message of the step carries the data of
    // the loaded board.
    description_ = firmware.describe(address_);
    sendStatusMessage(Log::Notice, "Starting update:", description_);
    sendDeviceInformations(firmware.productName, ", pn: ", firmware.partNumber,
                           ", sn: ", firmware.serialNumber);
    return next(StateType::GetRemoteFwVersions);
}

// Asks for each file of the set and stores the reported version next to the package's own. The
// count starts at zero in each run, so one run has to match all files: with two files and one
// silent, matched is 1, not 2, and the whole query is repeated.
FwUpdaterUpdateStep::Value FwUpdaterUpdateStep::state_getRemoteFwVersions(const Value& current)
{
    sendStatusMessage(Log::Notice, "Getting remote firmware versions:", description_);
    // Eight bits, as the board's protocol counts files.
    uint8_t matched = 0;
    for (FirmwareFileDescriptor& file : firmwareFiles_.files) {
        Command::GetFirmwareVersion getVersion(file.remoteName);
        const PbResponseBase reply = handler().sendCommandSync(&getVersion);
        if (!reply.hasFirmwarelist()) {
            if (current.retryCount == 0) {
                sendStatusMessage(Log::Error,
                                  "Getting remote firmware versions failed, no response from "
                                  "device: ",
                                  fileLabel(file), description_);
                return next(StateType::Error);
            }
            continue;
        }
        PbFwp2Protocol::Linux::Response::PbFirmwareList list = reply.getFirmwareList();
        if (namesFile(list, file.remoteName)) {
            ++matched;
            // Writes through the reference into firmwareFiles_, where the comparison in the next
            // state finds it.
            file.remoteFirmwareVersion = list.getFirmwareItem(0).getFirmwareVersion();
        }
    }
    if (matched != firmwareFiles_.files.size()) {
        return current;
    }
    return next(StateType::CheckFirmwareUpdateNeeded);
}

// One file that differs is enough to have the whole set written. The loop still goes through all
// files, so that the log shows the state of each.
FwUpdaterUpdateStep::Value FwUpdaterUpdateStep::state_checkFirmwareUpdateNeeded()
{
    sendStatusMessage(Log::Notice, "Checking if firmware updater update needed:", description_);
    bool needed = false;
    if (forceFwuUpdate_) {
        sendStatusMessage(Log::Notice, "Force update enabled, Ignoring firmware updater version.",
                          description_);
        needed = true;
    } else {
        for (const FirmwareFileDescriptor& file : firmwareFiles_.files) {
            // Tests for a difference, not for a newer version: a package older than the board's
            // firmware is written as well.
            if (file.remoteFirmwareVersion != file.firmwareVersion) {
                sendStatusMessage(Log::Notice, "Update needed for ", file.remoteName, description_);
                needed = true;
            } else {
                sendStatusMessage(Log::Notice, "Firmware is up to date:", file.remoteName,
                                  description_);
            }
        }
    }
    return next(needed ? StateType::SetDfuBootMode : StateType::Success);
}

// Only asks for the bootloader; whether the board got there is found out by the next state.
FwUpdaterUpdateStep::Value FwUpdaterUpdateStep::state_setDfutBootMode()
{
    sendStatusMessage(Log::Notice, "Setting device to DFU BOOT MODE:", description_);
    bootModeControl_->enterDfuMode();
    return next(StateType::CheckDfuBootMode);
}

FwUpdaterUpdateStep::Value FwUpdaterUpdateStep::state_checkDfutBootMode()
{
    sendStatusMessage(Log::Notice, "Checking if device is in DFU boot mode:", description_);
    // Reading the CPU data serves as the probe, since it needs a bootloader that answers. A single
    // failure ends the step, before anything has been written.
    if (flasher_->getCpuInfo().hasError()) {
        sendStatusMessage(Log::Notice, getName(),
                          "Failed to set device to DFU mode:", description_);
        return next(StateType::Error);
    }
    return next(StateType::UploadFirmware);
}

// Writes every file of the set in order, including those whose version already matched. The first
// failure ends the step, with the files before it already written.
FwUpdaterUpdateStep::Value FwUpdaterUpdateStep::state_uploadFirmware()
{
    for (const FirmwareFileDescriptor& file : firmwareFiles_.files) {
        const std::string label = fileLabel(file);
        sendStatusMessage(Log::Notice, "Uploading firmware via DFU:", label, description_);
        const std::string path = std::string(packageFolderPath_) + "/" + file.localPath;
        if (flasher_->write(path, file.startAddress, file.firmwareVersion.getLength(), true)
                .hasError()) {
            sendStatusMessage(Log::Error, "Uploading firmware via DFU failed:", label,
                              description_);
            return next(StateType::Error);
        }
        sendStatusMessage(Log::Notice, "Uploading firmware via DFU succeed:", label, description_);
    }
    // Set only after the last file has succeeded. Without it the next mode check would go back to
    // Initialize, and a forced update would write the same images over and over.
    phase_ = kWritten;
    // The Ethernet boot also brings the board out of its bootloader.
    return next(StateType::SetEthernetBootMode);
}

// Stores the package's version record on the board for each file. It runs after all images are
// written, so a run that breaks off during the upload does not announce the new versions.
FwUpdaterUpdateStep::Value FwUpdaterUpdateStep::state_setFirmwareVersion()
{
    for (const FirmwareFileDescriptor& file : firmwareFiles_.files) {
        sendStatusMessage(Log::Notice, "Setting Firmware version: ", fileLabel(file), description_);
        Command::SetFirmwareVersion setVersion(file.remoteName, file.firmwareVersion);
        const PbResponseBase reply = handler().sendCommandSync(&setVersion);
        if (reply.hasError()) {
            sendStatusMessage(Log::Error, "Failed to set firmware version: ", fileLabel(file),
                              description_);
            return next(StateType::Error);
        }
    }
    return Value(StateType::VerifyFirmwareVersion, kRetries, kSlowWaitMs);
}

// Reads the versions back and treats the replies differently: silence or another file name may
// pass with time and is retried, while a version that differs is a definite answer and fails at
// once. As with the remote versions, all files must match within the same run.
FwUpdaterUpdateStep::Value FwUpdaterUpdateStep::state_verfyFirmwareVersion(const Value& current)
{
    uint8_t matched = 0;
    for (const FirmwareFileDescriptor& file : firmwareFiles_.files) {
        sendStatusMessage(Log::Notice, "Verifying Firmware version: ", fileLabel(file),
                          description_);
        Command::GetFirmwareVersion getVersion(file.remoteName);
        const PbResponseBase reply = handler().sendCommandSync(&getVersion);
        if (!reply.hasFirmwarelist()) {
            if (current.retryCount == 0) {
                sendStatusMessage(Log::Error,
                                  "Failed to set firmware version, no response from device: ",
                                  fileLabel(file), description_);
                return next(StateType::Error);
            }
            continue;
        }
        PbFwp2Protocol::Linux::Response::PbFirmwareList list = reply.getFirmwareList();
        if (!namesFile(list, file.remoteName)) {
            continue;
        }
        if (list.getFirmwareItem(0).getFirmwareVersion() != file.firmwareVersion) {
            sendStatusMessage(Log::Error,
                              "Failed to set firmware version, firmware version mismatch: ",
                              fileLabel(file), description_);
            return next(StateType::Error);
        }
        ++matched;
    }
    if (matched != firmwareFiles_.files.size()) {
        return current;
    }
    return next(StateType::Success);
}
