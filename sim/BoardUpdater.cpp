/*
 * Receives length-prefixed protobuf commands as UDP datagrams, applies them to an in-memory board
 * state and, unless told to stay silent, sends one framed reply back. start() launches a thread
 * that runs serve(), which passes each datagram to handle(); there answer() and its helpers fill
 * the response, and encodeReply() applies the configured faults and adds the prefix. Getters and
 * setters called from other threads share the state under mutex_, while an eventfd written by
 * stop() ends the loop. Some commands also act on files in the flash folder.
 */
#include "sim/BoardUpdater.h"

#include "runtime/NetworkNamespace.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

namespace sim {

namespace {

using Brennix::Fwp2Protocol::Command;
using Brennix::Fwp2Protocol::Response;

// Larger than any request the controller sends.
constexpr std::size_t kDatagramSize = 2048;

std::string readWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Brennix::Uid2::FirmwareVersion shippedVersion(const std::string& file)
{
    Brennix::Uid2::FirmwareVersion version;
    version.set_majorversion(1);
    version.set_minorversion(4);
    version.set_hotfixnumber(0);
    version.set_rcnumber(17);
    version.set_firmwarename(file);
    return version;
}

// Frames a body as its size in varint form followed by the bytes. A 300-byte body gets the
// two-byte prefix AC 02 and becomes 302 bytes; below 128 bytes one prefix byte is enough.
std::string withPrefix(const std::string& body)
{
    std::string datagram;
    {
        // The inner block ends both streams before the string is returned. StringOutputStream
        // hands out more room than gets written, and the coded stream gives the unused part back
        // in its destructor, so without the block stray bytes could remain at the end.
        google::protobuf::io::StringOutputStream stream(&datagram);
        google::protobuf::io::CodedOutputStream output(&stream);
        output.WriteVarint32(static_cast<std::uint32_t>(body.size()));
        output.WriteString(body);
    }
    return datagram;
}

void wake(int fd)
{
    const std::uint64_t one = 1;
    const ssize_t written = ::write(fd, &one, sizeof one);
    (void)written;
}

}  // namespace

BoardUpdater::BoardUpdater(std::string name, std::string address, std::string netnsPath,
                           TransactionLog* log, unsigned short port)
    : name_(std::move(name)),
      address_(std::move(address)),
      netnsPath_(std::move(netnsPath)),
      port_(port),
      log_(log)
{
    files_[kApplicationFile] = shippedVersion(kApplicationFile);
    package_.set_majorversion(1);
    package_.set_minorversion(4);
    package_.set_hotfixnumber(0);
    package_.set_rcnumber(17);
}

BoardUpdater::~BoardUpdater()
{
    stop();
}

Brennix::Uid2::Uid2 BoardUpdater::seatIdentity(unsigned long long partNumber,
                                               const std::string& serialNumber)
{
    Brennix::Uid2::Uid2 identity;
    identity.set_partnumber(partNumber);
    identity.set_serialnumber(serialNumber);
    Brennix::Uid2::HwVersion* hardware = identity.mutable_hwversion();
    hardware->set_majorversion(1);
    hardware->set_minorversion(2);
    hardware->set_smdvariant(0);
    hardware->set_thdvariant(0);
    hardware->set_productvariant(0);
    hardware->set_moddingvariant(0);
    return identity;
}

// Returns only when the outcome of the bind is known: the new thread opens the socket and reports
// the descriptor, or -1, through a promise this call waits on. While the updater runs, a second
// call returns false and changes nothing. After a failure wake_ is -1 again, so start() can be
// retried.
bool BoardUpdater::start()
{
    if (wake_ >= 0) {
        return false;
    }
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) {
        return false;
    }
    std::promise<int> bound;
    std::future<int> socket = bound.get_future();
    thread_ = std::thread([this, &bound] {
        // The namespace is entered on this thread and before socket(), because on Linux each
        // thread has its own network namespace and a socket keeps the one it was created in.
        if (!netnsPath_.empty() && NetworkNamespace::enter(netnsPath_.c_str()) != 0) {
            bound.set_value(-1);
            return;
        }
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port_);
        if (fd < 0 || ::inet_pton(AF_INET, address_.c_str(), &local.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            bound.set_value(-1);
            return;
        }
        bound.set_value(fd);
        serve(fd);
        ::close(fd);
    });
    if (socket.get() < 0) {
        thread_.join();
        ::close(wake_);
        wake_ = -1;
        return false;
    }
    return true;
}

