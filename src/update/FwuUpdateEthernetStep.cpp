/*
 * Updates the firmware updater through the board's own network protocol instead of the serial
 * bootloader. The file set is loaded and compared with the board's versions, the board is put into
 * a prepare mode, and the files that need it are erased and uploaded one at a time. A last mode
 * request then starts the update proper, which counts as done when the board reports UPDATE_MODE.
 * fileSet_ holds the comparison for the whole run, while current_ is the file being worked on.
 */
#include "update/FwuUpdateEthernetStep.h"

#include "fwp2/commands/SetFirmwareVersion.h"

namespace {

// nameOf picks the text by the state's value, so the entries must stay in the order of the States
// enum.
const char* const kEthernetStateNames[] = {
    "Start",
    "Acquiring resources",
    "Initialize",
    "GetNextFile",
    "Erase Firmware If Needed",
    "Waiting for erase done",
    "Set rthernet boot mode",
    "Set UPDATE MODE",
    "Check UPDATE MODE",
    "Set FirmwareUpdater update prepare mode",
    "Check FirmwareUpdater update prepare mode",
    "Start FirmwareUpdater update",
    "Wait for FirmwareUpdater update done",
    "Upload firmware",
    "Verify firmware",
    "Set firmware version",
    "Verify firmware version",
    "Error",
    "Canceled",
    "Success",
};

// Part of a package file's remote name that is cut out before the board is asked for its version.
const char* const kStageMark = "_stage";

}  // namespace

FwuUpdateEthernetStep::FwuUpdateEthernetStep(
    Log* log, const char* workDirectory, const IpV4Address& address, const char* packageFolderPath,
    const char* boardsFolderPath, const char* versionFilePath, Fwp2MessageHandlerManager& sessions,
    BootModeControlManager& bootModeControls, ResetPinControlManager& resetPins,
    bool forceFwuUpdate)
    : CommonStep(log, workDirectory, address, packageFolderPath, boardsFolderPath, versionFilePath,
                 sessions, bootModeControls, resetPins),
      state_(States::Start, kRetries, kWaitMs),
      forceFwuUpdate_(forceFwuUpdate)
{}

std::string FwuUpdateEthernetStep::stateName(States state) const
{
    return nameOf(kEthernetStateNames, state, "Unknow state");
}

std::string FwuUpdateEthernetStep::getStepStateAsString(const StateValue& state) const
{
    return stateName(state.state);
}

ErrorCode FwuUpdateEthernetStep::main()
{
    return runSteps(state_, *this);
}

// The shared handler gets the first look and reports whether the state was one of its own. If so,
// following holds the next state; if not, it is dropped and the switch decides. A state that
// neither of them knows ends in Error.
FwuUpdateEthernetStep::StateValue FwuUpdateEthernetStep::runState(StateValue& current)
{
    StateValue following = current;
    if (runSharedState(current, following)) {
        return following;
    }
    switch (current.state) {
        case States::Start:
            return next(States::AcquireResources);
        case States::AcquireResources:
            return runAcquireResources(States::SetEthernetBootMode);
        case States::SetEthernetBootMode:
            return runSetBootMode<States>(15);
        case States::Initialize:
            return state_initialize(current);
        case States::SetFwuUpdatePrepareMode:
            return state_setFwuUpdatePrepareMode();
        case States::CheckFwuUpdatePrepareMode:
            return state_checkFwuUpdatePrepareMode(current);
        case States::GetNextFile:
            return state_getNexFile();
        case States::EraseFirmwareIfNeeded:
            return runEraseFirmwareIfNeeded<States>(true);
        case States::UploadFirmware:
            return runUploadFirmware<States>(false);
        case States::StartFirmwareUpdaterUpdate:
            return state_startFirmwareUpdaterUpdate();
        case States::WaitForFirmwareUpdaterUpdateDone:
            return state_waitForFirmwareUpdaterUpdateDone(current);
        default:
            return next(States::Error);
    }
}

// Loads the board's files, telling loadBoard when this is the last try, then fills in the remote
// versions. These must be read before the test for outdated files, which works on them.
FwuUpdateEthernetStep::StateValue FwuUpdateEthernetStep::state_initialize(const StateValue& current)
{
    switch (loadBoard(current.retryCount == 0, FileList::FirmwareUpdaterUpdateEthernet, false)) {
        case Loaded::Retry:
            return current;
        case Loaded::Failed:
            return next(States::Error);
        case Loaded::Yes:
            break;
    }
    sendStatusMessage(Log::Notice,
                      "Getting firmware versions from the remote device:", description_);
    setRemoteFwVersions(session_, fileSet_);
    announceBoard();
    // The application's version record is cleared before any file is erased or uploaded, and a
    // failure stops the step while the files are still untouched. Only outdated files lead here;
    // the force flag plays no part in this test.
    if (hasAnyOutDatedFirmware(fileSet_) && !clearApplicationVersion(session_)) {
        sendStatusMessage(Log::Error, "Deleting firmware version of cpu_application.bin failed.",
                          description_);
        return next(States::Error);
    }
    return next(States::SetFwuUpdatePrepareMode);
}

// Looks up each file under its name without the stage mark: "fwu_stage.bin" is asked for as
// "fwu.bin". A file the board gives no version for keeps the remote version it had, and no error
// is raised, so the comparison decides what happens to it.
void FwuUpdateEthernetStep::setRemoteFwVersions(Session& session, FirmwareFileSet& set)
{
    for (FirmwareFileDescriptor& file : set.files) {
        std::string name = file.remoteName;
        const std::string::size_type stage = name.find(kStageMark);
        // Names without the mark are used as they are; erasing at npos would throw.
        if (stage != std::string::npos) {
            name.erase(stage, std::string(kStageMark).size());
        }
        PbUid2::PbFirmwareVersion reported;
        if (readRemoteVersion(session, name, reported)) {
            file.remoteFirmwareVersion = reported;
            // The board names its files differently: the package's title
            // makes the records comparable.
            file.remoteFirmwareVersion.setFirmwareName(file.firmwareVersion.getFirmwareName());
        }
    }
}

