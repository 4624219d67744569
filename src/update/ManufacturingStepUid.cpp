/*
 * Gives one board its identity and its firmware version records over an Fwp2 session, as a state
 * machine that stateLoop drives through runState(). After the lookup and the restart, the run
 * passes between CheckOperationMode and SetOperationMode until the board reports PRODUCTION MODE,
 * then writes the UID and reads it back. GetNextFile, SetFirmwareVersion and VerifyFirmwareVersion
 * then form a loop over the file set, with current_ as the file in work and nextFile_ as the
 * position after it. Writes are judged by reading back, and a state that gets no answer is run
 * again while it has retries left.
 */
#include "update/ManufacturingStepUid.h"

#include "fwp2/commands/GetFirmwareVersion.h"
#include "fwp2/commands/GetMode.h"
#include "fwp2/commands/GetUid.h"
#include "fwp2/commands/SetFirmwareVersion.h"
#include "fwp2/commands/SetMode.h"
#include "fwp2/commands/SetUid.h"
#include "update/BoardFirmware.h"
#include "update/ProductionParser.h"

#include <utility>

namespace {

using PbFwp2Protocol::Linux::Response::PbResponseBase;
namespace Command = PbFwp2Protocol::Linux::Command;

// Indexed by the number of StateType, so a state added to the enum needs its name at the same
// position. Canceled has the number 13, one past the last entry, and is shown as "Unknown".
const char* const kUidStateNames[] = {
    "Start",
    "AcquireResources",
    "Initialize",
    "SetBootMode",
    "SetOperationMode",
    "CheckOperationMode",
    "GetNextFile",
    "SetUid",
    "CheckUid",
    "SetFirmwareVersion",
    "VerifyFirmwareVersion",
    "Error",
    "Success",
};

// Shared by SetUid and GetUid, so that the record read back is the one just written.
constexpr unsigned kUidRecordIndex = 0;
// The mode check gets its own budget of 30 retries at 1000 ms in place of kRetries and kWaitMs,
// because the board has to start up again before it can answer.
constexpr uint8_t kModeRetries = 30;
constexpr uint32_t kModeWaitMs = 1000;

}  // namespace

ManufacturingStepUid::ManufacturingStepUid(
    Log* log, const char* workDirectory, const IpV4Address& address, const char* packageFolderPath,
    const char* boardsFolderPath, const char* versionFilePath, const char* productionFilePath,
    Fwp2MessageHandlerManager& sessions, BootModeControlManager& bootModeControls,
    ResetPinControlManagerBase& resetPins)
    : Step(log, workDirectory, address, packageFolderPath, boardsFolderPath, versionFilePath),
      state_(StateType::Start, kRetries, kWaitMs),
      productionFilePath_(productionFilePath),
      sessions_(sessions),
      bootModeControls_(bootModeControls),
      resetPins_(resetPins)
{}

std::string ManufacturingStepUid::stateName(StateType state) const
{
    const auto index = static_cast<std::size_t>(state);
    return index < sizeof(kUidStateNames) / sizeof(kUidStateNames[0]) ? kUidStateNames[index]
                                                                      : "Unknown";
}

std::string ManufacturingStepUid::getStepStateAsString(const Value& state) const
{
    return stateName(state.state);
}

ErrorCode ManufacturingStepUid::main()
{
    state_ = next(StateType::Start);
    const ErrorCode result = stateLoop(state_, *this);
    // The boot mode control is not released here because state_setBootmode() holds it only in a
    // local variable. Resetting both pointers also lets a later run start without old resources.
    resetPin_.reset();
    session_.reset();
    return result;
}

ManufacturingStepUid::Value ManufacturingStepUid::runState(Value& current)
{
    switch (current.state) {
        case StateType::Start:
            // The lookup comes before AcquireResources, against the order of the enum numbers, so
            // that a board unknown to the production file fails before a session or reset pin is
            // requested.
            return next(StateType::Initialize);
        case StateType::Initialize:
            return state_initialize();
        case StateType::AcquireResources:
            return state_acquireResources();
        case StateType::SetBootMode:
            return state_setBootmode();
        case StateType::SetOperationMode:
            return state_setOperationMode();
        case StateType::CheckOperationMode:
            return state_checkOperationMode(current);
        case StateType::GetNextFile:
            return state_getNexFile();
        case StateType::SetUid:
            return state_setUid();
        case StateType::CheckUid:
            return state_checkUid(current);
        case StateType::SetFirmwareVersion:
            return state_setFirmwareVersion();
        case StateType::VerifyFirmwareVersion:
            return state_verfyFirmwareVersion(current);
        default:
            return next(StateType::Error);
    }
}

// For states whose request went unanswered. Returning current as received keeps its state, retry
// count and wait time; next() would hand out a fresh count each time, and the zero tested here
// would not be reached. The text is sent only with the failure, so the earlier silent tries leave
// no error message.
ManufacturingStepUid::Value ManufacturingStepUid::stayOrFail(const Value& current, const char* text)
{
    if (current.retryCount == 0) {
        sendStatusMessage(Log::Error, getName(), text, description_);
        return next(StateType::Error);
    }
    return current;
}