// Must not be called from the application starter, which runs on the serving thread: that thread
// would then try to join itself. Records, faults and received requests outlive the stop, so a
// later start() carries on with them.
void BoardUpdater::stop()
{
    if (wake_ < 0) {
        return;
    }
    wake(wake_);
    thread_.join();
    ::close(wake_);
    wake_ = -1;
}

void BoardUpdater::serve(int fd)
{
    for (;;) {
        pollfd ready[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int count = ::poll(ready, 2, -1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // The wake descriptor is looked at before the socket, so a stop wins over datagrams still
        // queued. It is never read, so it stays readable even if written before the poll.
        if (count < 0 || ready[1].revents != 0) {
            return;
        }
        char buffer[kDatagramSize];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t length =
            ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (length >= 0) {
            handle(fd, std::string(buffer, static_cast<std::size_t>(length)), from);
        }
    }
}

// Holds the lock while state is read or changed, but not for sleeping, sending or calling the
// starter. The faults are copied under the lock, so a setFaults() during the delay leaves the
// current reply alone.
void BoardUpdater::handle(int fd, const std::string& datagram, const sockaddr_in& from)
{
    logLine("rx", datagram);
    std::string reply;
    Faults faults;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        received_.push_back(datagram);
        lastSenderPort_ = ntohs(from.sin_port);
        // Waiters are notified here but cannot go on until the lock is released, by which time the
        // command has been applied. The reply may still be on its way. Silent requests count as
        // received too.
        changed_.notify_all();
        faults = faults_;
        if (!faults.silent) {
            // The board reads as the client does: prefix and body from one
            // stream, then the required fields judged.
            google::protobuf::io::CodedInputStream input(
                reinterpret_cast<const std::uint8_t*>(datagram.data()),
                static_cast<int>(datagram.size()));
            Command command;
            std::uint32_t length;
            // ParsePartialFromCodedStream() accepts a body that lacks required fields;
            // IsInitialized() then turns it down, so both cases end as DECODE_FAILED. An empty
            // datagram already fails at the prefix.
            const bool decoded = input.ReadVarint32(&length) &&
                                 command.ParsePartialFromCodedStream(&input) &&
                                 command.IsInitialized();
            Response response;
            response.set_timestamp(++replies_);
            if (decoded) {
                answer(command, response);
            } else {
                response.set_result(Brennix::Fwp2Protocol::DECODE_FAILED);
            }
            // The command has already run by now: a SetUid answered FAILED through these faults
            // has still stored its record. Members that answer() filled in, such as the mode, stay
            // in the reply.
            if (!faults.failWith.empty()) {
                response.set_result(Brennix::Fwp2Protocol::FAILED);
                response.mutable_error()->set_error(faults.failWith);
            } else if (faults.failBare) {
                response.set_result(Brennix::Fwp2Protocol::FAILED);
            }
            reply = encodeReply(response, faults);
        }
    }
    // Takes the pending start under the lock and clears it, so an accepted request starts the
    // application once. The copy stays empty when no start is pending or no starter was set.
    std::function<void()> starter;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (startApplication_) {
            startApplication_ = false;
            starter = applicationStarter_;
        }
    }
    if (faults.silent) {
        return;
    }
    if (faults.delayMs != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(faults.delayMs));
    }
    if (faults.cutAt != 0 && faults.cutAt < reply.size()) {
        reply.resize(faults.cutAt);
    }
    // Logged first: a reader who has the reply finds its line.
    logLine("tx", reply);
    ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from),
             sizeof from);
    // After the reply: the application's start takes the emulator's own lock.
    if (starter) {
        starter();
    }
}

void BoardUpdater::setFlashFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(mutex_);
    flashFolder_ = folder;
}

void BoardUpdater::setApplicationStarter(std::function<void()> starter)
{
    std::lock_guard<std::mutex> guard(mutex_);
    applicationStarter_ = std::move(starter);
}

// Damages the file and remembers the damaged bytes in brokenImage_, which is how
// applicationStillBroken() later tells a fresh upload from the broken image. Without a flash
// folder only the flag is set, and it then lasts until repairApplication().
void BoardUpdater::breakApplication()
{
    std::lock_guard<std::mutex> guard(mutex_);
    applicationBroken_ = true;
    brokenImage_.clear();
    if (flashFolder_.empty()) {
        return;
    }
    const std::filesystem::path path = std::filesystem::path(flashFolder_) / kApplicationFile;
    std::string image = readWhole(path);
    if (image.empty()) {
        // Cut off while it was written: the rest still erased.
        image.assign(1024, '\xFF');
    } else {
        image[0] = static_cast<char>(~image[0]);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << image;
    brokenImage_ = image;
}

void BoardUpdater::repairApplication()
{
    std::lock_guard<std::mutex> guard(mutex_);
    applicationBroken_ = false;
}

bool BoardUpdater::hasBrokenApplication()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return applicationStillBroken();
}

