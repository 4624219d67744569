#pragma once

#include "fwp2/Fwp2MessageHandlerManager.h"
#include "fwp2/PbModeType.h"
#include "runtime/hw/Gpio.h"
#include "update/BootModeControlManager.h"
#include "update/FirmwareFileDescriptor.h"
#include "update/FirmwareFileSet.h"
#include "update/ResetPinControlManager.h"
#include "update/Step.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class ExternalProcess;

// The board operations the Ethernet steps share. Each makes one exchange,
// one transfer or one connection and answers a code; none retries, logs or
// reports: the calling state decides what a code means.
class CommonStep : public Step
{
public:
    using Session = std::shared_ptr<Fwp2MessageHandlerManager::MessageHandlerSession>;

    // Result codes of the operations.
    static constexpr unsigned kDone = 0;
    static constexpr unsigned kEraseError = 1;
    static constexpr unsigned kReplyError = 2;
    static constexpr unsigned kMismatch = 5;
    static constexpr unsigned kNoAnswer = 6;
    static constexpr unsigned kEraseInProgress = 7;
    static constexpr unsigned kTransferFailed = 8;

    static constexpr std::uint16_t kApplicationPort = 6107;
    static constexpr const char* kApplicationRequest = "GET /.ManufacturerName\r\n";
    static constexpr const char* kApplicationReply = "pr /.ManufacturerName=Brennix\r\n";
    // The most the application check reads of the reply.
    static constexpr std::size_t kApplicationReadSize = 256;
    // The device's name for the control namespace, as "ip netns exec" knows it.
    static constexpr const char* kControlNamespace = "ctrl";
    static constexpr const char* kIpProgram = "/usr/sbin/ip";
    static constexpr const char* kCurlProgram = "/usr/bin/curl";
    static constexpr const char* kBusyboxProgram = "/bin/busybox";

    CommonStep(Log* log, const char* workDirectory, const IpV4Address& address,
               const char* packageFolderPath, const char* boardsFolderPath,
               const char* versionFilePath, Fwp2MessageHandlerManager& sessions,
               BootModeControlManager& bootModeControls, ResetPinControlManager& resetPins);
    ~CommonStep() override;

    // High on the reset pin, read as an input, means the board is in its
    // slot; the pin is driven high again afterwards.
    bool isSeated(std::shared_ptr<Gpio>& resetPin) const;

    // Code and the transfer program's exit status.
    [[nodiscard]] std::pair<ErrorCode, int> uploadFirmware(FirmwareFileDescriptor& file,
                                                           std::shared_ptr<Gpio>& resetPin);
    // Downloads the board's copy into the work directory and compares it
    // with the package's: 0 equal, 5 different, 8 no download.
    [[nodiscard]] std::pair<ErrorCode, int> verifyFirmware(FirmwareFileDescriptor& file,
                                                           std::shared_ptr<Gpio>& resetPin);

    [[nodiscard]] ErrorCode setFirmwareVersion(Session& session, FirmwareFileDescriptor& file);
    // The two checks answer 0 equal, 5 different, 2 when the board answered
    // with an error (its text in getBoardAnswer()), 6 without an answer.
    [[nodiscard]] ErrorCode verfyFirmwareVersion(Session& session, FirmwareFileDescriptor& file);
    [[nodiscard]] ErrorCode setPackageVersion(Session& session, FirmwareFileSet& set);
    [[nodiscard]] ErrorCode verfyPackageVersion(Session& session, FirmwareFileSet& set);
    // The error text of the last check's reply; empty when it had none.
    const std::string& getBoardAnswer() const { return boardAnswer_; }

    // Asks for APPLICATION MODE while holding the boot-mode control, whose
    // release drives both boot lines low.
    [[nodiscard]] ErrorCode setApplicationMode(Session& session, std::shared_ptr<Gpio>& resetPin);
    // Whether the board's application answers on its protocol port.
    [[nodiscard]] ErrorCode checkApplicationMode();

    [[nodiscard]] std::pair<ErrorCode, std::string> eraseFirmware(Session& session,
                                                                  FirmwareFileDescriptor& file);
    [[nodiscard]] std::pair<ErrorCode, std::string> getEraseStatus(Session& session);

    bool hasAnyOutDatedFirmware(const FirmwareFileSet& set) const;
    unsigned getConnectTimeOut(unsigned imageLength) const;

    // "tftp://<board>/<remoteName>", the name percent-encoded.
    std::string tftpUrl(const std::string& remoteName) const;

protected:
    template <typename T>
    using Value = Step::State<T>;
    template <typename T>
    static Value<T> next(T state, uint8_t retries = kRetries, uint32_t waitMs = kWaitMs)
    {
        return Value<T>(state, retries, waitMs);
    }

