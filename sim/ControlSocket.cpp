/*
 * Drives an emulated chassis through one-line text commands and answers each with a line of text.
 * Commands reach execute() either from a Unix socket, where a thread runs serve() and
 * serveClient(), or from a file through executeFile(). execute() splits the line into words and
 * tries the command families in a fixed order; executeSpi() and executeSwitch() report whether the
 * line was theirs, so that the next family can be tried. start() and stop() share running_ and an
 * eventfd with the thread to end it, and commands whose reply begins with ok go to the chassis
 * log.
 */
#include "sim/ControlSocket.h"

#include "sim/M21148Chip.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace sim {

namespace {

// A command line longer than this is refused rather than buffered for ever.
constexpr size_t kMaxLine = 256;
// Clients are served one after the other, so an idle connection would otherwise hold up the next
// one without limit. The wait starts anew with each read.
constexpr int kClientIdleMs = 5000;
// Bytes one "board <slot> flash" reply shows.
constexpr unsigned long kMaxFlashPeek = 256;
// Past the five seconds the controller waits for an answer, so that a test
// sees its time-out.
constexpr unsigned long kMaxAnswerPauseMs = 8000;
// Beyond any sensor of a board; its text stays short.
constexpr double kMaxReading = 100000.0;

// Accepts hexadecimal text whose value is at most max: 1F passes for a max of 0x1F, 20 does not.
// Eight digits hold 32 bits, so longer text is refused. The output is written only on success.
bool parseHex(const std::string& text, unsigned long max, unsigned long* value)
{
    if (text.empty() || text.size() > 8) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
    if (errno != 0 || *end != '\0' || parsed > max) {
        return false;
    }
    *value = parsed;
    return true;
}

// A sensor's reading: a decimal number within what a sensor can show.
bool parseReading(const std::string& text, double* value)
{
    // strtod() reads an empty text as 0 with nothing left over, so emptiness is a test of its own.
    // It also accepts nan, which a comparison with kMaxReading would let through, hence
    // isfinite(). Trailing text as in 12.5C leaves *end non-zero and is refused.
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(parsed) ||
        std::fabs(parsed) > kMaxReading) {
        return false;
    }
    *value = parsed;
    return true;
}

// There is no quoting, so an argument cannot contain a space. A blank line gives an empty vector,
// which execute() turns down before it looks at w[0].
std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> result;
    std::string word;
    while (in >> word) {
        result.push_back(word);
    }
    return result;
}

}  // namespace

ControlSocket::ControlSocket(SimChassis& chassis) : chassis_(chassis) {}

ControlSocket::~ControlSocket()
{
    stop();
}

std::string ControlSocket::defaultPath(const SimChassis& chassis)
{
    return chassis.getRoot() + "/sim/control.sock";
}

// Returns false and changes nothing while the service runs. When opening, binding or listening
// fails, the descriptors are closed and set to -1, so start() can be called again. The path must
// fit in sun_path together with its terminating zero.
bool ControlSocket::start(const std::string& path)
{
    if (running_) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    // The unlink above is needed because bind() fails on a path that already exists, as after a
    // run that ended without stop().
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (listener_ < 0 || wake_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 4) != 0) {
        if (listener_ >= 0) {
            ::close(listener_);
        }
        if (wake_ >= 0) {
            ::close(wake_);
        }
        listener_ = wake_ = -1;
        return false;
    }
    path_ = path;
    running_ = true;
    thread_ = std::thread([this] { serve(); });
    return true;
}

// exchange() lets one caller past this point, so the join and the closes happen once. The flag
// alone would not do, since the thread sleeps in poll() without a time-out. The descriptors are
// closed after the join because the thread uses them until then.
void ControlSocket::stop()
{
    if (!running_.exchange(false)) {
        return;
    }
    const uint64_t one = 1;
    const ssize_t n = ::write(wake_, &one, sizeof(one));
    (void)n;
    thread_.join();
    ::close(listener_);
    ::close(wake_);
    listener_ = wake_ = -1;
    ::unlink(path_.c_str());
}

