/*
 * Seats emulated boards in a frame's slots and turns changes of the expander's held pins into
 * stops and boots. seat() builds a board's emulator, flash and optional TFTP folder; later pin
 * changes reach onHeld(), which calls halt() or boot(), and boot() chooses between serial
 * bootloader, silence, updater and application. These paths share seated_ and held_ under mutex_,
 * which the private helpers expect to be held already. Apart from them, a receiver thread started
 * by configure() logs time-sync datagrams until an eventfd wakes it to stop.
 */
#include "sim/BoardSlots.h"

#include "runtime/NetworkNamespace.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>

namespace sim {

namespace {

// Leaves *kind unset when nothing matches, so the caller must look at the result first. The match
// is exact, including case.
bool parseKind(const std::string& text, BoardEmulator::Kind* kind)
{
    for (BoardEmulator::Kind candidate :
         {BoardEmulator::Kind::IB, BoardEmulator::Kind::OB, BoardEmulator::Kind::LS}) {
        if (text == BoardEmulator::kindName(candidate)) {
            *kind = candidate;
            return true;
        }
    }
    return false;
}

bool isHeld(uint16_t held, uint8_t pin)
{
    // The shift binds tighter than the mask: with held 0x0005, pin 2 gives 1 and pin 1 gives 0.
    return (held >> pin & 1u) != 0;
}

}  // namespace

// held_ starts from the expander's present pins, so the first onHeld() sees only real changes. It
// is read through expander_, as the parameter has already been moved from.
BoardSlots::BoardSlots(std::shared_ptr<Max7314Chip> expander, TransactionLog& log)
    : expander_(std::move(expander)), log_(log), held_(expander_->heldPins())
{
    expander_->setHeldObserver([this](uint16_t held) { onHeld(held); });
}

BoardSlots::~BoardSlots()
{
    // The observer goes first, so that no pin change boots a board during the teardown. The boards
    // are then cleared while log_, which their observers write to, can still be reached through
    // this object.
    expander_->setHeldObserver(nullptr);
    stopReceiver();
    std::lock_guard<std::mutex> guard(mutex_);
    seated_.clear();
}

void BoardSlots::configure(std::vector<Slot> slots, const std::string& netnsPath)
{
    // The receiver enters its namespace once, when its thread starts, so a new path needs a new
    // thread. The lock is dropped before startReceiver(), which takes the same non-recursive mutex
    // itself.
    stopReceiver();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        slots_ = std::move(slots);
        netnsPath_ = netnsPath;
    }
    startReceiver();
}

// Call with mutex_ held. The pointer leads into slots_ and is good only until configure() replaces
// the vector.
const BoardSlots::Slot* BoardSlots::findSlot(const std::string& name) const
{
    for (const Slot& slot : slots_) {
        if (slot.name == name) {
            return &slot;
        }
    }
    return nullptr;
}

std::string BoardSlots::seat(const std::string& name, const std::string& kindName,
                             const BoardEmulator::Identity& identity)
{
    BoardEmulator::Kind kind;
    if (!parseKind(kindName, &kind)) {
        return "unknown board kind " + kindName;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    const Slot* slot = findSlot(name);
    if (slot == nullptr) {
        return "no slot " + name;
    }
    if (seated_.count(name) != 0) {
        return "slot " + name + " is taken";
    }
    auto emulator = std::make_unique<BoardEmulator>(kind, slot->number, slot->address, netnsPath_,
                                                    BoardEmulator::kBoardPort, identity);
    // What the controller tells the board, for tests and for the user of
    // tools/run to read.
    emulator->setLineObserver(
        [this, name](const std::string& line) { log_.append("board " + name + " rx " + line); });
    emulator->updater().setTransactionLog(&log_);
    // A board held in reset does not boot until it is let go.
    if (!isHeld(held_, slot->pin) && !emulator->start()) {
        return "cannot serve " + slot->address;
    }
    // Takes a copy of the slot, so that the board keeps its pin and address when configure() later
    // replaces slots_.
    seated_[name] = Seated{
        *slot,
        std::move(emulator),
        std::make_shared<McuFlash>(SerialBootloader::kFlashBase, SerialBootloader::kFlashSize,
                                   SerialBootloader::kPageSize),
        false,
        false,
        std::string(),
        nullptr};
    startFlashFolder(seated_[name]);
    // Presence comes last, once the board is complete.
    expander_->setOutside(slot->pin, true);
    return "";
}

std::string BoardSlots::unseat(const std::string& name)
{
    std::unique_ptr<BoardEmulator> removed;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto seated = seated_.find(name);
        if (seated == seated_.end()) {
            return findSlot(name) == nullptr ? "no slot " + name : "slot " + name + " is empty";
        }
        expander_->setOutside(seated->second.slot.pin, false);
        halt(seated->second);
        // Taken out of the map so that the emulator is destroyed after the lock is released. The
        // other members of the entry go with the erase.
        removed = std::move(seated->second.emulator);
        seated_.erase(seated);
    }
    removed.reset();
    return "";
}

