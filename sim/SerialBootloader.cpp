/*
 * Plays the far end of a serial line: a thread reads what a program sends through a
 * pseudo-terminal and answers as a microcontroller's bootloader would, working on the attached
 * board's flash or on a RAM buffer kept here. After start, serve takes bytes from Line, waits for
 * the opening 0x7F and passes each later command byte to runCommand, which checks it, acknowledges
 * it and calls that command's handler. The handlers fetch their arguments and send their replies
 * through the same Line. Other threads attach, detach and change settings under mutex_, which the
 * line's thread never holds while it reads or writes the line.
 */
#include "sim/SerialBootloader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>

namespace sim {

namespace {

constexpr uint8_t kInit = 0x7F;
constexpr uint8_t kAck = 0x79;
constexpr uint8_t kNack = 0x1F;
constexpr uint8_t kBootloaderVersion = 0x22;
constexpr uint8_t kGet = 0x00;
constexpr uint8_t kGetVersion = 0x01;
constexpr uint8_t kGetId = 0x02;
constexpr uint8_t kReadMemory = 0x11;
constexpr uint8_t kGo = 0x21;
constexpr uint8_t kWriteMemory = 0x31;
constexpr uint8_t kErase = 0x43;
constexpr uint8_t kExtendedErase = 0x44;
constexpr uint16_t kMassErase = 0xFFFF;
// Counts from 0xFFF0 up are special forms that carry no page list.
constexpr uint16_t kFirstSpecialErase = 0xFFF0;
constexpr std::size_t kReadChunk = 512;

// `start` lets a byte that came ahead of the data, such as a count, join the sum; with no data the
// result is `start` itself.
uint8_t xorOf(const uint8_t* data, std::size_t length, uint8_t start = 0)
{
    for (std::size_t i = 0; i < length; ++i) {
        start = static_cast<uint8_t>(start ^ data[i]);
    }
    return start;
}

// Compares offsets rather than end addresses, so no sum can wrap past 32 bits. 256 bytes at
// 0x2000FF80 are refused: the offset is 65408, and only 128 bytes remain.
bool inRam(uint32_t address, uint32_t length)
{
    const uint32_t base = SerialBootloader::kRamBase;
    const uint32_t size = SerialBootloader::kRamSize;
    return address >= base && address - base <= size && length <= size - (address - base);
}

}  // namespace

// The byte stream of the line, with the line's time when paced. Reads block
// until the bytes came or the bootloader is told to stop.
class SerialBootloader::Line
{
public:
    // `paced` is asked for each byte read and for each write, and the one serve passes in locks
    // mutex_, so reading or writing with that mutex held would deadlock. The queue and the two
    // times need no lock, as only the line's thread uses them.
    Line(int master, int wake, std::function<bool()> paced)
        : master_(master), wake_(wake), paced_(std::move(paced))
    {}

    // False when stopping.
    bool read(uint8_t* out, std::size_t length)
    {
        for (std::size_t i = 0; i < length; ++i) {
            // Queued bytes are handed out before fill looks at the wake descriptor, so a stop
            // takes effect once the queue is empty.
            while (pending_.empty()) {
                if (!fill()) {
                    return false;
                }
            }
            out[i] = pending_.front().byte;
            const auto arrived = pending_.front().arrived;
            pending_.pop_front();
            // Bytes of one chunk share an arrival time, and rxFree_ spaces them out: at 95486 ns a
            // byte, the third byte of a burst on an idle line is released about 286 microseconds
            // after it arrived.
            if (paced_()) {
                // The byte is there once its bits have crossed the line.
                rxFree_ = std::max(rxFree_, arrived) + byteTime();
                std::this_thread::sleep_until(rxFree_);
            }
        }
        return true;
    }

    bool readByte(uint8_t* out) { return read(out, 1); }