// Looks at the wake descriptor before the listener, so a stop wins over a waiting client. The
// counter is not read, which keeps it readable for serveClient() and then for this loop too.
void ControlSocket::serve()
{
    while (running_) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                serveClient(client);
                ::close(client);
            }
        }
    }
}

// Text may arrive in pieces or several lines at once: pending keeps what has no newline yet, and
// the inner loop answers complete lines in order. Text without a final newline is dropped when the
// client closes.
void ControlSocket::serveClient(int fd)
{
    // One client at a time: test drivers send a command, read the reply and go.
    std::string pending;
    while (running_) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, kClientIdleMs);
        if (ready <= 0 || fds[1].revents != 0) {
            return;
        }
        char buffer[128];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n <= 0) {
            return;
        }
        pending.append(buffer, static_cast<size_t>(n));
        std::string::size_type end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            const std::string reply = execute(line) + "\n";
            // MSG_NOSIGNAL turns a client that has gone away into an error return; without it
            // SIGPIPE would by default end the whole process.
            if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) {
                return;
            }
        }
        if (pending.size() > kMaxLine) {
            const char refused[] = "error line too long\n";
            ::send(fd, refused, sizeof(refused) - 1, MSG_NOSIGNAL);
            return;
        }
    }
}

// Returns how many lines were refused, and 0 also for a file that cannot be opened. A refused line
// does not stop the ones after it. Only a # in the first column marks a comment; a line of blanks
// alone reaches execute() and counts as refused.
int ControlSocket::executeFile(const std::string& path)
{
    std::ifstream in(path);
    int refused = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (execute(line).compare(0, 2, "ok") != 0) {
            ++refused;
        }
    }
    return refused;
}

std::string ControlSocket::startupPath(const SimChassis& chassis)
{
    return chassis.getRoot() + "/sim/startup.commands";
}

// Returns false when the line is not an SPI command, and true when *reply holds the answer, be it
// ok or an error. The forms are reg bus address value, peek bus address, and peek bus active
// address.
bool ControlSocket::executeSpi(const std::vector<std::string>& w, std::string* reply)
{
    const bool set = w[0] == "reg" && w.size() == 4;
    const bool active = w[0] == "peek" && w.size() == 4 && w[2] == "active";
    if ((!set && !active && !(w[0] == "peek" && w.size() == 3))) {
        return false;
    }
    // An unknown bus is no error here: a four-word peek may name an I2C or SMI bus, which
    // execute() looks up next.
    SimSpiBus* bus = chassis_.findSpiBus(w[1]);
    if (bus == nullptr) {
        return false;
    }
    unsigned long address = 0;
    unsigned long value = 0;
    if (active ? !parseHex(w[3], 0xFF, &address) : !parseHex(w[2], 0xFFFF, &address)) {
        *reply = "error bad number";
        return true;
    }
    if (set && !parseHex(w[3], 0xFF, &value)) {
        *reply = "error bad number";
        return true;
    }
    if (active) {
        // Active registers lie at an offset, so peek with active 10 reads kActiveBase + 0x10. That
        // form takes addresses up to FF, the plain one up to FFFF.
        address += M21148Chip::kActiveBase;
    }
    // Between two messages, never inside one.
    bus->lock();
    // The shared pointer keeps the chip alive until this call is done with it. No path may return
    // between here and unlock(), or the bus would stay locked.
    std::shared_ptr<SpiChip> chip = bus->getChip();
    uint32_t read = 0;
    if (!chip) {
        *reply = "error no chip";
    } else if (set) {
        *reply = chip->poke(static_cast<uint32_t>(address), static_cast<uint32_t>(value))
                     ? "ok"
                     : "error no register";
    } else {
        *reply = chip->peek(static_cast<uint32_t>(address), &read)
                     ? "ok " + TransactionLog::hex(read, 2)
                     : "error no register";
    }
    bus->unlock();
    return true;
}

