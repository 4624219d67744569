// The front panel's buttons and encoder at the terminal: connects to the
// panel program's simulated input devices in the sandbox and turns keys
// into their records. Arrow keys are encoder detents; a typed line presses
// buttons by role ("s2 d4 d9 take", "hold take" holds 1.6 s). The lit LEDs
// are shown as the program writes them, by a thread of their own: a slow
// terminal never holds up what is typed (LED changes that come while it
// prints are shown together, as one line).
//
//   panel [<sandbox>]     default $ZARN_SANDBOX, else ./sandbox
//
// Ends with status 0 at the end of its input, 3 when the panel program
// closed its devices (it ended), 1 when there were none to connect to.
#include "runtime/hw/InputEventRecord.h"
#include "sim/PanelInputDevices.h"
#include "sim/Sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using bxr::InputEventRecord;

namespace {

constexpr int kHoldMs = 1600;
// How long a pressed button stays down, and stays up before the next.
constexpr int kPressMs = 50;
// The LEDs the program writes after the end of input are still shown.
constexpr int kLastLedsMs = 300;
constexpr int kConnectTries = 100;
// The exit status when the panel program went away, for a caller that
// starts it again.
constexpr int kProgramEnded = 3;
constexpr int kPanels = 3;

// The 24-port frame: button b of panel p. Sources and destinations count
// along their ranges.
struct Range
{
    int panel;
    int first;
    int last;
};
const Range kSources[] = {{0, 1, 8}, {0, 17, 24}, {1, 1, 8}};
const Range kDestinations[] = {{1, 17, 24}, {2, 1, 8}, {2, 17, 24}};
const std::map<std::string, int> kControls = {
    {"take", 33}, {"load", 34}, {"save", 35}, {"plock", 39}, {"lock", 40}};

struct Button
{
    int panel = -1;
    int number = 0;
};

template <size_t N>
Button buttonAt(const Range (&ranges)[N], int n)
{
    for (const Range& range : ranges) {
        const int size = range.last - range.first + 1;
        if (n >= 1 && n <= size) {
            return {range.panel, range.first + n - 1};
        }
        n -= size;
    }
    return {};
}

template <size_t N>
int positionOf(const Range (&ranges)[N], int panel, int number)
{
    int before = 0;
    for (const Range& range : ranges) {
        if (range.panel == panel && number >= range.first && number <= range.last) {
            return before + number - range.first + 1;
        }
        before += range.last - range.first + 1;
    }
    return 0;
}

// "s2", "d14", "take" -> the button; panel -1 for no button.
Button parseButton(const std::string& word)
{
    const auto control = kControls.find(word);
    if (control != kControls.end()) {
        return {0, control->second};
    }
    if (word.size() < 2 || (word[0] != 's' && word[0] != 'd') ||
        word.find_first_not_of("0123456789", 1) != std::string::npos || word.size() > 3) {
        return {};
    }
    const int n = std::stoi(word.substr(1));
    return word[0] == 's' ? buttonAt(kSources, n) : buttonAt(kDestinations, n);
}

std::string nameOf(int panel, int number)
{
    if (const int s = positionOf(kSources, panel, number)) {
        return "s" + std::to_string(s);
    }
    if (const int d = positionOf(kDestinations, panel, number)) {
        return "d" + std::to_string(d);
    }
    if (panel == 0) {
        for (const auto& control : kControls) {
            if (control.second == number) {
                return control.first;
            }
        }
    }
    return "p" + std::to_string(panel) + ":" + std::to_string(number);
}

int connectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return -1;
    }
    strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    for (int attempt = 0; attempt < kConnectTries; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            return fd;
        }
        if (fd >= 0) {
            ::close(fd);
        }
        ::usleep(100000);  // the panel program may not be up yet
    }
    return -1;
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Everything the tool prints, on a thread of its own: the LEDs the program
// writes and the echo of what is typed. A terminal that takes its time
// holds up only this thread; the records that come meanwhile are read at
// once afterwards and shown as one line of the LEDs as they then are.
class Display
{
public:
    Display() = default;
    ~Display() { stop(); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool start(const std::array<int, kPanels>& panels)
    {
        panels_ = panels;
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0 ||
            ::pipe2(ended_, O_CLOEXEC | O_NONBLOCK) != 0) {
            return false;
        }
        thread_ = std::thread([this] { main(); });
        return true;
    }
    // Shows what is pending, then ends the thread.
    void stop()
    {
        if (!thread_.joinable()) {
            return;
        }
        {
            std::lock_guard<std::mutex> guard(mutex_);
            stopping_ = true;
        }
        wake();
        thread_.join();
        for (int fd : {wake_[0], wake_[1], ended_[0], ended_[1]}) {
            ::close(fd);
        }
    }
    // Queued, never waited for.
    void print(const std::string& text)
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            text_ += text;
        }
        wake();
    }
    // Readable once the panel program closed its devices.
    int endedDescriptor() const { return ended_[0]; }

