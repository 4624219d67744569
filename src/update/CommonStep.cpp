/*
 * Supplies the shared operations from which a board's update steps are built. loadBoard() asks the
 * board who it is, checks the package and fills the file set; other methods then upload files,
 * read them back, and set or compare versions. Commands travel over a message session, while file
 * contents go by TFTP through a curl child process. Results are ErrorCode values, and boardAnswer_
 * carries the text of a board's error from a version check to sendCheckFailure(). During a
 * transfer the reset pin is also used to notice that the board was pulled out.
 */
#include "update/CommonStep.h"

#include "fwp2/commands/EraseFirmware.h"
#include "fwp2/commands/GetEraseStatus.h"
#include "fwp2/commands/GetFirmwareVersion.h"
#include "fwp2/commands/GetMode.h"
#include "fwp2/commands/GetPackageVersion.h"
#include "fwp2/commands/GetUid.h"
#include "fwp2/commands/SetFirmwareVersion.h"
#include "fwp2/commands/SetMode.h"
#include "fwp2/commands/SetPackageVersion.h"
#include "runtime/ExternalProcess.h"
#include "runtime/NetworkNamespace.h"
#include "runtime/SocketAddress.h"
#include "runtime/TcpConnectorStream.h"
#include "update/PackageCheck.h"
#include "update/PartNumberXmlParser.h"
#include "update/ProductHandler.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

using PbFwp2Protocol::Linux::Response::PbResponseBase;
namespace Command = PbFwp2Protocol::Linux::Command;

namespace {

// How often a running transfer is looked at, and how often of those the
// seat and the cancel flag are (each seat test toggles the reset pin).
constexpr std::chrono::milliseconds kTransferPoll{20};
// With 20 ms between polls, 50 polls put about one second between two seat tests.
constexpr unsigned kPollsPerSeatTest = 50;
constexpr unsigned kConnectTimeOutSeconds = 18;

PbResponseBase sendTo(CommonStep::Session& session, Command::CommandBase& command)
{
    return session->messageHandler.sendCommandSync(&command);
}

}  // namespace

CommonStep::CommonStep(Log* log, const char* workDirectory, const IpV4Address& address,
                       const char* packageFolderPath, const char* boardsFolderPath,
                       const char* versionFilePath, Fwp2MessageHandlerManager& sessions,
                       BootModeControlManager& bootModeControls, ResetPinControlManager& resetPins)
    : Step(log, workDirectory, address, packageFolderPath, boardsFolderPath, versionFilePath),
      sessions_(sessions),
      bootModeControls_(bootModeControls),
      resetPins_(resetPins)
{}

CommonStep::~CommonStep() = default;

// Reads the reset line to learn whether a board is there: the pin becomes an input, a high level
// means seated, and the pin is then driven high again. High is the level that lets a board run, so
// a seated board is not left in reset.
bool CommonStep::isSeated(std::shared_ptr<Gpio>& resetPin) const
{
    // A read that fails counts as removed: the step stops rather than go on
    // with a board it cannot see. The line goes back to an output either way.
    bool level = false;
    resetPin->configureInput().ignoreErrorCheck();
    resetPin->getState(&level).ignoreErrorCheck();
    resetPin->configureOutput(true).ignoreErrorCheck();
    return level;
}

// Percent-encodes the remote name, so that characters with a meaning in a URL stay part of the
// file name. Letters, digits and "-._~" pass unchanged; a slash, 0x2F, becomes "%2F".
std::string CommonStep::tftpUrl(const std::string& remoteName) const
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "tftp://" + address_.getAsString() + "/";
    for (const char c : remoteName) {
        // Plain char may be signed; without the cast a byte above 0x7F could give a negative index
        // into kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0x0F];
        }
    }
    return url;
}