// Overwrites the application's version record with zeros, an empty build job and a length of 0,
// keeping only the title. Returns true when the reply carries no error. The date and the job are
// passed by pointer and stay in scope until the command has been sent.
bool FwuUpdateEthernetStep::clearApplicationVersion(Session& session)
{
    PbUid2::PbFirmwareVersion cleared;
    cleared.setMajorVersion(0);
    cleared.setMinorVersion(0);
    cleared.setRcNumber(0);
    PbUid2::PbDate date;
    date.set(1, 1, 1, 0, 0);
    cleared.setDateOfUpdate(&date);
    cleared.setGitHash(0);
    cleared.setLength(0);
    PbUid2::PbBuildJob job;
    job.set("", 0);
    cleared.setBuildJob(&job);
    cleared.setFirmwareName(kApplicationTitle);
    PbFwp2Protocol::Linux::Command::SetFirmwareVersion command(kApplicationFile, cleared);
    return !session->messageHandler.sendCommandSync(&command).hasError();
}

// Sends the request without judging it here; the next state reads the mode back, with 15 retries
// at 1000 ms, so about 15 s.
FwuUpdateEthernetStep::StateValue FwuUpdateEthernetStep::state_setFwuUpdatePrepareMode()
{
    sendStatusMessage(Log::Notice,
                      "Setting device to FIRMWARE UPDATER UPDATE PREPARE MODE:", description_);
    sendModeRequest(Brennix::Fwp2Protocol::FIRMWARE_UPDATER_UPDATE_PREPARE_MODE);
    return next(States::CheckFwuUpdatePrepareMode, 15, 1000);
}

// Silence is retried until the count is used up. An answer with another mode means the request did
// not take effect, so it is sent again. The initial value of mode is not used unless queryMode
// succeeds.
FwuUpdateEthernetStep::StateValue FwuUpdateEthernetStep::state_checkFwuUpdatePrepareMode(
    const StateValue& current)
{
    sendStatusMessage(Log::Notice, "Checking FIRMWARE UPDATER UPDATE PREPARE MODE", description_);
    Brennix::Fwp2Protocol::Mode mode = Brennix::Fwp2Protocol::APPLICATION_MODE;
    if (!queryMode(&mode)) {
        if (current.retryCount == 0) {
            sendStatusMessage(Log::Error, "Getting operation mode failed. No response from device:",
                              description_);
            return next(States::Error);
        }
        return current;
    }
    if (mode == Brennix::Fwp2Protocol::FIRMWARE_UPDATER_UPDATE_PREPARE_MODE) {
        return next(States::GetNextFile);
    }
    sendStatusMessage(Log::Notice, "Device is in", PbModeType(mode).toString<std::string>(),
                      description_);
    return next(States::SetFwuUpdatePrepareMode);
}

// Handles one file per visit. The index moves on before the file is judged, so a skipped file does
// not come up again. With three files of which only the second is outdated, the first visit skips,
// the second leads to the erase, the third skips, and the fourth finds the index at 3 and starts
// the update.
FwuUpdateEthernetStep::StateValue FwuUpdateEthernetStep::state_getNexFile()
{
    if (nextFile_ < fileSet_.files.size()) {
        // A copy, so work on current_ leaves the entry in fileSet_ as it was.
        current_ = fileSet_.files[nextFile_++];
        if (needsWriting(current_, forceFwuUpdate_,
                         "Force update enabled, Ignoring firmware version: ")) {
            return next(States::EraseFirmwareIfNeeded);
        }
        return next(States::GetNextFile);
    }
    // fileSet_ keeps the versions the board reported before anything was
    // written.
    if (hasAnyOutDatedFirmware(fileSet_) || forceFwuUpdate_) {
        return next(States::StartFirmwareUpdaterUpdate);
    }
    return next(States::Success);
}

FwuUpdateEthernetStep::StateValue FwuUpdateEthernetStep::state_startFirmwareUpdaterUpdate()
{
    sendStatusMessage(Log::Notice, "Setting device to FIRMWARE UPDATER UPDATE MODE:", description_);
    sendModeRequest(Brennix::Fwp2Protocol::FIRMWARE_UPDATER_UPDATE_MODE);
    return next(States::WaitForFirmwareUpdaterUpdateDone, 15, 1000);
}

// Success is tested before the retry count, so UPDATE_MODE on the last try still counts. Until
// then silence and another mode both mean that the update is still running, and unlike in the
// prepare check the request is not repeated. Only the final message tells the two apart.
FwuUpdateEthernetStep::StateValue FwuUpdateEthernetStep::state_waitForFirmwareUpdaterUpdateDone(
    const StateValue& current)
{
    sendStatusMessage(Log::Notice, "Checking if device is in UPDATE MODE", description_);
    Brennix::Fwp2Protocol::Mode mode = Brennix::Fwp2Protocol::APPLICATION_MODE;
    const bool answered = queryMode(&mode);
    if (answered && mode == Brennix::Fwp2Protocol::UPDATE_MODE) {
        return next(States::Success);
    }
    if (current.retryCount == 0) {
        if (answered) {
            sendStatusMessage(Log::Error, "Updating the firmware updater failed: ", description_);
        } else {
            sendStatusMessage(
                Log::Error,
                "Updating the firmware updater failed, No response from device:", description_);
        }
        return next(States::Error);
    }
    return current;
}