    // main() of an Ethernet step: the loop from Start, then the resources
    // go back.
    template <typename T, typename Machine>
    [[nodiscard]] ErrorCode runSteps(Value<T>& state, Machine& machine)
    {
        state = next(T::Start);
        const ErrorCode result = stateLoop(state, machine);
        releaseResources();
        return result;
    }
    // The name at the state's number in the step's table, else `unknown`.
    template <typename T, std::size_t N>
    static std::string nameOf(const char* const (&names)[N], T state, const char* unknown)
    {
        const auto index = static_cast<std::size_t>(state);
        return index < N ? names[index] : unknown;
    }
    // Runs the states that every Ethernet step runs alike; false (nothing
    // run) for another state.
    template <typename T>
    bool runSharedState(const Value<T>& current, Value<T>& following);

    // The states the Ethernet steps share. Each runs on the resources held
    // in session_, resetPin_ and current_, sends its status texts and
    // answers the next state of the step's own enumeration, whose shared
    // states carry the same enumerator names.
    template <typename T>
    Value<T> runAcquireResources(T bootModeState);
    // Restarts the board in Ethernet boot; the board then gets checkTries
    // mode polls to report its updater.
    template <typename T>
    Value<T> runSetBootMode(uint8_t checkTries);
    template <typename T>
    Value<T> runCheckUpdateMode(const Value<T>& current);
    template <typename T>
    Value<T> runSetUpdateMode();
    // Through the step's own erase (examined) or a bare request.
    template <typename T>
    Value<T> runEraseFirmwareIfNeeded(bool examineReply);
    template <typename T>
    Value<T> runWaitForEraseDone(const Value<T>& current);
    // The revive closes the parenthesis of its failure text before the
    // exit status.
    template <typename T>
    Value<T> runUploadFirmware(bool closedBeforeStatus);
    template <typename T>
    Value<T> runVerifyFirmware();
    template <typename T>
    Value<T> runSetFirmwareVersion();
    template <typename T>
    Value<T> runVerifyFirmwareVersion(const Value<T>& current);
    template <typename T>
    Value<T> runSetApplicationMode();
    template <typename T>
    Value<T> runCheckApplicationMode(const Value<T>& current);

    // Which of the board's file sets a step writes.
    enum class FileList { Update, FirmwareUpdaterUpdateEthernet };
    // The first part of Initialize: the identity, the file set (asked for
    // with the board's hardware text, or with none) and the description.
    // Sends its failure texts; Retry: the identity did not come.
    enum class Loaded { Yes, Retry, Failed };
    [[nodiscard]] Loaded loadBoard(bool lastTry, FileList list, bool withHardwareText);
    // "Starting update:" and the device information.
    void announceBoard();
    // Sends the comparison's status; true when the file is to be written.
    bool needsWriting(const FirmwareFileDescriptor& file, bool forced, const char* forcedText);
    // A check's Error status on its last try: the board's own answer when
    // the last reply was an error (`answered`, the answer in quotes, ": "
    // and the subject), else `noResponse` and the subject.
    void sendCheckFailure(const char* noResponse, const char* answered, const std::string& subject);
    // The seat test of the loop, once a reset pin is held.
    bool cardRemoved() { return resetPin_ != nullptr && !isSeated(resetPin_); }
    void releaseResources();

    // The board's identity record 0: code 0, or 3 and an empty record.
    static constexpr unsigned kNoIdentity = 3;
    [[nodiscard]] std::pair<ErrorCode, PbUid2::PbUid2> readIdentity();
    // The descriptor's status label: localPath "[" remoteName "]".
    static std::string label(const FirmwareFileDescriptor& file);
    // The board's version record of a file; false when item 0 of the reply
    // is missing or names another file.
    [[nodiscard]] bool readRemoteVersion(Session& session, const std::string& remoteName,
                                         PbUid2::PbFirmwareVersion& version);
    // The reply is not examined: the following check finds the mode.
    void sendModeRequest(Brennix::Fwp2Protocol::Mode mode);
    // The reported mode; false when the reply carries none.
    [[nodiscard]] bool queryMode(Brennix::Fwp2Protocol::Mode* mode);

    FirmwareFileSet fileSet_;
    std::size_t nextFile_ = 0;
    Fwp2MessageHandlerManager& sessions_;
    BootModeControlManager& bootModeControls_;
    ResetPinControlManager& resetPins_;