// Waits for a curl process and turns its end into a result: kDone for exit status 0,
// kTransferFailed with the status otherwise. A process that never started reports status -1.
std::pair<ErrorCode, int> CommonStep::finishTransfer(ExternalProcess& process, bool started,
                                                     std::shared_ptr<Gpio>& resetPin)
{
    if (started) {
        unsigned polls = 0;
        bool leftBehind = false;
        while (!process.hasExited()) {
            // The increment comes first, so the first test falls on poll 50 and a transfer that
            // ends sooner never touches the reset pin. The cancel flag is read at the same rate,
            // so a cancel can take about a second to be noticed.
            if (++polls % kPollsPerSeatTest == 0 && (!isSeated(resetPin) || isCanceled())) {
                leftBehind = true;
                break;
            }
            std::this_thread::sleep_for(kTransferPoll);
        }
        if (leftBehind) {
            // The card or the step is gone: the transfer goes too, and its
            // end is reaped here. The step's loop ends the step after this
            // state, so the result reads as success.
            process.sendSignal(SIGKILL);
            // Only reaps it: the step's result is settled above.
            (void)process.waitForExit();
            return {ErrorCode(kDone), 0};
        }
    }
    // The exit status is asked for after the loop has seen the process end; without a started
    // process there is none to ask for.
    const int status = started ? process.getLastExitStatus() : -1;
    if (!started || status != 0) {
        return {ErrorCode(kTransferFailed), status};
    }
    return {ErrorCode(kDone), status};
}

// Sends one package file to the board under its remote name. curl runs inside the control
// namespace through "ip netns exec", because the boards are reached from there; "-T" makes it an
// upload.
std::pair<ErrorCode, int> CommonStep::uploadFirmware(FirmwareFileDescriptor& file,
                                                     std::shared_ptr<Gpio>& resetPin)
{
    const std::string local = std::string(packageFolderPath_) + "/" + file.localPath;
    const std::string timeOut = std::to_string(getConnectTimeOut(file.firmwareVersion.getLength()));
    ExternalProcess process;
    // A transfer is the task's: it must not outlive a killed daemon.
    process.setKillOnParentExit(true);
    const bool started =
        process.run(kIpProgram, "ip", "netns", "exec", kControlNamespace, kCurlProgram, "-s",
                    "--connect-timeout", timeOut, "-T", local, tftpUrl(file.remoteName)) == 0;
    return finishTransfer(process, started, resetPin);
}

// Downloads the file from the board into the work directory and compares it byte by byte with the
// package file. A failed download is returned with curl's status, so the caller can tell it from a
// difference in content.
std::pair<ErrorCode, int> CommonStep::verifyFirmware(FirmwareFileDescriptor& file,
                                                     std::shared_ptr<Gpio>& resetPin)
{
    const std::string local = std::string(packageFolderPath_) + "/" + file.localPath;
    const std::string downloaded = std::string(workDirectory_) + "/" + file.remoteName;
    const std::string timeOut = std::to_string(getConnectTimeOut(file.firmwareVersion.getLength()));
    ExternalProcess download;
    download.setKillOnParentExit(true);
    const bool started =
        download.run(kIpProgram, "ip", "netns", "exec", kControlNamespace, kCurlProgram, "-s",
                     "--connect-timeout", timeOut, tftpUrl(file.remoteName), "-o", downloaded) == 0;
    std::pair<ErrorCode, int> result = finishTransfer(download, started, resetPin);
    if (result.first.getLastError() != kDone) {
        return result;
    }
    ExternalProcess compare;
    compare.setKillOnParentExit(true);
    // All three conditions must hold in this order: cmp started, was waited for, and exited with
    // 0. A cmp that could not run therefore counts as a mismatch, never as a match.
    if (compare.run(kBusyboxProgram, "busybox", "cmp", "-s", local, downloaded) == 0 &&
        compare.waitForExit() == 0 && compare.getLastExitStatus() == 0) {
        return {ErrorCode(kDone), 0};
    }
    return {ErrorCode(kMismatch), 0};
}