// The file is judged when someone asks, not in the background: the board counts as mended once the
// file is neither empty nor equal to brokenImage_. A missing file counts as broken. After the flag
// has dropped, the file is not read again until the next breakApplication().
bool BoardUpdater::applicationStillBroken()
{
    if (applicationBroken_ && !flashFolder_.empty()) {
        const std::string image = readWhole(std::filesystem::path(flashFolder_) / kApplicationFile);
        applicationBroken_ = image.empty() || image == brokenImage_;
    }
    return applicationBroken_;
}

// Applies a requested mode and says whether handle() should start the application. With a broken
// image, a request for APPLICATION_MODE ends in the updater's boot mode; answer() still reports
// SUCCESS, and the client learns the outcome from its next GetMode.
bool BoardUpdater::takeModeRequest(Brennix::Fwp2Protocol::Mode mode)
{
    if (mode == Brennix::Fwp2Protocol::APPLICATION_MODE && applicationStillBroken()) {
        // The application faults at once and the chip restarts into its
        // updater.
        mode_ = bootsIntoProduction_ ? Brennix::Fwp2Protocol::PRODUCTION_MODE
                                     : Brennix::Fwp2Protocol::UPDATE_MODE;
        return false;
    }
    mode_ = mode;
    if (mode == Brennix::Fwp2Protocol::FIRMWARE_UPDATER_UPDATE_MODE) {
        // The board replaces its updater with the staged image and comes
        // back in UPDATE MODE a few polls later.
        updaterUpdatePollsLeft_ = kUpdaterUpdatePolls;
    }
    return mode == Brennix::Fwp2Protocol::APPLICATION_MODE;
}

// Progress is counted in polls, not in seconds. After a request for FIRMWARE_UPDATER_UPDATE_MODE
// the counter is 2: the first query reports that mode and leaves 1, the second reports it and
// leaves 0, the third moves the staged files and reports UPDATE_MODE.
void BoardUpdater::answerModeQuery(Response& response)
{
    if (mode_ == Brennix::Fwp2Protocol::FIRMWARE_UPDATER_UPDATE_MODE) {
        if (updaterUpdatePollsLeft_ == 0) {
            finishUpdaterUpdate();
            mode_ = Brennix::Fwp2Protocol::UPDATE_MODE;
        } else {
            --updaterUpdatePollsLeft_;
        }
    }
    response.mutable_mode()->set_mode(mode_);
}

// A staged cpu_application_stage.bin becomes cpu_application.bin and replaces an entry of that
// name. Records and disk files are handled separately, so either is moved without the other. Names
// are gathered before the changes, since erasing an entry inside the first loop would invalidate
// its iterator.
void BoardUpdater::finishUpdaterUpdate()
{
    static const std::string kStage = "_stage";
    std::vector<std::string> staged;
    for (const auto& file : files_) {
        if (file.first.find(kStage) != std::string::npos) {
            staged.push_back(file.first);
        }
    }
    for (const std::string& name : staged) {
        std::string plain = name;
        plain.erase(plain.find(kStage), kStage.size());
        files_[plain] = files_[name];
        files_.erase(name);
    }
    if (flashFolder_.empty()) {
        return;
    }
    std::error_code error;
    std::vector<std::filesystem::path> stagedFiles;
    for (const auto& entry : std::filesystem::directory_iterator(flashFolder_, error)) {
        if (entry.path().filename().string().find(kStage) != std::string::npos) {
            stagedFiles.push_back(entry.path());
        }
    }
    for (const std::filesystem::path& path : stagedFiles) {
        std::string name = path.filename().string();
        name.erase(name.find(kStage), kStage.size());
        std::filesystem::rename(path, path.parent_path() / name, error);
    }
}

// Removes the file from disk but leaves its version record in files_. A missing file is no error,
// and a failed removal is not reported.
void BoardUpdater::eraseFlashFile(const std::string& file)
{
    // Only a plain name: the board has no folders.
    if (flashFolder_.empty() || file.empty() || file.find('/') != std::string::npos ||
        file == "." || file == "..") {
        return;
    }
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(flashFolder_) / file, error);
}