private:
    void wake()
    {
        const char byte = 0;
        // A full pipe wakes the thread all the same.
        (void)!::write(wake_[1], &byte, 1);
    }

    void main()
    {
        for (;;) {
            std::array<pollfd, kPanels + 1> fds{};
            for (size_t p = 0; p < kPanels; ++p) {
                fds[p] = {closed_ ? -1 : panels_[p], POLLIN, 0};
            }
            fds[kPanels] = {wake_[0], POLLIN, 0};
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
                return;
            }
            char drained[64];
            while (::read(wake_[0], drained, sizeof(drained)) > 0) {
            }
            bool changed = false;
            for (size_t p = 0; p < kPanels; ++p) {
                if ((fds[p].revents & (POLLIN | POLLHUP)) != 0) {
                    changed = readLeds(static_cast<int>(p)) || changed;
                }
            }
            std::string out;
            bool stopping = false;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                out.swap(text_);
                stopping = stopping_;
            }
            if (changed) {
                out += ledLine();
            }
            writeOut(out);
            if (stopping) {
                return;
            }
        }
    }

    // Every record that has come; false when no LED changed.
    bool readLeds(int panel)
    {
        bool changed = false;
        for (;;) {
            uint8_t buffer[sim::InputEventNode::kMaxRecords * InputEventRecord::kSize];
            const ssize_t n =
                ::recv(panels_[static_cast<size_t>(panel)], buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                return changed;
            }
            if (n <= 0) {
                closed_ = true;
                const char byte = 0;
                (void)!::write(ended_[1], &byte, 1);
                return changed;
            }
            for (size_t offset = 0; offset + InputEventRecord::kSize <= static_cast<size_t>(n);
                 offset += InputEventRecord::kSize) {
                const InputEventRecord record = InputEventRecord::decode(buffer + offset);
                if (record.type == InputEventRecord::kTypeLed) {
                    int& state = leds_[{panel, record.code}];
                    changed = changed || state != record.value;
                    state = record.value;
                }
            }
        }
    }

    std::string ledLine() const
    {
        std::string lit;
        for (const auto& led : leds_) {
            if (led.second != 0) {
                lit += " " + nameOf(led.first.first, led.first.second) +
                       (led.second == 1 ? "" : ":" + std::to_string(led.second));
            }
        }
        return "\r\nLEDs:" + (lit.empty() ? std::string(" (none)") : lit) + "\r\n";
    }

    // Blocks this thread only; a reader that went away ends the output.
    void writeOut(const std::string& text)
    {
        size_t done = 0;
        while (done < text.size() && !outputGone_) {
            const ssize_t n = ::write(1, text.data() + done, text.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && errno != EINTR) {
                outputGone_ = true;
            }
        }
    }

    std::array<int, kPanels> panels_{-1, -1, -1};
    int wake_[2] = {-1, -1};
    int ended_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::string text_;       // guarded by mutex_
    bool stopping_ = false;  // guarded by mutex_
    // The thread's own.
    std::map<std::pair<int, int>, int> leds_;
    bool closed_ = false;
    bool outputGone_ = false;
};