// Tells the board which version to record for the remote file name. An error reply becomes
// kReplyError; its text is not kept.
ErrorCode CommonStep::setFirmwareVersion(Session& session, FirmwareFileDescriptor& file)
{
    Command::SetFirmwareVersion command(file.remoteName, file.firmwareVersion);
    return ErrorCode(sendTo(session, command).hasError() ? kReplyError : kDone);
}

namespace {

// Item 0 of the reply to GetFirmwareVersion when it names the file. A
// reply that is an error leaves its text in `answer`.
bool askVersion(CommonStep::Session& session, const std::string& name,
                PbUid2::PbFirmwareVersion& version, std::string* answer = nullptr)
{
    Command::GetFirmwareVersion command(name);
    const PbResponseBase reply = sendTo(session, command);
    // Only verfyFirmwareVersion() asks for the error text. readRemoteVersion() passes no string,
    // so it leaves boardAnswer_ alone.
    if (answer != nullptr && reply.hasError()) {
        *answer = reply.getError().getErrorMessage();
    }
    if (!reply.hasFirmwarelist()) {
        return false;
    }
    PbFwp2Protocol::Linux::Response::PbFirmwareList list = reply.getFirmwareList();
    if (list.getFirmwareItemCount() == 0) {
        return false;
    }
    const PbFwp2Protocol::Linux::Response::PbFirmwareItem item = list.getFirmwareItem(0);
    // A reply about another file is treated like no answer, so its version is never taken for the
    // one asked about.
    if (item.getFileName() != name) {
        return false;
    }
    version = item.getFirmwareVersion();
    return true;
}

}  // namespace

// Compares the version the board reports with the one the package requires. Without a usable
// version the result depends on boardAnswer_: kReplyError when the board sent an error text,
// kNoAnswer when there is none.
ErrorCode CommonStep::verfyFirmwareVersion(Session& session, FirmwareFileDescriptor& file)
{
    PbUid2::PbFirmwareVersion version;
    // Cleared first, so that text from an earlier check cannot turn a silent board into one that
    // answered.
    boardAnswer_.clear();
    if (!askVersion(session, file.remoteName, version, &boardAnswer_)) {
        return ErrorCode(boardAnswer_.empty() ? kNoAnswer : kReplyError);
    }
    return ErrorCode(version == file.firmwareVersion ? kDone : kMismatch);
}

bool CommonStep::readRemoteVersion(Session& session, const std::string& remoteName,
                                   PbUid2::PbFirmwareVersion& version)
{
    return askVersion(session, remoteName, version);
}

ErrorCode CommonStep::setPackageVersion(Session& session, FirmwareFileSet& set)
{
    Command::SetPackageVersion command(set.packageVersion);
    return ErrorCode(sendTo(session, command).hasError() ? kReplyError : kDone);
}

ErrorCode CommonStep::verfyPackageVersion(Session& session, FirmwareFileSet& set)
{
    Command::GetPackageVersion command;
    const PbResponseBase reply = sendTo(session, command);
    // Assigned in both cases, which also removes the text of an earlier check.
    boardAnswer_ = reply.hasError() ? reply.getError().getErrorMessage() : std::string();
    if (!reply.hasPackageversion()) {
        return ErrorCode(boardAnswer_.empty() ? kNoAnswer : kReplyError);
    }
    return ErrorCode(reply.getPackageVersion() == set.packageVersion ? kDone : kMismatch);
}

// The boot-mode control is held while the command runs, so no other board can change the shared
// boot lines meanwhile. It needs a name: an unnamed result would be released before the command is
// sent. On return its destructor drives both boot lines low.
ErrorCode CommonStep::setApplicationMode(Session& session, std::shared_ptr<Gpio>& resetPin)
{
    const std::shared_ptr<BootModeControlManager::BootModeControl> control =
        bootModeControls_.acquireBootModeControl(resetPin);
    Command::SetMode command(Brennix::Fwp2Protocol::APPLICATION_MODE);
    return ErrorCode(sendTo(session, command).hasError() ? kReplyError : kDone);
}