// The pointer stays owned by seated_: it dangles once the board is unseated.
BoardEmulator* BoardSlots::board(const std::string& name)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto seated = seated_.find(name);
    return seated != seated_.end() ? seated->second.emulator.get() : nullptr;
}

// Shared ownership, so a caller may keep the flash beyond unseat().
std::shared_ptr<McuFlash> BoardSlots::flash(const std::string& name)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto seated = seated_.find(name);
    return seated != seated_.end() ? seated->second.flash : nullptr;
}

std::string BoardSlots::setDead(const std::string& name, bool dead)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto seated = seated_.find(name);
    if (seated == seated_.end()) {
        return findSlot(name) == nullptr ? "no slot " + name : "slot " + name + " is empty";
    }
    // Clearing the mark starts nothing: the board speaks again only after its next boot.
    seated->second.dead = dead;
    if (dead) {
        halt(seated->second);
        log_.append("board " + name + " is dead");
    }
    return "";
}

std::string BoardSlots::setBroken(const std::string& name, bool broken)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto seated = seated_.find(name);
    if (seated == seated_.end()) {
        return findSlot(name) == nullptr ? "no slot " + name : "slot " + name + " is empty";
    }
    BoardUpdater& updater = seated->second.emulator->updater();
    if (!broken) {
        updater.repairApplication();
    } else {
        // The image in its flash is no longer the one it was given: a
        // revive finds it differs from the package's and writes it again.
        updater.breakApplication();
        log_.append("board " + name + " has a broken application");
        // Restarts as the chip would after its application faulted, unless
        // the controller holds it in reset.
        halt(seated->second);
        if (!isHeld(held_, seated->second.slot.pin)) {
            boot(seated->second);
        }
    }
    return "";
}

void BoardSlots::setBootLines(BootLineReader reader)
{
    // boot() calls the reader with mutex_ held, so the reader must not call back into this object.
    std::lock_guard<std::mutex> guard(mutex_);
    bootLines_ = std::move(reader);
}

void BoardSlots::setSerialBootloader(SerialBootloader* bootloader)
{
    std::lock_guard<std::mutex> guard(mutex_);
    bootloader_ = bootloader;
}

void BoardSlots::setFlashRoot(const std::string& directory)
{
    std::lock_guard<std::mutex> guard(mutex_);
    flashRoot_ = directory;
}