std::string ManufacturingStepUid::fileLabel() const
{
    return current_.localPath + "(" + current_.remoteName + ")";
}

ManufacturingStepUid::Value ManufacturingStepUid::state_initialize()
{
    sendStatusMessage(Log::Debug, getName(), "Initializing UID production", description_);
    const ProductionParser parser(productionFilePath_);
    // Read again on every run, so a changed production file takes effect when the step is
    // repeated.
    productionInformation_ = parser.getProductionInformation(address_);
    const PbUid2::PbUid2& uid = productionInformation_.uid;
    if (!uid.isValid()) {
        sendStatusMessage(Log::Error, getName(), "Production information not found!", description_);
        return next(StateType::Error);
    }
    BoardFirmware firmware;
    if (BoardFirmware::load(uid, packageFolderPath_, versionFilePath_, boardsFolderPath_,
                            &ProductHandler::getProductionFirmwareList,
                            &firmware) != BoardFirmware::Found) {
        sendStatusMessage(Log::Error, getName(), "Firmware not found!", description_);
        return next(StateType::Error);
    }
    firmwareFiles_ = std::move(firmware.files);
    // A repeated run has to begin with the first file again; the old position would make
    // GetNextFile skip files or go straight to Success.
    nextFile_ = 0;
    description_ = firmware.describe(address_);
    sendStatusMessage(Log::Notice, getName(), "Starting UID production", description_);
    sendDeviceInformations(firmware.productName, ", pn: ", firmware.partNumber,
                           ", sn: ", firmware.serialNumber);
    return next(StateType::AcquireResources);
}

ManufacturingStepUid::Value ManufacturingStepUid::state_acquireResources()
{
    sendStatusMessage(Log::Debug, getName(), "Acquiring resources", description_);
    sendStatusMessage(Log::Debug, getName(), "Waiting for Fwp2 message handler.", description_);
    session_ = sessions_.acquireNewFwp2MessageHandler(address_);
    sendStatusMessage(Log::Debug, getName(), "Waiting for reset pin control.", description_);
    resetPin_ = resetPins_.acquireResetPin(address_);
    // Both are needed later: handler() dereferences session_ without a test, and the boot mode
    // control is requested with resetPin_.
    if (session_ == nullptr || resetPin_ == nullptr) {
        sendStatusMessage(Log::Error, getName(), "Acquiring resources failed!", description_);
        return next(StateType::Error);
    }
    return next(StateType::SetBootMode);
}

// Takes the boot lines for the length of this one state, so other steps can use them while this
// one talks to its board. The mode is not confirmed here; CheckOperationMode finds out whether the
// board came up.
ManufacturingStepUid::Value ManufacturingStepUid::state_setBootmode()
{
    sendStatusMessage(Log::Debug, getName(), "Waiting for boot mode control.", description_);
    // Given back (both boot lines low) when the state ends.
    const std::shared_ptr<BootModeControlManager::BootModeControl> control =
        bootModeControls_.acquireBootModeControl(resetPin_);
    if (control == nullptr) {
        sendStatusMessage(Log::Error, getName(),
                          "Setting device to ETHERNET BOOT MODE failed. Acquiring BootMode failed.",
                          description_);
        return next(StateType::Error);
    }
    sendStatusMessage(Log::Debug, getName(), "Setting device to ETHERNET BOOT MODE.", description_);
    control->setEthernetBootMode();
    // Built by hand because next() would give the default retries and wait time instead of those
    // for a starting board.
    return Value(StateType::CheckOperationMode, kModeRetries, kModeWaitMs);
}

ManufacturingStepUid::Value ManufacturingStepUid::state_checkOperationMode(const Value& current)
{
    sendStatusMessage(Log::Debug, getName(), "Check if device is in PRODUCTION MODE", description_);
    Command::GetMode getMode;
    const PbResponseBase reply = handler().sendCommandSync(&getMode);
    // No reply is expected while the board is still starting, so silence uses up retries instead
    // of failing at once.
    if (!reply.hasMode()) {
        return stayOrFail(current, "Getting operation mode failed. No response from device.");
    }
    const PbModeType mode = reply.getMode().getMode();
    // The board has answered but is in another mode, so it is asked to change. When it already
    // reports PRODUCTION MODE, SetOperationMode is skipped altogether.
    if (mode != Brennix::Fwp2Protocol::PRODUCTION_MODE) {
        sendStatusMessage(Log::Debug, getName(), "Device is in", mode.toString<std::string>(),
                          description_);
        return next(StateType::SetOperationMode);
    }
    return next(StateType::SetUid);
}