// Starts from SUCCESS, which only failing branches change. It runs under the lock that handle()
// holds, so neither it nor its helpers may call the public getters or logLine(), which would lock
// the same non-recursive mutex again.
void BoardUpdater::answer(const Command& command, Response& response)
{
    response.set_result(Brennix::Fwp2Protocol::SUCCESS);
    switch (command.command_case()) {
        case Command::kGetuid:
            response.mutable_uid()->set_index(command.getuid().index());
            *response.mutable_uid()->mutable_uid() = identity_;
            return;
        case Command::kSetuid:
            storeIdentity(command.setuid().uid(), response);
            return;
        case Command::kGetmode:
            answerModeQuery(response);
            return;
        case Command::kSetmode:
            // takeModeRequest() has to be the left operand: with an earlier start still pending,
            // || would otherwise skip the call and the mode would not change.
            startApplication_ = takeModeRequest(command.setmode().mode()) || startApplication_;
            return;
        case Command::kGetfirmwarelist:
            for (const auto& file : files_) {
                auto* item = response.mutable_firmwarelist()->add_firmwareitem();
                item->set_firmwarefilename(file.first);
                *item->mutable_firmwareversion() = file.second;
            }
            response.mutable_firmwarelist();
            return;
        case Command::kGetfirmwareversion:
            answerFirmwareVersion(command.getfirmwareversion().firmwarefilename(), response);
            return;
        case Command::kSetfirmwareversion:
            files_[command.setfirmwareversion().firmwarefilename()] =
                command.setfirmwareversion().firmwareversion();
            return;
        case Command::kErasefirmware:
            eraseFile_ = command.erasefirmware().firmwarefilename();
            eraseFlashFile(eraseFile_);
            erasePollsLeft_ = kErasePolls;
            return;
        case Command::kGeterasestatus:
            answerEraseStatus(response);
            return;
        case Command::kGetpackageversion:
            *response.mutable_packageversion()->mutable_packageversion() = package_;
            return;
        case Command::kSetpackageversion:
            package_ = command.setpackageversion().packageversion();
            return;
        default:
            response.set_result(Brennix::Fwp2Protocol::NOT_SUPPORTED);
            return;
    }
}

// Answers with a firmware list of one item, so the emptyList and otherFileName faults apply to
// this reply as well. An unknown name gives NOT_AVAILABLE and no list.
void BoardUpdater::answerFirmwareVersion(const std::string& file, Response& response)
{
    auto found = files_.find(file);
    if (found == files_.end()) {
        response.set_result(Brennix::Fwp2Protocol::NOT_AVAILABLE);
        response.mutable_error()->set_error("no firmware file " + file);
        return;
    }
    auto* item = response.mutable_firmwarelist()->add_firmwareitem();
    item->set_firmwarefilename(file);
    *item->mutable_firmwareversion() = found->second;
}

// Each poll moves the job on by one step. With 8 blocks and 3 polls the counts are 8*0/3 = 0,
// 8*1/3 = 2 and 8*2/3 = 5, then ERASE_DONE with 8. Before any erase the counter is 0, so the
// answer is ERASE_DONE with an empty file name.
void BoardUpdater::answerEraseStatus(Response& response)
{
    auto* status = response.mutable_erasestatus();
    status->set_firmwarefilename(eraseFile_);
    status->set_totalblockcount(kEraseBlocks);
    if (erasePollsLeft_ == 0) {
        status->set_status(Brennix::Fwp2Protocol::ERASE_DONE);
        status->set_erasedblockcount(kEraseBlocks);
        return;
    }
    --erasePollsLeft_;
    status->set_status(Brennix::Fwp2Protocol::ERASE_IN_PROGRESS);
    status->set_erasedblockcount(kEraseBlocks * (kErasePolls - erasePollsLeft_ - 1) / kErasePolls);
}

void BoardUpdater::storeIdentity(const Brennix::Uid2::Uid2& identity, Response& response)
{
    if (!refusesUid_.empty()) {
        response.set_result(Brennix::Fwp2Protocol::FAILED);
        response.mutable_error()->set_error(refusesUid_);
        return;
    }
    identity_ = identity;
    if (dropsDeviceName_) {
        identity_.clear_devicename();
    }
}

void BoardUpdater::setBootsIntoProduction(bool production)
{
    std::lock_guard<std::mutex> guard(mutex_);
    bootsIntoProduction_ = production;
}