void BoardSlots::startFlashFolder(Seated& seated)
{
    // Leaves flashFolder empty and tftp null, which the TFTP and corruption calls report as having
    // no flash folder.
    if (flashRoot_.empty()) {
        return;
    }
    const std::string& name = seated.slot.name;
    seated.flashFolder = flashRoot_ + "/" + name;
    // A board seated anew comes with its flash empty.
    std::error_code error;
    // The error_code overloads keep a filesystem failure from throwing out of seat(), where the
    // board is already in seated_.
    std::filesystem::remove_all(seated.flashFolder, error);
    std::filesystem::create_directories(seated.flashFolder, error);
    seated.emulator->updater().setFlashFolder(seated.flashFolder);
    seated.tftp = std::make_unique<TftpServer>(seated.slot.address, seated.flashFolder, netnsPath_);
    // A server that fails to start is logged but kept, so the board stays seated and setTftpMode()
    // can try again.
    const bool serving = seated.tftp->setMode(TftpServer::Mode::Serving);
    log_.append("tftp " + name + (serving ? " serves " : " cannot serve ") + seated.flashFolder);
}

std::string BoardSlots::flashFolder(const std::string& name)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto seated = seated_.find(name);
    return seated != seated_.end() ? seated->second.flashFolder : std::string();
}

std::string BoardSlots::setTftpMode(const std::string& name, TftpServer::Mode mode)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto seated = seated_.find(name);
    if (seated == seated_.end()) {
        return findSlot(name) == nullptr ? "no slot " + name : "slot " + name + " is empty";
    }
    if (!seated->second.tftp) {
        return "slot " + name + " has no flash folder";
    }
    return seated->second.tftp->setMode(mode) ? "" : "cannot serve TFTP for " + name;
}

std::string BoardSlots::corruptFlashFile(const std::string& name, const std::string& file)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto seated = seated_.find(name);
    if (seated == seated_.end() || seated->second.flashFolder.empty()) {
        return "slot " + name + " has no flash folder";
    }
    // Only a name directly inside the folder passes; one with a path in it is refused.
    if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..") {
        return "bad file name " + file;
    }
    // Opening for both reading and writing neither creates nor truncates the file, so a missing
    // one fails at the read below, as does an empty one.
    std::fstream stored(seated->second.flashFolder + "/" + file,
                        std::ios::in | std::ios::out | std::ios::binary);
    char first = 0;
    if (!stored.get(first)) {
        return "no stored file " + file;
    }
    // A stream needs a seek between reading and writing, and this one also returns to the first
    // byte. There 0x7F becomes 0x80; a second call restores it.
    stored.seekp(0);
    stored.put(static_cast<char>(~first));
    return "";
}

// Stops emulator, updater and bootloader without asking which of them runs. The flash, the folder
// and its TFTP server are left as they are.
void BoardSlots::halt(Seated& seated)
{
    seated.emulator->stop();
    seated.emulator->updater().stop();
    if (bootloader_ != nullptr) {
        bootloader_->detach(seated.slot.name);
    }
}

void BoardSlots::boot(Seated& seated)
{
    const std::string& name = seated.slot.name;
    // Sampled once, so both tests below see the same lines. DFU outranks the dead mark, which
    // outranks the updater; DFU without a bootloader set falls through to the other cases.
    const BootLines lines = bootLines_ ? bootLines_() : BootLines();
    if (lines.dfu && bootloader_ != nullptr) {
        // The bootloader is in the chip's system memory: it always starts.
        seated.dead = false;
        // onGo() locks mutex_, which is held here, so the callback must come later and not from
        // within attach().
        bootloader_->attach(name, seated.flash, [this, name](uint32_t) { onGo(name); });
        log_.append("board " + name + " boots its serial bootloader");
        return;
    }
    if (seated.dead) {
        log_.append("board " + name + " boots and stays silent");
        return;
    }
    BoardUpdater& updater = seated.emulator->updater();
    // Without a whole application the updater stays in charge.
    if (lines.ethernet || updater.hasBrokenApplication()) {
        updater.setMode(updater.updaterBootMode());
        // Remembered even if the start fails, because the mode has been changed and the next
        // application boot has to put it back.
        seated.updaterOnly = true;
        log_.append("board " + name +
                    (updater.start() ? " boots its updater" : " cannot serve its updater"));
        return;
    }
    if (seated.updaterOnly) {
        updater.setMode(Brennix::Fwp2Protocol::APPLICATION_MODE);
        seated.updaterOnly = false;
    }
    if (seated.emulator->start()) {
        log_.append("board " + name + " boots");
    } else {
        log_.append("board " + name + " cannot serve " + seated.slot.address);
    }
}