    void write(const std::vector<uint8_t>& bytes)
    {
        // The whole answer is held back until its last byte would have crossed, then written at
        // once: an ACK with 256 data bytes waits about 24.5 ms.
        if (paced_()) {
            txFree_ = std::max(txFree_, std::chrono::steady_clock::now()) +
                      byteTime() * static_cast<long>(bytes.size());
            std::this_thread::sleep_until(txFree_);
        }
        std::size_t done = 0;
        // A write may take only part of the bytes, so the loop sends the rest. On an error other
        // than EINTR the remainder is dropped, and the caller is not told.
        while (done < bytes.size()) {
            const ssize_t written = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return;
            }
            done += static_cast<std::size_t>(written);
        }
    }

    void ack() { write({kAck}); }
    void nack() { write({kNack}); }

private:
    struct Arrived
    {
        uint8_t byte;
        std::chrono::steady_clock::time_point arrived;
    };

    static std::chrono::steady_clock::duration byteTime()
    {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::nanoseconds(1000000000LL * kBitsPerByte / kBaudRate));
    }

    bool fill()
    {
        pollfd ready[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
        // There is no timeout: an idle line waits here until bytes come or stop writes to the wake
        // descriptor.
        const int count = ::poll(ready, 2, -1);
        if (count < 0) {
            // True without new bytes only sends read round its loop, which polls again.
            return errno == EINTR;
        }
        // Checked before the master, so a stop wins over data that is also ready. The event is
        // never read back and stays set, so later calls fail too and a command halfway through its
        // arguments unwinds to serve.
        if (ready[1].revents != 0) {
            return false;
        }
        uint8_t chunk[kReadChunk];
        const ssize_t length = ::read(master_, chunk, sizeof(chunk));
        if (length <= 0) {
            return length < 0 && (errno == EINTR || errno == EAGAIN);
        }
        const auto now = std::chrono::steady_clock::now();
        for (ssize_t i = 0; i < length; ++i) {
            pending_.push_back({chunk[i], now});
        }
        return true;
    }

    int master_;
    int wake_;
    std::function<bool()> paced_;
    std::deque<Arrived> pending_;
    std::chrono::steady_clock::time_point rxFree_{};
    std::chrono::steady_clock::time_point txFree_{};
};

SerialBootloader::SerialBootloader(std::string linkPath, TransactionLog& log)
    : linkPath_(std::move(linkPath)), log_(log), ram_(kRamSize, 0)
{}

SerialBootloader::~SerialBootloader()
{
    stop();
}

bool SerialBootloader::start()
{
    // Already running: a second thread on the same descriptor would split the incoming bytes
    // between the two.
    if (master_ >= 0) {
        return true;
    }
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[64];
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof(name)) != 0) {
        // Closes whatever was opened and puts the descriptors back to -1, so start can be tried
        // again.
        stop();
        return false;
    }
    // Held open by the line itself, so the terminal outlives each program
    // that opens it and the master never sees a hang-up.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The terminal is made raw before the link is published. Newline translation would alter
    // binary data, and echo would return the bootloader's own answers to it as input.
    struct termios raw;
    if (slave_ < 0 || ::tcgetattr(slave_, &raw) != 0) {
        stop();
        return false;
    }
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    ::unlink(linkPath_.c_str());
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    // symlink fails on a name that exists, hence the unlink before it, which clears the link of an
    // earlier run.
    if (::symlink(name, linkPath_.c_str()) != 0 || wake_ < 0) {
        stop();
        return false;
    }
    // Started last, because serve uses the master and wake descriptors without checking them.
    thread_ = std::thread([this] { serve(); });
    return true;
}