// Checks that the application runs by connecting to its port, sending a fixed request and
// comparing the reply. kReplyError stands for trouble with the socket or the write, kNoAnswer for
// a failed connection or a reply that does not fit.
ErrorCode CommonStep::checkApplicationMode()
{
    const SocketAddress target(address_, kApplicationPort);
    TcpConnectorStream stream(&target, nullptr);
    // The socket belongs to the boards' network; the task thread stays
    // where it is.
    int made = -1;
    const char* const netns = sessions_.getNetnsPath();
    if (netns == nullptr) {
        // Only creating the socket needs the namespace: a socket stays in the network namespace it
        // was made in, so connect() can follow outside.
        made = stream.init();
    } else if (NetworkNamespace::runInside(netns, [&] { made = stream.init(); }) != 0) {
        made = -1;
    }
    if (made != 0) {
        return ErrorCode(kReplyError);
    }
    // A board that accepts the connection but stays silent ends the recv() below after one second.
    timeval timeout{};
    timeout.tv_sec = 1;
    const int fd = stream.getRawFileDescriptor();
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
        return ErrorCode(kReplyError);
    }
    if (stream.connect() != 0) {
        return ErrorCode(kNoAnswer);
    }
    const std::size_t requestLength = std::strlen(kApplicationRequest);
    if (stream.write(kApplicationRequest, static_cast<unsigned>(requestLength)) !=
        static_cast<int>(requestLength)) {
        return ErrorCode(kReplyError);
    }
    char reply[kApplicationReadSize];
    const ssize_t received = ::recv(fd, reply, sizeof reply, 0);
    const std::size_t expectedLength = std::strlen(kApplicationReply);
    // One recv() may deliver just part of a TCP reply, so a matching beginning is enough. The
    // length test must stand before memcmp(), which would otherwise read past the expected text.
    // Zero bytes, a closed connection, counts as no answer.
    if (received <= 0 || static_cast<std::size_t>(received) > expectedLength ||
        std::memcmp(reply, kApplicationReply, static_cast<std::size_t>(received)) != 0) {
        return ErrorCode(kNoAnswer);
    }
    return ErrorCode(kDone);
}

// kDone means that the board took the command without an error; how the erase is going is read
// with getEraseStatus(). The second value carries the board's error text.
std::pair<ErrorCode, std::string> CommonStep::eraseFirmware(Session& session,
                                                            FirmwareFileDescriptor& file)
{
    Command::EraseFirmware command(file.remoteName);
    const PbResponseBase reply = sendTo(session, command);
    if (reply.hasError()) {
        return {ErrorCode(kReplyError), reply.getError().getErrorMessage()};
    }
    return {ErrorCode(kDone), std::string()};
}

// Keeps apart three ways to fail: kEraseError with the text of an error reply, kNoAnswer for a
// reply without a status, and kReplyError when the board reports that the erase failed.
std::pair<ErrorCode, std::string> CommonStep::getEraseStatus(Session& session)
{
    Command::GetEraseStatus command;
    const PbResponseBase reply = sendTo(session, command);
    if (reply.hasError()) {
        return {ErrorCode(kEraseError), reply.getError().getErrorMessage()};
    }
    if (!reply.hasErasestatus()) {
        return {ErrorCode(kNoAnswer), std::string()};
    }
    switch (reply.getEraseStatus().getEraseStatus()) {
        case Brennix::Fwp2Protocol::ERASE_DONE:
            return {ErrorCode(kDone), std::string()};
        case Brennix::Fwp2Protocol::ERASE_FAILED:
            return {ErrorCode(kReplyError), std::string()};
        // A status other than done or failed reads as still running, so a caller that polls needs
        // its own limit.
        default:
            return {ErrorCode(kEraseInProgress), std::string()};
    }
}