void BoardSlots::onGo(const std::string& name)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Looked up afresh by name, since the board may have been unseated after attach().
    auto seated = seated_.find(name);
    if (seated == seated_.end()) {
        return;
    }
    if (bootloader_ != nullptr) {
        bootloader_->detach(name);
    }
    // Without this, a board marked broken would go back to its updater at its next boot.
    seated->second.emulator->updater().repairApplication();
    // What GO starts is the application, whatever the boot lines say now.
    if (seated->second.emulator->start()) {
        log_.append("board " + name + " starts its application");
    }
}

void BoardSlots::onHeld(uint16_t held)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The XOR leaves the pins that differ: from 0x0003 to 0x0006 it is 0x0005, so pin 0 boots its
    // board, pin 2 halts its own and pin 1 is skipped.
    const uint16_t changed = static_cast<uint16_t>(held ^ held_);
    // Stored for empty slots too, because seat() consults it.
    held_ = held;
    for (auto& entry : seated_) {
        Seated& seated = entry.second;
        if (!isHeld(changed, seated.slot.pin)) {
            continue;
        }
        if (isHeld(held, seated.slot.pin)) {
            halt(seated);
            log_.append("board " + seated.slot.name + " held in reset");
        } else {
            boot(seated);
        }
    }
}

bool BoardSlots::startReceiver()
{
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) {
        return false;
    }
    std::string netnsPath;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        netnsPath = netnsPath_;
    }
    // Carries the descriptor, or -1, back from the thread. Each way through the thread must set
    // it, or the get() below would wait forever.
    std::promise<int> opened;
    std::future<int> socket = opened.get_future();
    const int wake = wake_;
    receiver_ = std::thread([this, netnsPath, wake, &opened] {
        // Entering a namespace affects the calling thread alone, so the socket has to be opened
        // here, while the starting thread stays in its own network.
        if (!netnsPath.empty() && NetworkNamespace::enter(netnsPath.c_str()) != 0) {
            opened.set_value(-1);
            return;
        }
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int enable = 1;
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        any.sin_port = htons(kTimeSyncPort);
        // Shared: a test may listen beside the chassis.
        if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &enable, sizeof(enable)) != 0 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof(any)) != 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            opened.set_value(-1);
            return;
        }
        opened.set_value(fd);
        receive(fd, wake);
        ::close(fd);
    });
    if (socket.get() < 0) {
        receiver_.join();
        ::close(wake_);
        // Marks that no receiver runs; stopReceiver() would otherwise join a thread already
        // joined.
        wake_ = -1;
        return false;
    }
    return true;
}

void BoardSlots::stopReceiver()
{
    // Covers a receiver that never started, failed or was already stopped.
    if (wake_ < 0) {
        return;
    }
    // An eventfd takes its count as an eight-byte integer.
    const uint64_t one = 1;
    const ssize_t written = ::write(wake_, &one, sizeof(one));
    (void)written;
    // Joined before the close, so that the thread never polls a closed descriptor.
    receiver_.join();
    ::close(wake_);
    wake_ = -1;
}

void BoardSlots::receive(int fd, int wake)
{
    for (;;) {
        pollfd ready[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int count = ::poll(ready, 2, -1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // The wake is tested before the datagram, so a stop wins over traffic still waiting.
        if (count < 0 || ready[1].revents != 0) {
            return;
        }
        // recv() drops whatever of a datagram exceeds the buffer, so the log shows at most its
        // first 64 bytes.
        uint8_t datagram[64];
        const ssize_t length = ::recv(fd, datagram, sizeof(datagram), 0);
        if (length > 0) {
            log_.append("timesync rx" +
                        TransactionLog::hexBytes(datagram, static_cast<size_t>(length)));
        }
    }
}

}  // namespace sim