ManufacturingStepUid::Value ManufacturingStepUid::state_setOperationMode()
{
    sendStatusMessage(Log::Debug, getName(), "Setting device to PRODUCTION MODE", description_);
    Command::SetMode setMode(Brennix::Fwp2Protocol::PRODUCTION_MODE);
    // The next state reads the mode back; its retries judge this request.
    static_cast<void>(handler().sendCommandSync(&setMode));
    // Goes back to the check with a fresh count of 30, whatever the earlier check had used up
    // while the board was starting.
    return Value(StateType::CheckOperationMode, kModeRetries, kModeWaitMs);
}

// Writes the UID record from the production file. Every outcome leads to CheckUid, even a refusal
// by the board, so success or failure is decided in one place.
ManufacturingStepUid::Value ManufacturingStepUid::state_setUid()
{
    sendStatusMessage(Log::Debug, getName(), "Setting UID2", description_);
    Command::SetUid setUid(productionInformation_.uid, kUidRecordIndex);
    const PbResponseBase reply = handler().sendCommandSync(&setUid);
    // The read-back decides; the board's reason goes to the task's log.
    if (reply.hasResult() && reply.getResult().hasError() && reply.hasError()) {
        const std::string reason = reply.getError().getErrorMessage();
        log_->log(Log::Error, getName(), 0, "%s", reason.c_str());
    }
    return next(StateType::CheckUid);
}

ManufacturingStepUid::Value ManufacturingStepUid::state_checkUid(const Value& current)
{
    sendStatusMessage(Log::Debug, getName(), "Checking UID2", description_);
    Command::GetUid getUid(kUidRecordIndex);
    const PbResponseBase reply = handler().sendCommandSync(&getUid);
    if (!reply.hasUid()) {
        return stayOrFail(current, "Writing UID2 to device failed, no response from device!");
    }
    // A wrong UID fails at once, unlike a missing answer: reading again would not change what the
    // board stored, and this state does not write.
    if (!(reply.getUid() == productionInformation_.uid)) {
        sendStatusMessage(Log::Error, getName(), "Writing UID2 to device failed, UID2 mismatch!",
                          description_);
        return next(StateType::Error);
    }
    return next(StateType::GetNextFile);
}

// Copies the next descriptor to current_ and moves the position on in the same step. With two
// files, the calls take index 0 and index 1, and the third finds nextFile_ at 2 and ends in
// Success. An empty set succeeds on the first call.
ManufacturingStepUid::Value ManufacturingStepUid::state_getNexFile()
{
    if (nextFile_ < firmwareFiles_.files.size()) {
        current_ = firmwareFiles_.files[nextFile_++];
        return next(StateType::SetFirmwareVersion);
    }
    return next(StateType::Success);
}

ManufacturingStepUid::Value ManufacturingStepUid::state_setFirmwareVersion()
{
    sendStatusMessage(Log::Debug, getName(), "Setting Firmware version.", fileLabel());
    // Only the version record is sent, under the remote name; this step transfers no image.
    Command::SetFirmwareVersion setVersion(current_.remoteName, current_.firmwareVersion);
    const PbResponseBase reply = handler().sendCommandSync(&setVersion);
    // An error reported by the board ends the step with the board's own text. Otherwise the
    // read-back in the next state decides.
    if (reply.hasError()) {
        sendStatusMessage(Log::Error, getName(), "Failed to set firmware version.", "(",
                          reply.getError().getErrorMessage(), ").", fileLabel());
        return next(StateType::Error);
    }
    return next(StateType::VerifyFirmwareVersion);
}

ManufacturingStepUid::Value ManufacturingStepUid::state_verfyFirmwareVersion(const Value& current)
{
    sendStatusMessage(Log::Debug, getName(), "Verifying Firmware version: ", fileLabel());
    Command::GetFirmwareVersion getVersion(current_.remoteName);
    const PbResponseBase reply = handler().sendCommandSync(&getVersion);
    if (!reply.hasFirmwarelist()) {
        return stayOrFail(current, "Failed to set firmware version, no response from device.");
    }
    PbFwp2Protocol::Linux::Response::PbFirmwareList list = reply.getFirmwareList();
    // A list without an entry says nothing about the version, so the state is returned unchanged
    // to run again, and no message is sent.
    if (list.getFirmwareItemCount() == 0) {
        return current;
    }
    const PbFwp2Protocol::Linux::Response::PbFirmwareItem item = list.getFirmwareItem(0);
    // Only the first item is looked at, since one name was asked for. An item for another file
    // must not be compared with the version of current_, so it is handled like an empty list.
    if (item.getFileName() != current_.remoteName) {
        return current;
    }
    // Here the board has answered for the right file, so a difference is final and is not retried.
    if (item.getFirmwareVersion() != current_.firmwareVersion) {
        sendStatusMessage(Log::Error, getName(),
                          "Failed to set firmware version, firmware version mismatch!",
                          description_);
        return next(StateType::Error);
    }
    // Back to GetNextFile, which either takes up the next file or ends the run.
    return next(StateType::GetNextFile);
}