// Works on the versions stored in the set and does not ask the board, so remoteFirmwareVersion
// must be filled in before. The test is for inequality: a board with a newer version counts as
// outdated too. An empty set gives false.
bool CommonStep::hasAnyOutDatedFirmware(const FirmwareFileSet& set) const
{
    for (const FirmwareFileDescriptor& file : set.files) {
        if (file.remoteFirmwareVersion != file.firmwareVersion) {
            return true;
        }
    }
    return false;
}

// The image length is ignored here; curl gets 18 seconds as its "--connect-timeout" for small and
// large files alike.
unsigned CommonStep::getConnectTimeOut(unsigned /*imageLength*/) const
{
    return kConnectTimeOutSeconds;
}

// Judged by the presence of a UID, not by the error flag, so an error reply and an empty one both
// end as kNoIdentity with a default record.
std::pair<ErrorCode, PbUid2::PbUid2> CommonStep::readIdentity()
{
    Command::GetUid command(0);
    const PbResponseBase reply = sendTo(session_, command);
    if (!reply.hasUid()) {
        return {ErrorCode(kNoIdentity), PbUid2::PbUid2()};
    }
    return {ErrorCode(kDone), reply.getUid()};
}

std::string CommonStep::label(const FirmwareFileDescriptor& file)
{
    return file.localPath + "[" + file.remoteName + "]";
}

// The reply is dropped, so a refusal goes unnoticed here; queryMode() shows which mode the board
// is really in.
void CommonStep::sendModeRequest(Brennix::Fwp2Protocol::Mode mode)
{
    Command::SetMode command(mode);
    sendTo(session_, command).hasError();
}

// On false *mode keeps its old value, so the caller must test the result before using it.
bool CommonStep::queryMode(Brennix::Fwp2Protocol::Mode* mode)
{
    Command::GetMode command;
    const PbResponseBase reply = sendTo(session_, command);
    if (!reply.hasMode()) {
        return false;
    }
    *mode = reply.getMode().getMode();
    return true;
}