void SerialBootloader::stop()
{
    // The thread is joined before the descriptors close, so it cannot poll a number that has been
    // closed or reused. This must not run inside a GoHandler: that is the line's own thread, which
    // cannot join itself. After a failed start there is no thread, and only the closing is left.
    if (thread_.joinable()) {
        const uint64_t one = 1;
        const ssize_t written = ::write(wake_, &one, sizeof(one));
        static_cast<void>(written);
        thread_.join();
    }
    for (int* fd : {&wake_, &slave_, &master_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void SerialBootloader::attach(const std::string& board, std::shared_ptr<McuFlash> flash,
                              GoHandler onGo)
{
    std::lock_guard<std::mutex> guard(mutex_);
    board_ = board;
    flash_ = std::move(flash);
    onGo_ = std::move(onGo);
    initialized_ = false;
    ++generation_;
}

void SerialBootloader::detach(const std::string& board)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A late detach must not cut off a successor: after attach of IB1 and then IB2, detaching IB1
    // changes nothing.
    if (board_ != board) {
        return;
    }
    board_.clear();
    flash_.reset();
    onGo_ = nullptr;
    initialized_ = false;
    ++generation_;
}

std::string SerialBootloader::getAttached() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return board_;
}

void SerialBootloader::setSettings(const Settings& settings)
{
    // Pacing is looked up again for each byte, but `silent` only between commands: a command
    // already begun is still answered.
    std::lock_guard<std::mutex> guard(mutex_);
    settings_ = settings;
}

SerialBootloader::Settings SerialBootloader::getSettings() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return settings_;
}

// Takes mutex_ itself, and the mutex is not recursive, so callers must not hold it.
void SerialBootloader::note(const std::string& what)
{
    std::string board;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        board = board_;
    }
    log_.append("bootloader " + board + " " + what);
}

void SerialBootloader::serve()
{
    Line line(master_, wake_, [this] { return getSettings().paced; });
    uint8_t byte;
    while (line.readByte(&byte)) {
        bool answering;
        bool initialized;
        unsigned generation;
        {
            // Taken under one lock, so the three values belong to the same attached board.
            std::lock_guard<std::mutex> guard(mutex_);
            answering = flash_ != nullptr && !settings_.silent;
            initialized = initialized_;
            generation = generation_;
        }
        if (!answering) {
            continue;
        }
        if (!initialized) {
            // Before its first 0x7F the bootloader is still finding the
            // baud rate: anything else is noise.
            if (byte == kInit) {
                {
                    // The lock was released since the snapshot. If another board was attached
                    // meanwhile, the generations differ and the flag stays false, so that board
                    // still waits for its own 0x7F.
                    std::lock_guard<std::mutex> guard(mutex_);
                    initialized_ = generation_ == generation;
                }
                // Here and in the commands the log line is written before the answer, so a program
                // that has its answer finds the line already logged.
                note("init");
                line.ack();
            }
            continue;
        }
        runCommand(line, byte);
    }
}

void SerialBootloader::runCommand(Line& line, uint8_t command)
{
    uint8_t complement;
    if (!line.readByte(&complement)) {
        return;
    }
    // Only the erase command that GET lists is accepted: with extendedErase set, 0x43 gets a NACK.
    const bool listedErase =
        getSettings().extendedErase ? command == kExtendedErase : command == kErase;
    const bool known = command == kGet || command == kGetVersion || command == kGetId ||
                       command == kReadMemory || command == kGo || command == kWriteMemory ||
                       listedErase;
    // After the first, 0x7F is taken as a command: its complement does not
    // check, as the real bootloader answers a repeated start.
    if (complement != static_cast<uint8_t>(command ^ 0xFF) || !known) {
        note("nack command " + TransactionLog::hex(command, 2));
        line.nack();
        return;
    }
    // Reached, for example, by 0x31 followed by 0xCE. This ACK covers the command byte alone; the
    // handlers send the later ones.
    line.ack();
    // The handlers' results are not needed: after a false, either the NACK has gone out or the
    // line has ended, which the next read in serve finds.
    switch (command) {
        case kGet:
            get(line);
            break;
        case kGetVersion:
            getVersion(line);
            break;
        case kGetId:
            getId(line);
            break;
        case kReadMemory:
            readMemory(line);
            break;
        case kGo:
            go(line);
            break;
        case kWriteMemory:
            writeMemory(line);
            break;
        case kErase:
            erase(line);
            break;
        case kExtendedErase:
            extendedErase(line);
            break;
        default:
            break;
    }
}