// Each table row gives the word count of the reading form; a command that can set takes one word
// more. Thus switch 1 2 3 reads a register and switch 1 2 3 ff writes 0xFF to it, while atu 1 only
// lists.
bool ControlSocket::executeSwitch(const std::vector<std::string>& w, std::string* reply)
{
    struct Command
    {
        const char* name;
        size_t words;  // with a value to set: one more
        bool sets;
    };
    static const Command kCommands[] = {
        {"switch", 4, true}, {"phy", 5, true},  {"counter", 4, true},
        {"atu", 2, false},   {"vtu", 2, false},
    };
    const Command* command = nullptr;
    for (const Command& c : kCommands) {
        if (w[0] == c.name && (w.size() == c.words || (c.sets && w.size() == c.words + 1))) {
            command = &c;
        }
    }
    if (command == nullptr) {
        return false;
    }
    const bool set = w.size() > command->words;
    unsigned long n[4] = {};
    // Covers the address words and stops before a value, so it runs at most four times, for phy,
    // and fits n. Numbers a command does not have stay 0 and go unused.
    for (size_t i = 1; i < command->words; ++i) {
        if (!parseHex(w[i], 0x1F, &n[i - 1])) {
            *reply = "error bad number";
            return true;
        }
    }
    unsigned long value = 0;
    const unsigned long maxValue = w[0] == "counter" ? 0xFFFFFFFF : 0xFFFF;
    if (set && !parseHex(w.back(), maxValue, &value)) {
        *reply = "error bad number";
        return true;
    }
    std::shared_ptr<MarvellSwitchChip> chip = chassis_.findSwitch(static_cast<uint8_t>(n[0]));
    if (!chip) {
        *reply = "error no switch " + w[1];
        return true;
    }
    const auto a = static_cast<uint8_t>(n[1]);
    const auto b = static_cast<uint8_t>(n[2]);
    const auto c = static_cast<uint8_t>(n[3]);
    bool done = true;
    uint16_t word = 0;
    uint32_t count = 0;
    if (w[0] == "atu" || w[0] == "vtu") {
        const std::string entries = w[0] == "atu" ? chip->listAtu() : chip->listVtu();
        *reply = entries.empty() ? "ok" : "ok " + entries;
        return true;
    }
    if (w[0] == "switch") {
        done = set ? chip->pokeInternal(a, b, static_cast<uint16_t>(value))
                   : chip->peekInternal(a, b, &word);
    } else if (w[0] == "phy") {
        done = set ? chip->pokePhy(a, b, c, static_cast<uint16_t>(value))
                   : chip->peekPhy(a, b, c, &word);
    } else {
        done = set ? chip->pokeCounter(a, b, static_cast<uint32_t>(value))
                   : chip->peekCounter(a, b, &count);
    }
    if (!done) {
        *reply = "error no register";
    } else if (set) {
        *reply = "ok";
    } else {
        *reply = "ok " +
                 (w[0] == "counter" ? TransactionLog::hex(count, 8) : TransactionLog::hex(word, 4));
    }
    return true;
}

// An empty result means that the word was neither of these two, and executeBoard() then goes on
// with its other commands.
std::string ControlSocket::executeProductionSwitch(BoardEmulator& board, const std::string& word,
                                                   bool on)
{
    if (word == "production") {
        board.updater().setBootsIntoProduction(on);
        return "ok";
    }
    if (word == "dropname") {
        board.updater().setDropsDeviceName(on);
        return "ok";
    }
    return "";
}