// Prepares the step for one board. An identity that cannot be read gives Retry, or Failed with a
// message on the last try; trouble with the package gives Failed at once, since asking the board
// again would not help. The file set and the board's details are stored after the last check, so a
// failed call leaves the earlier ones in place.
CommonStep::Loaded CommonStep::loadBoard(bool lastTry, FileList list, bool withHardwareText)
{
    sendStatusMessage(Log::Notice, "Initializing:", description_);
    const std::pair<ErrorCode, PbUid2::PbUid2> identity = readIdentity();
    if (identity.first.getLastError() != kDone) {
        if (lastTry) {
            sendStatusMessage(Log::Error, "Getting UID failed:", description_);
            return Loaded::Failed;
        }
        return Loaded::Retry;
    }
    const unsigned long long partNumber = identity.second.getPartNumber();
    std::string hardwareText;
    if (withHardwareText) {
        // The board files' hardware attributes leave out the last letter.
        hardwareText = identity.second.getHwVersion().toSttring();
        // pop_back() on an empty string is undefined, hence the test.
        if (!hardwareText.empty()) {
            hardwareText.pop_back();
        }
    }
    const ProductHandler product(partNumber, packageFolderPath_, versionFilePath_,
                                 boardsFolderPath_);
    std::pair<FirmwareFileSet, ErrorCode> files =
        list == FileList::Update
            ? product.getUpdateFirmwareList(hardwareText)
            : product.getFirmwareUpdaterUpdateEthernetFirmwareList(hardwareText);
    if (files.second.hasError()) {
        sendStatusMessage(Log::Error, "Partnumber XLS not found:", description_);
        return Loaded::Failed;
    }
    // The readers read what does not parse as empty values and drop what
    // they cannot use: a board would be written from them. The update's
    // front checked the package before the task; it may have changed
    // since, or the board's part number was not known then. The updater's
    // step checks the application's set too, which the task's next step
    // writes: a package that cannot give both leaves the board untouched.
    const PackageCheck check(packageFolderPath_, versionFilePath_);
    std::string fault = check.findVersionFileFault();
    if (fault.empty()) {
        // The board file is examined only when the version file had no fault, so the message names
        // the first problem found.
        fault = check.findBoardFileFault(
            product.getBoardFilePath(),
            list == FileList::Update
                ? std::vector<std::string>{PartNumberXmlParser::kUpdateSet}
                : std::vector<std::string>{PartNumberXmlParser::kFirmwareUpdaterUpdateEthernetSet,
                                           PartNumberXmlParser::kUpdateSet});
    }
    if (!fault.empty()) {
        sendStatusMessage(Log::Error, "Firmware package cannot be read: ", fault, description_);
        return Loaded::Failed;
    }
    // A file set can be empty without a fault in the files; going on would begin an update with
    // nothing to write.
    if (files.first.files.empty()) {
        sendStatusMessage(Log::Error, "Getting list of firmwares failed:", description_);
        return Loaded::Failed;
    }
    fileSet_ = std::move(files.first);
    // Starts again at the first file, as an index left from an earlier set could point past the
    // end of this one.
    nextFile_ = 0;
    std::pair<std::string, ErrorCode> name = product.getProductName();
    name.second.ignoreErrorCheck();  // the board file was read above; a label only
    productName_ = name.first;
    partNumber_ = partNumber;
    serialNumber_ = identity.second.getSerialNumber();
    // Built from the members assigned just above, so it must come last. Messages sent earlier in
    // this method still show the previous description.
    description_ = "(" + address_.getAsString() + ", " + productName_ +
                   ", pn: " + std::to_string(partNumber_) + ", sn:" + serialNumber_ + ")";
    return Loaded::Yes;
}

// Uses the name, part number and serial number that loadBoard() stored, so it belongs after a
// result of Loaded::Yes.
void CommonStep::announceBoard()
{
    sendStatusMessage(Log::Notice, "Starting update:", description_);
    sendDeviceInformations(productName_, ", pn: ", std::to_string(partNumber_),
                           ", sn: ", serialNumber_);
}

// Decides whether a file goes to the board and logs the reason. Forcing wins without looking at
// the versions; otherwise any difference between the stored remote version and the package's asks
// for a write, a downgrade included.
bool CommonStep::needsWriting(const FirmwareFileDescriptor& file, bool forced,
                              const char* forcedText)
{
    if (forced) {
        sendStatusMessage(Log::Notice, forcedText, label(file), description_);
        return true;
    }
    if (file.remoteFirmwareVersion != file.firmwareVersion) {
        sendStatusMessage(Log::Notice, "Incompatible firmware version found.",
                          "Required version: ", file.firmwareVersion.toString(),
                          ", current version: ", file.remoteFirmwareVersion.toString(), ". ",
                          file.localPath, description_);
        return true;
    }
    sendStatusMessage(Log::Notice, "Firmware is compatible, update is not needed:", label(file),
                      description_);
    return false;
}

// Picks the message by what the last version check left in boardAnswer_: empty means the board
// gave no error text, otherwise that text is quoted. Call it before another check replaces the
// text.
void CommonStep::sendCheckFailure(const char* noResponse, const char* answered,
                                  const std::string& subject)
{
    if (boardAnswer_.empty()) {
        sendStatusMessage(Log::Error, noResponse, subject);
    } else {
        sendStatusMessage(Log::Error, answered, "\"", boardAnswer_, "\": ", subject);
    }
}

// Gives up this step's hold on the reset pin and the session. session_ is null afterwards, so
// readIdentity(), sendModeRequest() and queryMode(), which use it without a test, must not be
// called until it is set again.
void CommonStep::releaseResources()
{
    resetPin_.reset();
    session_.reset();
}