bool SerialBootloader::get(Line& line)
{
    const uint8_t eraseCommand = getSettings().extendedErase ? kExtendedErase : kErase;
    const std::vector<uint8_t> commands = {kGet, kGetVersion,  kGetId,      kReadMemory,
                                           kGo,  kWriteMemory, eraseCommand};
    // The count is one less than the bytes it covers, the version and seven commands, so it is 7.
    // With the default settings the reply is 07 22 00 01 02 11 21 31 43 79.
    std::vector<uint8_t> reply = {static_cast<uint8_t>(commands.size()), kBootloaderVersion};
    reply.insert(reply.end(), commands.begin(), commands.end());
    reply.push_back(kAck);
    note("get");
    line.write(reply);
    return true;
}

bool SerialBootloader::getVersion(Line& line)
{
    note("get version");
    line.write({kBootloaderVersion, 0x00, 0x00, kAck});
    return true;
}

bool SerialBootloader::getId(Line& line)
{
    note("get id");
    // 0x01 again means two bytes follow, the id with its high byte first: 04 14.
    line.write(
        {0x01, static_cast<uint8_t>(kProductId >> 8), static_cast<uint8_t>(kProductId), kAck});
    return true;
}

bool SerialBootloader::readAddress(Line& line, uint32_t* address)
{
    uint8_t bytes[5];
    if (!line.read(bytes, sizeof(bytes))) {
        return false;
    }
    // The bytes 08 00 01 00 need the sum 09 and give the address 0x08000100.
    if (xorOf(bytes, 4) != bytes[4]) {
        return false;
    }
    *address = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
               static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    return true;
}

bool SerialBootloader::readRange(uint32_t address, uint32_t length, uint8_t* out)
{
    // Held during the copy, so a detach cannot release the flash midway.
    std::lock_guard<std::mutex> guard(mutex_);
    if (flash_ != nullptr && flash_->contains(address, length)) {
        return flash_->read(address, length, out);
    }
    if (inRam(address, length)) {
        std::copy_n(ram_.begin() + (address - kRamBase), length, out);
        return true;
    }
    return false;
}

bool SerialBootloader::writeRange(uint32_t address, const uint8_t* data, uint32_t length)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Flash has its own rules for programming; when it refuses, the caller sends a NACK.
    if (flash_ != nullptr && flash_->contains(address, length)) {
        return flash_->program(address, data, length);
    }
    if (inRam(address, length)) {
        std::copy_n(data, length, ram_.begin() + (address - kRamBase));
        return true;
    }
    return false;
}

bool SerialBootloader::readMemory(Line& line)
{
    uint32_t address;
    if (!readAddress(line, &address)) {
        note("nack read address");
        line.nack();
        return false;
    }
    line.ack();
    uint8_t count[2];
    if (!line.read(count, sizeof(count))) {
        return false;
    }
    // The count byte is the length less one: 0xFF asks for 256 bytes, and zero bytes cannot be
    // asked for.
    std::vector<uint8_t> data(static_cast<std::size_t>(count[0]) + 1);
    if (count[1] != static_cast<uint8_t>(count[0] ^ 0xFF) ||
        !readRange(address, static_cast<uint32_t>(data.size()), data.data())) {
        note("nack read " + TransactionLog::hex(address, 8));
        line.nack();
        return false;
    }
    note("read " + TransactionLog::hex(address, 8) + " " + std::to_string(data.size()));
    data.insert(data.begin(), kAck);
    line.write(data);
    return true;
}

bool SerialBootloader::writeMemory(Line& line)
{
    uint32_t address;
    if (!readAddress(line, &address)) {
        note("nack write address");
        line.nack();
        return false;
    }
    line.ack();
    uint8_t count;
    if (!line.readByte(&count)) {
        return false;
    }
    std::vector<uint8_t> data(static_cast<std::size_t>(count) + 1);
    uint8_t checksum;
    if (!line.read(data.data(), data.size()) || !line.readByte(&checksum)) {
        return false;
    }
    const uint32_t length = static_cast<uint32_t>(data.size());
    // Checked only after the data and the sum have been read, so a refused write leaves no bytes
    // behind to be taken as commands. The sum includes the count: count 03 with data 01 02 03 04
    // needs 07.
    if (xorOf(data.data(), data.size(), count) != checksum || address % 4 != 0 ||
        !writeRange(address, data.data(), length)) {
        note("nack write " + TransactionLog::hex(address, 8) + " " + std::to_string(length));
        line.nack();
        return false;
    }
    note("write " + TransactionLog::hex(address, 8) + " " + std::to_string(length));
    line.ack();
    return true;
}