std::string ControlSocket::executeBoard(const std::vector<std::string>& w)
{
    BoardSlots* slots = chassis_.boardSlots();
    BoardEmulator* board = slots != nullptr ? slots->board(w[1]) : nullptr;
    if (board == nullptr) {
        return "error no board in " + w[1];
    }
    if (w[2] == "set" && w.size() == 6) {
        if (!board->hasNode(w[3])) {
            return "error no node " + w[3];
        }
        // The connections that opened the node see the change.
        board->setValue(w[3], w[4], w[5]);
        return "ok";
    }
    if (w[2] == "sink" && w.size() == 5) {
        char* end = nullptr;
        const unsigned long serial = std::strtoul(w[4].c_str(), &end, 10);
        const std::string node = "/EDID/D/D" + w[3];
        // The word none is let through first, since strtoul() stops at its first letter and it
        // would count as a bad number. Serials are decimal and at most 255.
        if (w[4] != "none" && (*end != '\0' || w[4].empty() || serial > 0xFF)) {
            return "error bad number";
        }
        if (!board->hasNode(node)) {
            return "error no node " + node;
        }
        // "none": the sink went away, an all-zero image.
        board->setValue(node, "Data",
                        w[4] == "none"
                            ? std::string(512, '0')
                            : BoardEmulator::edidImage(static_cast<unsigned int>(serial)));
        return "ok";
    }
    // Five fixed words followed by pairs of name and level make the count odd: 7 words carry one
    // pair, 9 carry two. The levels are all checked before setPortStates() is called, so a bad one
    // changes nothing.
    if (w[2] == "port" && w.size() >= 7 && w.size() % 2 == 1) {
        BoardEmulator::PortStates states;
        for (std::size_t i = 5; i + 1 < w.size(); i += 2) {
            if (w[i + 1] != "0" && w[i + 1] != "1") {
                return "error bad level " + w[i + 1];
            }
            states.emplace_back(w[i], w[i + 1] == "1");
        }
        const std::string failure = board->setPortStates(w[3], w[4], states);
        return failure.empty() ? "ok" : "error " + failure;
    }
    if (w[2] == "health" && w.size() == 5) {
        double reading = 0;
        if (!parseReading(w[4], &reading)) {
            return "error bad number";
        }
        return board->setHealthReading(w[3], reading) ? "ok" : "error no sensor " + w[3];
    }
    if (w[2] == "close" && w.size() == 3) {
        board->closeConnections();
        return "ok";
    }
    if (w[2] == "dead" && w.size() == 4 && (w[3] == "0" || w[3] == "1")) {
        const std::string failure = slots->setDead(w[1], w[3] == "1");
        return failure.empty() ? "ok" : "error " + failure;
    }
    if (w[2] == "broken" && w.size() == 4 && (w[3] == "0" || w[3] == "1")) {
        const std::string failure = slots->setBroken(w[1], w[3] == "1");
        return failure.empty() ? "ok" : "error " + failure;
    }
    // board IB1 slow 1 and board IB1 refuse 1 have this shape too, which is why an empty reply
    // must not end the search.
    if (w.size() == 4 && (w[3] == "0" || w[3] == "1")) {
        std::string reply = executeProductionSwitch(*board, w[2], w[3] == "1");
        if (!reply.empty()) {
            return reply;
        }
    }
    unsigned long address = 0;
    unsigned long count = 0;
    if (w[2] == "flash" && w.size() == 5) {
        std::shared_ptr<McuFlash> flash = slots->flash(w[1]);
        std::vector<uint8_t> bytes(kMaxFlashPeek);
        if (!parseHex(w[3], 0xFFFFFFFF, &address) || !parseHex(w[4], kMaxFlashPeek, &count) ||
            count == 0) {
            return "error bad number";
        }
        if (flash == nullptr || !flash->read(static_cast<uint32_t>(address),
                                             static_cast<uint32_t>(count), bytes.data())) {
            return "error outside the flash";
        }
        return "ok" + TransactionLog::hexBytes(bytes.data(), count);
    }
    if (w[2] == "slow" && w.size() == 4) {
        char* end = nullptr;
        const unsigned long pauseMs = std::strtoul(w[3].c_str(), &end, 10);
        if (w[3].empty() || *end != '\0' || pauseMs > kMaxAnswerPauseMs) {
            return "error bad number";
        }
        // The first byte of each answer, then the rest after the pause.
        BoardEmulator::Faults faults = board->getFaults();
        // A pause of 0 also sets cutAt to 0 and so ends the cut. Starting from getFaults() keeps
        // the other faults, such as refused connections, as they are.
        faults.cutAt = pauseMs != 0 ? 1 : 0;
        faults.cutPauseMs = static_cast<unsigned int>(pauseMs);
        board->setFaults(faults);
        return "ok";
    }
    if (w[2] == "refuse" && w.size() == 4 && (w[3] == "0" || w[3] == "1")) {
        // Open connections stay; only new ones are refused.
        BoardEmulator::Faults faults = board->getFaults();
        faults.refuseConnections = w[3] == "1";
        board->setFaults(faults);
        return "ok";
    }
    return "error unknown command";
}

