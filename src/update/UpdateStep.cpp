/*
 * Updates one board as a state machine. main() hands state_ and this object to runSteps, and
 * runState picks a handler that returns the state to go to. Files are taken one at a time:
 * GetNextFile picks one, CheckIfUpdateNeeded sends it on to erasing or goes back for the next, and
 * the package version follows once the list is used up. The handlers share fileSet_, current_,
 * nextFile_ and session_ from the base class, so Initialize has to come before the file states.
 */
#include "update/UpdateStep.h"

namespace {

// Looked up by the value of StateType, so the order must follow the enum: UploadFirmware is 12 and
// stands thirteenth. A state added to only one of the two shifts the names after it.
const char* const kStateNames[] = {
    "Start",
    "AcquireResources",
    "Initialize",
    "SetBootMode",
    "SetUpdateMode",
    "CheckUpdateMode",
    "SetApplicationMode",
    "CheckApplicationMode",
    "GetNextFile",
    "CheckIfUpdateNeeded",
    "EraseFirmwareIfNeeded",
    "WaitForEraseDone",
    "UploadFirmware",
    "VerifyFirmware",
    "SetFirmwareVersion",
    "VerifyFirmwareVersion",
    "SetPackageVersion",
    "VerifyPackageVersion",
    "Error",
    "Canceled",
    "Success",
};

}  // namespace

UpdateStep::UpdateStep(Log* log, const char* workDirectory, const IpV4Address& address,
                       const char* packageFolderPath, const char* boardsFolderPath,
                       const char* versionFilePath, Fwp2MessageHandlerManager& sessions,
                       BootModeControlManager& bootModeControls, ResetPinControlManager& resetPins,
                       bool forceUpdate)
    : CommonStep(log, workDirectory, address, packageFolderPath, boardsFolderPath, versionFilePath,
                 sessions, bootModeControls, resetPins),
      state_(StateType::Start, kRetries, kWaitMs),
      forceUpdate_(forceUpdate)
{}

std::string UpdateStep::stateName(StateType state) const
{
    return nameOf(kStateNames, state, "Unknown");
}

std::string UpdateStep::getStepStateAsString(const StateValue& state) const
{
    return stateName(state.state);
}

ErrorCode UpdateStep::main()
{
    return runSteps(state_, *this);
}

UpdateStep::StateValue UpdateStep::runState(StateValue& current)
{
    // runSharedState is asked first and puts its result here; a state it takes never reaches the
    // switch.
    StateValue following = current;
    if (runSharedState(current, following)) {
        return following;
    }
    switch (current.state) {
        case StateType::Start:
            return next(StateType::AcquireResources);
        case StateType::AcquireResources:
            // The enum's numbers are not the running order: state 1 goes on to 3, SetBootMode, and
            // not to 2, Initialize.
            return runAcquireResources(StateType::SetBootMode);
        case StateType::SetBootMode:
            return runSetBootMode<StateType>(30);
        case StateType::Initialize:
            return state_initialize(current);
        case StateType::GetNextFile:
            return state_getNexFile();
        case StateType::CheckIfUpdateNeeded:
            return state_checkIfUpdateNeed();
        case StateType::EraseFirmwareIfNeeded:
            return runEraseFirmwareIfNeeded<StateType>(false);
        case StateType::UploadFirmware:
            return runUploadFirmware<StateType>(false);
        case StateType::SetPackageVersion:
            return state_setPackageVersion();
        case StateType::VerifyPackageVersion:
            return state_verfyPackageVersion(current);
        case StateType::SetApplicationMode:
            return runSetApplicationMode<StateType>();
        case StateType::CheckApplicationMode:
            return runCheckApplicationMode(current);
        default:
            // Reached by a state that neither runSharedState nor a case above handles, so a new
            // enum value without a handler leads to Error.
            return next(StateType::Error);
    }
}

UpdateStep::StateValue UpdateStep::state_initialize(const StateValue& current)
{
    // The first argument is true once no retries are left. Retry hands back the current state
    // unchanged, so the machine stays in it.
    switch (loadBoard(current.retryCount == 0, FileList::Update, true)) {
        case Loaded::Retry:
            return current;
        case Loaded::Failed:
            return next(StateType::Error);
        case Loaded::Yes:
            break;
    }
    sendStatusMessage(Log::Notice,
                      "Getting firmware versions from the remote device:", description_);
    // An unanswered file keeps its empty version, which differs from every
    // package version: it is written.
    for (FirmwareFileDescriptor& file : fileSet_.files) {
        (void)readRemoteVersion(session_, file.remoteName, file.remoteFirmwareVersion);
    }
    announceBoard();
    return next(StateType::GetNextFile);
}

UpdateStep::StateValue UpdateStep::state_getNexFile()
{
    // With two files and nextFile_ at 0, three calls give file 0, file 1 and then
    // SetPackageVersion. An empty list goes there at once, and the package version is set even if
    // every file was skipped.
    if (nextFile_ < fileSet_.files.size()) {
        current_ = fileSet_.files[nextFile_++];
        return next(StateType::CheckIfUpdateNeeded);
    }
    return next(StateType::SetPackageVersion);
}

UpdateStep::StateValue UpdateStep::state_checkIfUpdateNeed()
{
    sendStatusMessage(Log::Notice, "Checking firmware if firmware is compatible: ", description_);
    if (needsWriting(current_, forceUpdate_,
                     "Force update enabled, Ignoring firmware on the remote: ")) {
        return next(StateType::EraseFirmwareIfNeeded);
    }
    return next(StateType::GetNextFile);
}

UpdateStep::StateValue UpdateStep::state_setPackageVersion()
{
    sendStatusMessage(Log::Notice, "Setting package version:", description_);
    // Only kReplyError stops here. Any other result goes on to the verify state, which decides by
    // its own check.
    if (setPackageVersion(session_, fileSet_).getLastError() == kReplyError) {
        sendStatusMessage(Log::Error, "Failed to set package version:", description_);
        return next(StateType::Error);
    }
    return next(StateType::VerifyPackageVersion);
}

UpdateStep::StateValue UpdateStep::state_verfyPackageVersion(const StateValue& current)
{
    sendStatusMessage(Log::Notice, "Verifying package version:", description_);
    switch (verfyPackageVersion(session_, fileSet_).getLastError()) {
        case kDone:
            return next(StateType::SetApplicationMode);
        // A mismatch is final at once, while the results in the default branch keep the state
        // until retryCount is 0.
        case kMismatch:
            sendStatusMessage(
                Log::Error,
                "Failed to set package version, package version mismatch:", description_);
            return next(StateType::Error);
        default:
            if (current.retryCount == 0) {
                sendCheckFailure("Failed to set package version. No response from device:",
                                 "Failed to set package version, the device answered ",
                                 description_);
                return next(StateType::Error);
            }
            return current;
    }
}
