// Preloaded into a flasher the sandbox runs against a pseudo-terminal. A
// pseudo-terminal forces 8 data bits without parity, and a program that
// reads its settings back to check them would refuse the line: here the
// line keeps what the program asked for, as a UART's driver would, and each
// setting becomes a line of the sandbox's transaction log
// ("serial /dev/ttymxc1 115200 8E1").
//
// ZARN_SIM_SERIAL_NAME names the line in the log, ZARN_SIM_SERIAL_LOG is
// the log; without them nothing is logged.
#include <dlfcn.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kKeptDescriptors = 256;

struct Kept
{
    bool valid;
    struct termios settings;
};

Kept kept[kKeptDescriptors];

using SetAttr = int (*)(int, int, const struct termios*);
using GetAttr = int (*)(int, struct termios*);

unsigned long baudOf(speed_t speed)
{
    const struct
    {
        speed_t code;
        unsigned long baud;
    } rates[] = {{B9600, 9600},     {B19200, 19200},   {B38400, 38400},  {B57600, 57600},
                 {B115200, 115200}, {B230400, 230400}, {B460800, 460800}};
    for (const auto& rate : rates) {
        if (rate.code == speed) {
            return rate.baud;
        }
    }
    return 0;
}

void logSettings(const struct termios& settings)
{
    const char* name = std::getenv("ZARN_SIM_SERIAL_NAME");
    const char* path = std::getenv("ZARN_SIM_SERIAL_LOG");
    if (name == nullptr || path == nullptr) {
        return;
    }
    const tcflag_t size = settings.c_cflag & CSIZE;
    const int bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    const char parity = (settings.c_cflag & PARENB) == 0   ? 'N'
                        : (settings.c_cflag & PARODD) != 0 ? 'O'
                                                           : 'E';
    char line[128];
    const int length = std::snprintf(line, sizeof(line), "serial %s %lu %d%c%d\n", name,
                                     baudOf(cfgetospeed(&settings)), bits, parity,
                                     (settings.c_cflag & CSTOPB) != 0 ? 2 : 1);
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 || length <= 0) {
        return;
    }
    // One write: lines of several writers never interleave.
    const ssize_t written = ::write(fd, line, static_cast<size_t>(length));
    static_cast<void>(written);
    ::close(fd);
}

}  // namespace

extern "C" int tcsetattr(int fd, int actions, const struct termios* settings)
{
    static const SetAttr next = reinterpret_cast<SetAttr>(dlsym(RTLD_NEXT, "tcsetattr"));
    const int result = next(fd, actions, settings);
    if (result == 0 && fd >= 0 && fd < kKeptDescriptors && settings != nullptr) {
        kept[fd].valid = true;
        kept[fd].settings = *settings;
        logSettings(*settings);
    }
    return result;
}

extern "C" int tcgetattr(int fd, struct termios* settings)
{
    static const GetAttr next = reinterpret_cast<GetAttr>(dlsym(RTLD_NEXT, "tcgetattr"));
    const int result = next(fd, settings);
    if (result == 0 && fd >= 0 && fd < kKeptDescriptors && kept[fd].valid) {
        *settings = kept[fd].settings;
    }
    return result;
}