std::string ControlSocket::executeBootloader(const std::string& setting, bool on)
{
    SerialBootloader* bootloader = chassis_.serialBootloader();
    if (bootloader == nullptr) {
        return "error no serial bootloader";
    }
    SerialBootloader::Settings settings = bootloader->getSettings();
    bool* field = setting == "silent"     ? &settings.silent
                  : setting == "paced"    ? &settings.paced
                  : setting == "extended" ? &settings.extendedErase
                                          : nullptr;
    if (field == nullptr) {
        return "error unknown setting " + setting;
    }
    *field = on;
    bootloader->setSettings(settings);
    return "ok";
}

// Chooses by first word and, for nearly all commands, by word count; a line that matches no branch
// keeps the preset error. The order matters for reg and peek: SPI is tried first, then I2C, then
// SMI, each by bus name.
std::string ControlSocket::execute(const std::string& command)
{
    const std::vector<std::string> w = words(command);
    if (w.empty()) {
        return "error empty command";
    }
    std::string reply = "error unknown command";
    unsigned long a = 0;
    unsigned long r = 0;
    unsigned long v = 0;
    if (w[0] == "pin" && w.size() == 4) {
        SimGpioBank* bank = chassis_.findGpioBank(w[1]);
        if (bank == nullptr) {
            reply = "error no bank " + w[1];
        } else if (!parseHex(w[2], 31, &a) || a >= bank->getPinCount() ||
                   (w[3] != "0" && w[3] != "1")) {
            reply = "error bad pin or level";
        } else {
            bank->setInput(static_cast<uint8_t>(a), w[3] == "1");
            reply = "ok";
        }
        // The helpers answer their own commands: their branches are empty alike.
        // NOLINTNEXTLINE(bugprone-branch-clone)
    } else if (executeSpi(w, &reply)) {
    } else if ((w[0] == "reg" && w.size() == 5) || (w[0] == "peek" && w.size() == 4)) {
        // I2C and SMI share the words but not the ranges: I2C takes a 7-bit address and an 8-bit
        // value, SMI a 5-bit address, a 5-bit register and a 16-bit value.
        const bool set = w[0] == "reg";
        if (SimI2cBus* bus = chassis_.findI2cBus(w[1])) {
            std::shared_ptr<I2cChip> chip;
            if (!parseHex(w[2], 0x7F, &a) || !parseHex(w[3], 0xFFFFFFFF, &r) ||
                (set && !parseHex(w[4], 0xFF, &v))) {
                reply = "error bad number";
            } else {
                bus->lock();  // between two transfers, never inside one
                chip = bus->chipAt(static_cast<uint8_t>(a));
                uint8_t byte = 0;
                if (chip == nullptr) {
                    reply = "error no chip";
                } else if (set) {
                    reply = chip->poke(static_cast<uint32_t>(r), static_cast<uint8_t>(v))
                                ? "ok"
                                : "error no register";
                } else {
                    reply = chip->peek(static_cast<uint32_t>(r), &byte)
                                ? "ok " + TransactionLog::hex(byte, 2)
                                : "error no register";
                }
                bus->unlock();
            }
        } else if (SimSmiBus* smi = chassis_.findSmiBus(w[1])) {
            if (!parseHex(w[2], 0x1F, &a) || !parseHex(w[3], 0x1F, &r) ||
                (set && !parseHex(w[4], 0xFFFF, &v))) {
                reply = "error bad number";
            } else {
                smi->lock();
                // An address without a chip gets a plain SmiChip on first use, even by a peek, so
                // here no SMI command ends in a missing chip.
                std::shared_ptr<SmiChip> chip = smi->chipAt(static_cast<uint8_t>(a));
                if (!chip) {
                    chip = std::make_shared<SmiChip>();
                    smi->attach(static_cast<uint8_t>(a), chip);
                }
                if (set) {
                    chip->write(static_cast<uint8_t>(r), static_cast<uint16_t>(v));
                    reply = "ok";
                } else {
                    reply = "ok " + TransactionLog::hex(chip->read(static_cast<uint8_t>(r)), 4);
                }
                smi->unlock();
            }
        } else {
            reply = "error no bus " + w[1];
        }
    } else if (executeSwitch(w, &reply)) {
    } else if ((w[0] == "seat" && w.size() >= 3 && w.size() <= 7) ||
               (w[0] == "unseat" && w.size() == 2)) {
        BoardSlots* slots = chassis_.boardSlots();
        // Optional: product name, serial number, part number, version.
        BoardEmulator::Identity identity;
        std::string* fields[] = {&identity.productName, &identity.serialNumber,
                                 &identity.partNumber, &identity.version};
        // At most 7 words are let in, so the index ends at 3, the last field. Fields not given
        // keep the defaults of Identity.
        for (std::size_t i = 3; i < w.size() && w[0] == "seat"; ++i) {
            *fields[i - 3] = w[i];
        }
        // An extender's chips are on the AV-over-IP server while it is seated.
        const BoardEmulator* before = slots != nullptr ? slots->board(w[1]) : nullptr;
        // Kept as a value from before seat() or unseat(), as either may do away with the board
        // that before points to.
        const bool extenderBefore = before != nullptr && before->isExtender();
        const std::string failure = slots == nullptr ? "no board slots"
                                    : w[0] == "seat" ? slots->seat(w[1], w[2], identity)
                                                     : slots->unseat(w[1]);
        const BoardEmulator* after = slots != nullptr ? slots->board(w[1]) : nullptr;
        // Takes the number behind a two-character prefix: IB1 gives 1, IB12 gives 12.
        const unsigned int slot =
            w[1].size() > 2 ? static_cast<unsigned int>(std::atoi(w[1].c_str() + 2)) : 0U;
        // Chips are added only when the slot turns into an extender and removed only when an
        // extender's slot becomes empty, so a refused command leaves the server as it is.
        if (failure.empty() && after != nullptr && after->isExtender() && !extenderBefore) {
            chassis_.avOverIpServer().addExtenderChips(slot);
        } else if (failure.empty() && after == nullptr && extenderBefore) {
            chassis_.avOverIpServer().removeExtenderChips(slot);
        }
        reply = failure.empty() ? "ok" : "error " + failure;
    } else if (w[0] == "board" && w.size() >= 3) {
        reply = executeBoard(w);
    } else if (w[0] == "fault" && (w.size() == 3 || w.size() == 4)) {
        FaultKind kind;
        char* end = nullptr;
        // Without a count, -1 is passed on and end stays null, so *end may be read only in the
        // four-word form. A given count is decimal, from 1 to 1000000.
        const long count = w.size() == 4 ? std::strtol(w[3].c_str(), &end, 10) : -1;
        if (!Faults::parse(w[2], &kind)) {
            reply = "error unknown fault " + w[2];
        } else if (w.size() == 4 && (*end != '\0' || count < 1 || count > 1000000)) {
            reply = "error bad count";
        } else {
            chassis_.faults().set(w[1], kind, static_cast<int>(count));
            reply = "ok";
        }
    } else if (w[0] == "bootloader" && w.size() == 3 && (w[2] == "0" || w[2] == "1")) {
        reply = executeBootloader(w[1], w[2] == "1");
    } else if (w[0] == "avx") {
        reply = chassis_.avOverIpServer().execute(w);
    }
    // Lines from the socket and from files are logged alike, including those that only read.
    // Refused ones add no line here.
    if (reply.compare(0, 2, "ok") == 0) {
        chassis_.log().append("control " + command);
    }
    return reply;
}

}  // namespace sim