Brennix::Fwp2Protocol::Mode BoardUpdater::updaterBootMode() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return bootsIntoProduction_ ? Brennix::Fwp2Protocol::PRODUCTION_MODE
                                : Brennix::Fwp2Protocol::UPDATE_MODE;
}

void BoardUpdater::setRefusesUid(const std::string& reason)
{
    std::lock_guard<std::mutex> guard(mutex_);
    refusesUid_ = reason;
}

void BoardUpdater::setDropsDeviceName(bool drops)
{
    std::lock_guard<std::mutex> guard(mutex_);
    dropsDeviceName_ = drops;
}

// Changes the response before encoding it, so the caller must be done with it. emptyList is
// applied first, after which otherFileName finds no item to rename.
std::string BoardUpdater::encodeReply(Response& response, const Faults& faults) const
{
    if (response.has_firmwarelist() && faults.emptyList) {
        response.mutable_firmwarelist()->clear_firmwareitem();
    }
    if (response.has_firmwarelist() && !faults.otherFileName.empty() &&
        response.firmwarelist().firmwareitem_size() > 0) {
        response.mutable_firmwarelist()->mutable_firmwareitem(0)->set_firmwarefilename(
            faults.otherFileName);
    }
    if (faults.unlistedEnum) {
        // Unlisted numbers cannot be set; they travel as the unknown bytes
        // of their field.
        if (response.has_mode()) {
            response.mutable_mode()->clear_mode();
            // 0x08 is the tag of field 1 as a varint and 0x63 is 99. The field is cleared first so
            // that it does not travel twice.
            response.mutable_mode()->mutable_unknown_fields()->append("\x08\x63", 2);
        } else if (response.has_erasestatus()) {
            response.mutable_erasestatus()->clear_status();
            response.mutable_erasestatus()->mutable_unknown_fields()->append("\x08\x03", 2);
        } else {
            response.clear_result();
            response.mutable_unknown_fields()->append("\x10\x07", 2);
        }
    }
    // A wire type of 7 exists in no message.
    const std::string body =
        faults.undecodable ? std::string("\x08\x01\x0F", 3) : response.SerializePartialAsString();
    return withPrefix(body);
}

// Holds the lock during append(), so once setTransactionLog() has returned the board no longer
// writes to the former log. Callers must not hold mutex_ themselves.
void BoardUpdater::logLine(const char* direction, const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (log_ != nullptr) {
        log_->append("fwp2 " + name_ + " " + direction +
                     TransactionLog::hexBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size()));
    }
}

void BoardUpdater::setTransactionLog(TransactionLog* log)
{
    std::lock_guard<std::mutex> guard(mutex_);
    log_ = log;
}

void BoardUpdater::setFaults(const Faults& faults)
{
    std::lock_guard<std::mutex> guard(mutex_);
    faults_ = faults;
}

Brennix::Fwp2Protocol::Mode BoardUpdater::getMode() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return mode_;
}

// Sets the mode directly: unlike a SetMode command it makes no check for a broken application,
// requests no start and sets no poll count.
void BoardUpdater::setMode(Brennix::Fwp2Protocol::Mode mode)
{
    std::lock_guard<std::mutex> guard(mutex_);
    mode_ = mode;
}

Brennix::Uid2::Uid2 BoardUpdater::getIdentity() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return identity_;
}

void BoardUpdater::setIdentity(const Brennix::Uid2::Uid2& identity)
{
    std::lock_guard<std::mutex> guard(mutex_);
    identity_ = identity;
}

std::unique_ptr<Brennix::Uid2::FirmwareVersion> BoardUpdater::getFirmwareVersion(
    const std::string& file) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = files_.find(file);
    return found != files_.end() ? std::make_unique<Brennix::Uid2::FirmwareVersion>(found->second)
                                 : nullptr;
}

void BoardUpdater::setFirmwareVersion(const std::string& file,
                                      const Brennix::Uid2::FirmwareVersion& version)
{
    std::lock_guard<std::mutex> guard(mutex_);
    files_[file] = version;
}

Brennix::Uid2::PackageVersion BoardUpdater::getPackageVersion() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return package_;
}

std::vector<std::string> BoardUpdater::getReceived() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return received_;
}

unsigned short BoardUpdater::getLastSenderPort() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return lastSenderPort_;
}

// count is a total since construction, not since the last call: after three requests, waiting for
// one more takes count 4. Returns at once when the total is already reached, and false when the
// time runs out first.
bool BoardUpdater::waitForReceived(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return received_.size() >= count; });
}

}  // namespace sim