// The input side: turns typed keys into records on the program's devices.
class Panel
{
public:
    explicit Panel(Display& display) : display_(display) {}
    ~Panel()
    {
        for (int fd : {encoder_, keyboard_, panels_[0], panels_[1], panels_[2]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    bool connect(const std::string& sandbox)
    {
        encoder_ = connectTo(sim::PanelInputDevices::socketPath(sandbox, "event1"));
        for (int p = 0; p < kPanels; ++p) {
            panels_[static_cast<size_t>(p)] = connectTo(
                sim::PanelInputDevices::socketPath(sandbox, "event" + std::to_string(p + 3)));
        }
        keyboard_ = connectTo(
            sim::PanelInputDevices::socketPath(sandbox, sim::PanelInputDevices::kKeyboardName));
        return encoder_ >= 0 && panels_[0] >= 0 && panels_[1] >= 0 && panels_[2] >= 0 &&
               keyboard_ >= 0;
    }
    const std::array<int, kPanels>& panels() const { return panels_; }
    Display& display() { return display_; }

    // A key of the keyboard (a Linux key code), pressed and released.
    void keyboardKey(uint16_t code)
    {
        for (int value : {1, 0}) {
            InputEventRecord record;
            record.type = InputEventRecord::kTypeKey;
            record.code = code;
            record.value = value;
            send(keyboard_, {record, InputEventRecord()});
        }
    }

    void detent(int direction)
    {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        InputEventRecord step;
        step.type = InputEventRecord::kTypeRel;
        step.value = direction;
        InputEventRecord sync;
        sync.seconds = static_cast<int32_t>(now.tv_sec);
        sync.microseconds = static_cast<int32_t>(now.tv_nsec / 1000);
        send(encoder_, {step, sync});
    }

    void key(const Button& button, int value)
    {
        InputEventRecord record;
        record.type = InputEventRecord::kTypeKey;
        record.code = static_cast<uint16_t>(703 + button.number);
        record.value = value;
        InputEventRecord sync;
        send(panels_[static_cast<size_t>(button.panel)], {record, sync});
    }

    // Runs a typed line; false for a word that is no button.
    bool run(const std::string& line)
    {
        std::istringstream words(line);
        std::string word;
        bool hold = false;
        while (words >> word) {
            if (word == "hold") {
                hold = true;
                continue;
            }
            const Button button = parseButton(word);
            if (button.panel < 0) {
                display_.print("no such button: " + word + "\r\n");
                return false;
            }
            // As long as a finger would hold it.
            key(button, 1);
            sleepMs(hold ? kHoldMs : kPressMs);
            key(button, 0);
            sleepMs(kPressMs);
            hold = false;
        }
        return true;
    }

private:
    static void send(int fd, const std::vector<InputEventRecord>& records)
    {
        std::vector<uint8_t> bytes(records.size() * InputEventRecord::kSize);
        for (size_t i = 0; i < records.size(); ++i) {
            records[i].encode(bytes.data() + i * InputEventRecord::kSize);
        }
        (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    Display& display_;
    int encoder_ = -1;
    int keyboard_ = -1;
    std::array<int, kPanels> panels_{-1, -1, -1};
};

const char* const kKeyMap =
    "Keys: Up/Left one encoder detent up, Down/Right one down (quickly: five).\r\n"
    "Enter on an empty line, Esc, Delete, PageUp and PageDown are the keyboard's\r\n"
    "(Enter selects, Esc goes back, Delete ends the panel program).\r\n"
    "Type buttons and press Enter: s1..s24 sources, d1..d24 destinations, take,\r\n"
    "lock (destination lock), plock (panel lock), load, save; 'hold <button>'\r\n"
    "holds it 1.6 s. Example: s2 d4 d9 take. LEDs: name, ':2' the second state.\r\n";

// Linux key codes of the keyboard keys the terminal sends.
constexpr uint16_t kKeyEsc = 1;
constexpr uint16_t kKeyEnter = 28;
constexpr uint16_t kKeyPageUp = 104;
constexpr uint16_t kKeyPageDown = 109;
constexpr uint16_t kKeyDelete = 111;
// How long a lone Esc waits for the rest of a sequence.
constexpr int kEscapeWaitMs = 50;

// The terminal without line editing or echo while the program runs.
class RawTerminal
{
public:
    RawTerminal()
    {
        if (::isatty(0) == 1 && ::tcgetattr(0, &saved_) == 0) {
            termios raw = saved_;
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            active_ = ::tcsetattr(0, TCSANOW, &raw) == 0;
        }
    }
    ~RawTerminal()
    {
        if (active_) {
            ::tcsetattr(0, TCSANOW, &saved_);
        }
    }
    bool isActive() const { return active_; }

private:
    termios saved_{};
    bool active_ = false;
};

// A whole escape sequence: the arrows are the encoder, the rest keys.
void handleSequence(Panel& panel, const std::string& sequence)
{
    if (sequence == "\x1b[A" || sequence == "\x1b[D") {
        panel.detent(-1);
    } else if (sequence == "\x1b[B" || sequence == "\x1b[C") {
        panel.detent(1);
    } else if (sequence == "\x1b[3~") {
        panel.keyboardKey(kKeyDelete);
    } else if (sequence == "\x1b[5~") {
        panel.keyboardKey(kKeyPageUp);
    } else if (sequence == "\x1b[6~") {
        panel.keyboardKey(kKeyPageDown);
    }
}

// One byte of terminal input: escape sequences as above, Enter runs the
// typed line or, on an empty one, is the keyboard's Enter.
void handleByte(Panel& panel, std::string& line, std::string& escape, char byte)
{
    if (!escape.empty()) {
        if (escape.size() == 1 && byte != '[') {
            // A lone Esc, then another key.
            escape.clear();
            panel.keyboardKey(kKeyEsc);
            handleByte(panel, line, escape, byte);
            return;
        }
        escape += byte;
        if (escape.size() >= 3 && byte >= 0x40 && byte <= 0x7e) {
            handleSequence(panel, escape);
            escape.clear();
        }
        return;
    }
    if (byte == '\x1b') {
        escape = byte;
        return;
    }
    Display& display = panel.display();
    if (byte == '\n' || byte == '\r') {
        display.print("\r\n");
        if (line.empty()) {
            panel.keyboardKey(kKeyEnter);
        } else {
            panel.run(line);
        }
        line.clear();
    } else if (byte == '\x7f' || byte == '\b') {
        if (!line.empty()) {
            line.pop_back();
            display.print("\b \b");
        }
    } else if (byte >= ' ' && byte <= '~') {
        line += byte;
        display.print(std::string(1, byte));
    }
}

// Waits for typed input, at most timeoutMs (-1: no limit); false when the
// time passed or the panel program ended.
bool inputReady(const Display& display, int timeoutMs, bool* ended)
{
    pollfd fds[2] = {{0, POLLIN, 0}, {display.endedDescriptor(), POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) {
        return false;
    }
    *ended = (fds[1].revents & POLLIN) != 0;
    return !*ended && (fds[0].revents & (POLLIN | POLLHUP)) != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string sandbox = argc > 1 ? argv[1] : sim::Sandbox::chosenDirectory();
    // A reader of the output that goes away ends the output, not the tool.
    std::signal(SIGPIPE, SIG_IGN);
    Display display;
    Panel panel(display);
    if (!panel.connect(sandbox)) {
        std::fprintf(stderr,
                     "panel: no simulated panel devices in %s/sim (is the front panel running?)\n",
                     sandbox.c_str());
        return 1;
    }
    if (!display.start(panel.panels())) {
        std::fprintf(stderr, "panel: no pipe for the display thread\n");
        return 1;
    }
    RawTerminal terminal;
    display.print(kKeyMap);
    std::string line;
    std::string escape;
    bool ended = false;
    // Input is read here and output printed by the display thread, so a
    // typed line reaches the program however long the LEDs take to show.
    while (!ended) {
        if (!inputReady(display, -1, &ended)) {
            continue;
        }
        char byte;
        if (::read(0, &byte, 1) != 1) {
            // End of input: run what is left, show the LEDs that follow.
            panel.run(line);
            sleepMs(kLastLedsMs);
            break;
        }
        handleByte(panel, line, escape, byte);
        // Esc alone: nothing follows at once.
        if (escape == "\x1b" && !inputReady(display, kEscapeWaitMs, &ended) && !ended) {
            escape.clear();
            panel.keyboardKey(kKeyEsc);
        }
    }
    display.stop();
    return ended ? kProgramEnded : 0;
}
