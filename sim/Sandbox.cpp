#include "sim/Sandbox.h"

#include "runtime/SystemRoot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace sim {

namespace {

const char* const kDirectories[] = {
    "dev",
    "proc",
    "sys/class/thermal/thermal_zone0",
    "sys/bus/soc/devices/soc0",
    "sys/class/leds/live-v12",
    "sys/class/backlight/backlight",
    "etc/lighttpd/lighttpd.conf.d",
    "mnt/config",
    "mnt/temp/firmware_update",
    "var/ioBoardFirmwares",
    "var/run/netns",
    "bin",
    "usr/bin",
    "usr/sbin",
    "sim",
};

struct StandInFile
{
    const char* path;
    const char* content;
};

const StandInFile kFiles[] = {
    // A bare "console" item leaves the serial port to BX3, so a simulated
    // run serves its serial line and /MANAGEMENT/SERIAL.
    {"proc/cmdline", "console root=/dev/mmcblk0p2 rootwait\n"},
    {"sys/class/thermal/thermal_zone0/temp", "45000\n"},
    {"sys/bus/soc/devices/soc0/unique_id", "0123456789ABCDEF\n"},
    {"sys/class/leds/live-v12/brightness", "0\n"},
    {"sys/class/backlight/backlight/brightness", "7\n"},
    // The network service's settings as the device ships: DHCP.
    {"etc/network.conf", "DHCP=ON\nIPADDR=0.0.0.0\nNETMASK=0.0.0.0\nGATEWAY=0.0.0.0\n"},
};

const char* const kPrograms[] = {
    "/bin/systemctl", "/usr/bin/systemctl",  "/bin/hostname",         "/bin/beep",
    "/bin/busybox",   "/usr/bin/socat",      "/usr/bin/setup-usbhid", "/usr/bin/kill-usbhid",
    "/usr/bin/curl",  "/usr/bin/stm32flash", "/usr/bin/sv",           "/usr/sbin/ip",
    nullptr,
};

bool makeDirectories(const std::string& path)
{
    std::string::size_type at = 1;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        const std::string prefix = path.substr(0, at);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

bool writeFile(const std::string& path, const std::string& content, bool executable)
{
    {
        std::ofstream out(path, std::ios::trunc);
        if (!(out << content)) {
            return false;
        }
    }
    return !executable || ::chmod(path.c_str(), 0755) == 0;
}

// One line per run, written with one printf so lines never interleave.
std::string recorder(const std::string& program, const std::string& log)
{
    return "line='run " + program +
           "'\n"
           "for argument in \"$@\"; do line=\"$line $argument\"; done\n"
           "printf '%s\\n' \"$line\" >> '" +
           log + "'\n";
}

}  // namespace

const char* const* Sandbox::programs()
{
    return kPrograms;
}

std::string Sandbox::runLine(const std::string& program, const std::string& arguments)
{
    return "run " + program + (arguments.empty() ? "" : " " + arguments);
}

bool Sandbox::setProgram(const std::string& directory, const std::string& program,
                         const std::string& body)
{
    const std::string log = directory + "/sim/transactions.log";
    return writeFile(directory + program, "#!/bin/sh\n" + recorder(program, log) + body, true);
}

bool Sandbox::layOut(const std::string& directory)
{
    // The directory ends up inside single-quoted shell text.
    if (directory.empty() || directory[0] != '/' ||
        directory.find_first_of("'\"\\\n") != std::string::npos) {
        return false;
    }
    if (!makeDirectories(directory)) {
        return false;
    }
    for (const char* sub : kDirectories) {
        if (!makeDirectories(directory + "/" + sub)) {
            return false;
        }
    }
    for (const StandInFile& file : kFiles) {
        const std::string path = directory + "/" + file.path;
        if (::access(path.c_str(), F_OK) != 0 && !writeFile(path, file.content, false)) {
            return false;
        }
    }
    for (const char* const* program = kPrograms; *program != nullptr; ++program) {
        if (!setProgram(directory, *program, "exit 0\n")) {
            return false;
        }
    }
    bxr::SystemRoot::set(directory);
    return true;
}

std::string Sandbox::chosenDirectory()
{
    const char* chosen = std::getenv("ZARN_SANDBOX");
    if (chosen != nullptr && chosen[0] == '/') {
        return chosen;
    }
    char cwd[PATH_MAX];
    const std::string base = ::getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : "/tmp";
    return base + "/" + (chosen != nullptr && chosen[0] != '\0' ? chosen : "sandbox");
}

}  // namespace sim