    // Held while main() runs.
    Session session_;
    std::shared_ptr<Gpio> resetPin_;
    FirmwareFileDescriptor current_;
    // From Initialize on.
    std::string productName_;
    unsigned long long partNumber_ = 0;
    std::string serialNumber_;

private:
    std::string boardAnswer_;
    // Waits for the transfer while the card is seated and the step runs;
    // a transfer that is left behind is stopped and reaped.
    [[nodiscard]] std::pair<ErrorCode, int> finishTransfer(ExternalProcess& process, bool started,
                                                           std::shared_ptr<Gpio>& resetPin);
};

template <typename T>
CommonStep::Value<T> CommonStep::runAcquireResources(T bootModeState)
{
    sendStatusMessage(Log::Notice, "Acquiring resources:", description_);
    sendStatusMessage(Log::Notice, "Waiting for Fwp2 message handler:", description_);
    session_ = sessions_.acquireNewFwp2MessageHandler(address_);
    sendStatusMessage(Log::Notice, "Waiting for reset pin control.", description_);
    resetPin_ = resetPins_.acquireResetPin(address_);
    if (session_ == nullptr || resetPin_ == nullptr) {
        sendStatusMessage(Log::Error, "Acquiring resources failed", description_);
        return next(T::Error);
    }
    return next(bootModeState);
}

template <typename T>
CommonStep::Value<T> CommonStep::runSetBootMode(uint8_t checkTries)
{
    sendStatusMessage(Log::Notice, "Waiting for boot mode control.", description_);
    const std::shared_ptr<BootModeControlManager::BootModeControl> control =
        bootModeControls_.acquireBootModeControl(resetPin_);
    if (control == nullptr) {
        sendStatusMessage(Log::Error,
                          "Setting device to ETHERNET BOOT MODE failed. Acquiring BootMode failed:",
                          description_);
        return next(T::Error);
    }
    sendStatusMessage(Log::Notice, "Setting device to ETHERNET BOOT MODE:", description_);
    control->setEthernetBootMode();
    return next(T::CheckUpdateMode, checkTries, 1000);
}

template <typename T>
CommonStep::Value<T> CommonStep::runCheckUpdateMode(const Value<T>& current)
{
    sendStatusMessage(Log::Notice, "Checking if device is in UPDATE MODE", description_);
    Brennix::Fwp2Protocol::Mode mode = Brennix::Fwp2Protocol::APPLICATION_MODE;
    if (!queryMode(&mode)) {
        if (current.retryCount == 0) {
            sendStatusMessage(Log::Error, "Getting operation mode failed. No response from device:",
                              description_);
            return next(T::Error);
        }
        return current;
    }
    if (mode == Brennix::Fwp2Protocol::UPDATE_MODE) {
        return next(T::Initialize, kRetries, 1000);
    }
    sendStatusMessage(Log::Notice, "Device is in", PbModeType(mode).toString<std::string>(),
                      description_);
    return next(T::SetUpdateMode);
}

template <typename T>
CommonStep::Value<T> CommonStep::runSetUpdateMode()
{
    sendStatusMessage(Log::Notice, "Setting device to UPDATE MODE:", description_);
    sendModeRequest(Brennix::Fwp2Protocol::UPDATE_MODE);
    return next(T::CheckUpdateMode, 15, 1000);
}

template <typename T>
CommonStep::Value<T> CommonStep::runEraseFirmwareIfNeeded(bool examineReply)
{
    if (!current_.eraseBeforeUpload) {
        return next(T::UploadFirmware);
    }
    sendStatusMessage(Log::Notice, "Erasing firmware: ", label(current_), description_);
    const std::pair<ErrorCode, std::string> erased = eraseFirmware(session_, current_);
    if (examineReply && erased.first.getLastError() != kDone) {
        return next(T::Error);
    }
    return next(T::WaitForEraseDone, 120, 5000);
}

template <typename T>
CommonStep::Value<T> CommonStep::runWaitForEraseDone(const Value<T>& current)
{
    sendStatusMessage(Log::Notice, "Waiting for erasing firmware: ", label(current_), description_);
    if (current.retryCount == 0) {
        sendStatusMessage(Log::Error,
                          "Erasing firmware failed. No response from device:", description_);
        return next(T::Error);
    }
    const std::pair<ErrorCode, std::string> status = getEraseStatus(session_);
    switch (status.first.getLastError()) {
        case kDone:
            sendStatusMessage(Log::Notice, "Erasing firmware done: ", label(current_),
                              description_);
            return next(T::UploadFirmware);
        case kReplyError:
            sendStatusMessage(Log::Error, "Erasing firmware failed:", description_);
            return next(T::Error);
        default:
            return current;
    }
}