bool SerialBootloader::erase(Line& line)
{
    uint8_t count;
    if (!line.readByte(&count)) {
        return false;
    }
    std::vector<uint8_t> pages;
    uint8_t checksum;
    // 0xFF means the whole flash and has no list; any other count is followed by one page number
    // more than it says. Count 01 with pages 04 06 needs the sum 03.
    if (count != 0xFF) {
        pages.resize(static_cast<std::size_t>(count) + 1);
        if (!line.read(pages.data(), pages.size())) {
            return false;
        }
    }
    if (!line.readByte(&checksum)) {
        return false;
    }
    bool erased;
    // The name is copied under the same lock as the erase, so the log names the board that was
    // erased even if it detaches right after. note would look the name up again later.
    std::string board;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        board = board_;
        erased = flash_ != nullptr;
        if (count == 0xFF) {
            erased = erased && checksum == 0x00;
            if (erased) {
                flash_->eraseAll();
            }
        } else {
            erased = erased && xorOf(pages.data(), pages.size(), count) == checksum &&
                     flash_->erasePages(std::vector<uint32_t>(pages.begin(), pages.end()));
        }
    }
    log_.append("bootloader " + board + (erased ? " " : " nack ") + "erase " +
                (count == 0xFF ? std::string("all") : std::to_string(pages.size()) + " pages"));
    line.write({erased ? kAck : kNack});
    return erased;
}

bool SerialBootloader::extendedErase(Line& line)
{
    uint8_t head[2];
    if (!line.read(head, sizeof(head))) {
        return false;
    }
    const uint16_t count = static_cast<uint16_t>(head[0] << 8 | head[1]);
    std::vector<uint8_t> numbers;
    // A list holds count + 1 page numbers of two bytes each, so count 1 is followed by four bytes;
    // the special forms go straight to the sum.
    if (count < kFirstSpecialErase) {
        numbers.resize((static_cast<std::size_t>(count) + 1) * 2);
        if (!line.read(numbers.data(), numbers.size())) {
            return false;
        }
    }
    uint8_t checksum;
    if (!line.readByte(&checksum)) {
        return false;
    }
    std::vector<uint32_t> pages;
    // Page numbers come high byte first: 00 04 01 00 gives pages 4 and 256.
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
        pages.push_back(static_cast<uint32_t>(numbers[i]) << 8 | numbers[i + 1]);
    }
    bool erased;
    std::string board;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        board = board_;
        erased = flash_ != nullptr && xorOf(numbers.data(), numbers.size(),
                                            static_cast<uint8_t>(head[0] ^ head[1])) == checksum;
        // Of the special forms, one bank is all this part has.
        if (erased && count >= kFirstSpecialErase) {
            // 0xFFFF and 0xFFFE both erase everything, with the sums 00 and 01; the other special
            // forms get a NACK.
            erased = count == kMassErase || count == kMassErase - 1;
            if (erased) {
                flash_->eraseAll();
            }
        } else if (erased) {
            erased = flash_->erasePages(pages);
        }
    }
    log_.append("bootloader " + board + (erased ? " " : " nack ") + "extended erase " +
                (count >= kFirstSpecialErase ? std::string("all")
                                             : std::to_string(pages.size()) + " pages"));
    line.write({erased ? kAck : kNack});
    return erased;
}

bool SerialBootloader::go(Line& line)
{
    uint32_t address;
    GoHandler onGo;
    {
        if (!readAddress(line, &address)) {
            note("nack go address");
            line.nack();
            return false;
        }
        std::lock_guard<std::mutex> guard(mutex_);
        // Copied so that it can be called after the lock is released: a handler may then call
        // attach or detach, which take mutex_.
        onGo = onGo_;
    }
    note("go " + TransactionLog::hex(address, 8));
    // Sent before the handler runs, so the program has its answer before the board leaves the
    // bootloader.
    line.ack();
    if (onGo) {
        onGo(address);
    }
    return true;
}

}  // namespace sim
