#pragma once

#include "fwp2/Fwp2MessageHandlerManager.h"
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
    std::pair<ErrorCode, int> uploadFirmware(FirmwareFileDescriptor& file,
                                             std::shared_ptr<Gpio>& resetPin);
    // Downloads the board's copy into the work directory and compares it
    // with the package's: 0 equal, 5 different, 8 no download.
    std::pair<ErrorCode, int> verifyFirmware(FirmwareFileDescriptor& file,
                                             std::shared_ptr<Gpio>& resetPin);

    ErrorCode setFirmwareVersion(Session& session, FirmwareFileDescriptor& file);
    ErrorCode verfyFirmwareVersion(Session& session, FirmwareFileDescriptor& file);
    ErrorCode setPackageVersion(Session& session, FirmwareFileSet& set);
    ErrorCode verfyPackageVersion(Session& session, FirmwareFileSet& set);

    // Asks for APPLICATION MODE while holding the boot-mode control, whose
    // release drives both boot lines low.
    ErrorCode setApplicationMode(Session& session, std::shared_ptr<Gpio>& resetPin);
    // Whether the board's application answers on its protocol port.
    ErrorCode checkApplicationMode();

    std::pair<ErrorCode, std::string> eraseFirmware(Session& session, FirmwareFileDescriptor& file);
    std::pair<ErrorCode, std::string> getEraseStatus(Session& session);

    bool hasAnyOutDatedFirmware(const FirmwareFileSet& set) const;
    unsigned getConnectTimeOut(unsigned imageLength) const;

    // "tftp://<board>/<remoteName>", the name percent-encoded.
    std::string tftpUrl(const std::string& remoteName) const;

protected:
    // The board's identity record 0: code 0, or 3 and an empty record.
    static constexpr unsigned kNoIdentity = 3;
    std::pair<ErrorCode, PbUid2::PbUid2> readIdentity(Session& session);
    // The descriptor's status label: localPath "[" remoteName "]".
    static std::string label(const FirmwareFileDescriptor& file);
    // "(" address ", " product ", pn: " part number ", sn:" serial ")".
    void describeBoard(const std::string& productName, unsigned long long partNumber,
                       const std::string& serialNumber);

    FirmwareFileSet fileSet_;
    std::size_t nextFile_ = 0;
    Fwp2MessageHandlerManager& sessions_;
    BootModeControlManager& bootModeControls_;
    ResetPinControlManager& resetPins_;

private:
    // Waits for the transfer while the card is seated and the step runs;
    // a transfer that is left behind is stopped and reaped.
    std::pair<ErrorCode, int> finishTransfer(ExternalProcess& process, bool started,
                                             std::shared_ptr<Gpio>& resetPin);
};