template <typename T>
CommonStep::Value<T> CommonStep::runUploadFirmware(bool closedBeforeStatus)
{
    sendStatusMessage(Log::Notice, "Uploading firmware: ", label(current_), description_);
    const std::pair<ErrorCode, int> result = uploadFirmware(current_, resetPin_);
    if (result.first.getLastError() == kTransferFailed) {
        if (closedBeforeStatus) {
            sendStatusMessage(Log::Error, "Failed to upload firmware(Curl error: )", result.second,
                              ": ", label(current_), description_);
        } else {
            sendStatusMessage(Log::Error, "Failed to upload firmware(Curl error: ", result.second,
                              "): ", label(current_), description_);
        }
        return next(T::Error);
    }
    sendStatusMessage(Log::Notice, "Uploading firmware succeeded: ", label(current_), description_);
    return next(T::VerifyFirmware);
}

template <typename T>
CommonStep::Value<T> CommonStep::runVerifyFirmware()
{
    sendStatusMessage(Log::Notice, "Verifying firmware: ", label(current_), description_);
    const std::pair<ErrorCode, int> result = verifyFirmware(current_, resetPin_);
    switch (result.first.getLastError()) {
        case kTransferFailed:
            sendStatusMessage(Log::Error, "Failed to download firmware(Curl error: ", result.second,
                              "): ", label(current_), description_);
            return next(T::Error);
        case kMismatch:
            sendStatusMessage(Log::Error, "Firmware mismatch: ", label(current_), description_);
            return next(T::Error);
        default:
            sendStatusMessage(Log::Notice, "Firmware is identical:", label(current_), description_);
            return next(T::SetFirmwareVersion);
    }
}

template <typename T>
CommonStep::Value<T> CommonStep::runSetFirmwareVersion()
{
    sendStatusMessage(Log::Notice, "Setting Firmware version: ", label(current_), description_);
    if (setFirmwareVersion(session_, current_).getLastError() == kReplyError) {
        sendStatusMessage(Log::Error, "Failed to set firmware version: ", label(current_),
                          description_);
        return next(T::Error);
    }
    return next(T::VerifyFirmwareVersion, kRetries, 1000);
}

template <typename T>
CommonStep::Value<T> CommonStep::runVerifyFirmwareVersion(const Value<T>& current)
{
    sendStatusMessage(Log::Notice, "Verifying Firmware version: ", label(current_), description_);
    switch (verfyFirmwareVersion(session_, current_).getLastError()) {
        case kDone:
            return next(T::GetNextFile);
        case kMismatch:
            sendStatusMessage(Log::Error,
                              "Failed to set firmware version, firmware version mismatch: ",
                              label(current_), description_);
            return next(T::Error);
        default:
            if (current.retryCount == 0) {
                sendCheckFailure("Failed to set firmware version, no response from device: ",
                                 "Failed to set firmware version, the device answered ",
                                 label(current_) + description_);
                return next(T::Error);
            }
            return current;
    }
}

template <typename T>
CommonStep::Value<T> CommonStep::runSetApplicationMode()
{
    sendStatusMessage(Log::Notice, "Setting device to APPLICATION MODE", description_);
    if (setApplicationMode(session_, resetPin_).getLastError() != kDone) {
        sendStatusMessage(Log::Error, "Failed to set device to APPLICATION MODE:", description_);
        return next(T::Error);
    }
    return next(T::CheckApplicationMode, 30, 1000);
}

template <typename T>
CommonStep::Value<T> CommonStep::runCheckApplicationMode(const Value<T>& current)
{
    if (checkApplicationMode().getLastError() == kDone) {
        return next(T::Success);
    }
    if (current.retryCount == 0) {
        sendStatusMessage(Log::Error, "Startig device failed, cannot connect to the device.",
                          description_);
        return next(T::Error);
    }
    return current;
}

template <typename T>
bool CommonStep::runSharedState(const Value<T>& current, Value<T>& following)
{
    switch (current.state) {
        case T::CheckUpdateMode:
            following = runCheckUpdateMode(current);
            return true;
        case T::SetUpdateMode:
            following = runSetUpdateMode<T>();
            return true;
        case T::WaitForEraseDone:
            following = runWaitForEraseDone(current);
            return true;
        case T::VerifyFirmware:
            following = runVerifyFirmware<T>();
            return true;
        case T::SetFirmwareVersion:
            following = runSetFirmwareVersion<T>();
            return true;
        case T::VerifyFirmwareVersion:
            following = runVerifyFirmwareVersion(current);
            return true;
        default:
            return false;
    }
}
