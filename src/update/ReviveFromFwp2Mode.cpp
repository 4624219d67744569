/*
 * Drives a revival through stages that CommonStep supplies and adds its own initialise, next-file
 * and pre-verify states. runState() offers each state to runSharedState() first and handles only
 * what that declines. A file found identical leads straight back to GetNextFile, a different one
 * on to the erase. Once the list is used up, the board is switched to application mode and
 * checked.
 */
#include "update/ReviveFromFwp2Mode.h"

namespace {

// Kept in the order of StateType's values, so a new state needs its name at the same position:
// PreverifyFirmware is 13 and has the fourteenth entry.
const char* const kFwp2ModeStateNames[] = {
    "Start",
    "AcquireResources",
    "Initialize",
    "SetBootMode",
    "SetUpdateMode",
    "CheckUpdateMode",
    "SetApplicationMode",
    "CheckApplicationMode",
    "GetNextFile",
    "EraseFirmwareIfNeeded",
    "WaitForEraseDone",
    "UploadFirmware",
    "VerifyFirmware",
    "PreverifyFirmware",
    "SetFirmwareVersion",
    "VerifyFirmwareVersion",
    "Error",
    "Canceled",
    "Success",
};

}  // namespace

ReviveFromFwp2Mode::ReviveFromFwp2Mode(Log* log, const char* workDirectory,
                                       const IpV4Address& address, const char* packageFolderPath,
                                       const char* boardsFolderPath, const char* versionFilePath,
                                       Fwp2MessageHandlerManager& sessions,
                                       BootModeControlManager& bootModeControls,
                                       ResetPinControlManager& resetPins)
    : CommonStep(log, workDirectory, address, packageFolderPath, boardsFolderPath, versionFilePath,
                 sessions, bootModeControls, resetPins),
      state_(StateType::Start, kRetries, kWaitMs)
{}

std::string ReviveFromFwp2Mode::stateName(StateType state) const
{
    return nameOf(kFwp2ModeStateNames, state, "Unknown");
}

std::string ReviveFromFwp2Mode::getStepStateAsString(const StateValue& state) const
{
    return stateName(state.state);
}

ErrorCode ReviveFromFwp2Mode::main()
{
    return runSteps(state_, *this);
}

ReviveFromFwp2Mode::StateValue ReviveFromFwp2Mode::runState(StateValue& current)
{
    // State has no default constructor, so this starts as a copy; it is answered only when
    // runSharedState() returns true.
    StateValue following = current;
    if (runSharedState(current, following)) {
        return following;
    }
    switch (current.state) {
        case StateType::Start:
            return next(StateType::AcquireResources);
        case StateType::AcquireResources:
            return runAcquireResources(StateType::SetBootMode);
        case StateType::SetBootMode:
            return runSetBootMode<StateType>(30);
        case StateType::Initialize:
            return state_initialize(current);
        case StateType::GetNextFile:
            return state_getNexFile();
        case StateType::PreverifyFirmware:
            return state_preVerifyFirmware();
        case StateType::EraseFirmwareIfNeeded:
            return runEraseFirmwareIfNeeded<StateType>(false);
        case StateType::UploadFirmware:
            return runUploadFirmware<StateType>(true);
        case StateType::SetApplicationMode:
            return runSetApplicationMode<StateType>();
        case StateType::CheckApplicationMode:
            return runCheckApplicationMode(current);
        // A state without a case here, such as WaitForEraseDone, must be taken by runSharedState()
        // or it ends in Error.
        default:
            return next(StateType::Error);
    }
}

ReviveFromFwp2Mode::StateValue ReviveFromFwp2Mode::state_initialize(const StateValue& current)
{
    // The first argument is true on the last allowed run. A fresh state has 10 retries and the
    // loop takes one off before entering it, so the first run sees 9 and the tenth sees 0.
    switch (loadBoard(current.retryCount == 0, FileList::Update, false)) {
        case Loaded::Retry:
            // Answering current keeps its remaining count, so the loop runs this state again with
            // one less; at 0 it turns into Error instead.
            return current;
        case Loaded::Failed:
            return next(StateType::Error);
        case Loaded::Yes:
            break;
    }
    announceBoard();
    return next(StateType::GetNextFile);
}

ReviveFromFwp2Mode::StateValue ReviveFromFwp2Mode::state_getNexFile()
{
    // The index moves on before the file is handled, so coming back here after an identical file
    // takes the next one.
    if (nextFile_ < fileSet_.files.size()) {
        current_ = fileSet_.files[nextFile_++];
        return next(StateType::PreverifyFirmware);
    }
    return next(StateType::SetApplicationMode);
}

ReviveFromFwp2Mode::StateValue ReviveFromFwp2Mode::state_preVerifyFirmware()
{
    sendStatusMessage(Log::Notice, "Preverifying firmware: ", label(current_), description_);
    const std::pair<ErrorCode, int> result = verifyFirmware(current_, resetPin_);
    // Codes other than the two named take the identical branch, which skips erase and upload.
    switch (result.first.getLastError()) {
        case kTransferFailed:
            sendStatusMessage(Log::Error, "Failed to download firmware(Curl error: ", result.second,
                              "): ", label(current_), description_);
            return next(StateType::Error);
        case kMismatch:
            // Reported as an error although the step goes on to write it.
            sendStatusMessage(Log::Error, "Firmware mismatch: ", label(current_), description_);
            return next(StateType::EraseFirmwareIfNeeded);
        default:
            sendStatusMessage(Log::Notice, "Firmware is identical:", label(current_), description_);
            return next(StateType::GetNextFile);
    }
}
