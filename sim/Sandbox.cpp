#include "sim/Sandbox.h"

#include "runtime/SystemRoot.h"
#include "sim/DemoPackage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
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

// The device's network service: configures the user interface from
// etc/network.conf with the machine's ip. DHCP leaves it without an
// address unless sim/dhcp-lease holds the one a DHCP server of the user
// network would lease ("192.168.0.2/24"). The interface is usr0 unless
// ZARN_USRIF names another.
std::string networkService(const std::string& directory)
{
    return "conf='" + directory +
           "/etc/network.conf'\n"
           "iface=\"${ZARN_USRIF:-usr0}\"\n"
           "ip=/sbin/ip\n"
           "value() { sed -n \"s/^$1=//p\" \"$conf\" | head -n 1; }\n"
           "prefix() {\n"
           "  n=0; rest=\"$1.\"\n"
           "  while [ -n \"$rest\" ]; do\n"
           "    octet=${rest%%.*}; rest=${rest#*.}\n"
           "    case $octet in 255) n=$((n+8));; 254) n=$((n+7));; 252) n=$((n+6));;\n"
           "      248) n=$((n+5));; 240) n=$((n+4));; 224) n=$((n+3));; 192) n=$((n+2));;\n"
           "      128) n=$((n+1));; esac\n"
           "  done\n"
           "  echo $n\n"
           "}\n"
           "[ -r \"$conf\" ] || exit 1\n"
           "$ip -4 addr flush dev \"$iface\" || exit 1\n"
           "lease=\"$(cat '" +
           directory +
           "/sim/dhcp-lease' 2>/dev/null)\"\n"
           "case \"$(value DHCP)\" in *ON*)\n"
           "  [ -n \"$lease\" ] && exec $ip addr add \"$lease\" dev \"$iface\"\n"
           "  exit 0;; esac\n"
           "address=$(value IPADDR); mask=$(value NETMASK); gateway=$(value GATEWAY)\n"
           "[ \"$address\" = 0.0.0.0 ] && exit 0\n"
           "$ip addr add \"$address/$(prefix \"$mask\")\" dev \"$iface\" || exit 1\n"
           "[ \"$gateway\" = 0.0.0.0 ] && exit 0\n"
           "exec $ip route replace default via \"$gateway\" dev \"$iface\"\n";
}

// stm32flash: Debian's own program on the chassis's serial port. The
// device "/dev/ttymxc1" is the pseudo-terminal linked at sim/ttymxc1, with
// a shim that keeps the line's settings; no other device is opened.
std::string stm32flash(const std::string& directory)
{
    return "tty='" + directory +
           "/sim/ttymxc1'\n"
           "for argument do\n"
           "  shift\n"
           "  case $argument in\n"
           "    /dev/ttymxc1) set -- \"$@\" \"$tty\";;\n"
           "    /dev/*) echo \"stm32flash: $argument is not simulated\" >&2; exit 1;;\n"
           "    *) set -- \"$@\" \"$argument\";;\n"
           "  esac\n"
           "done\n"
           "[ -x /usr/bin/stm32flash ] || { echo 'stm32flash: not installed' >&2; exit 127; }\n"
           "ZARN_SIM_SERIAL_NAME=/dev/ttymxc1 ZARN_SIM_SERIAL_LOG='" +
           directory +
           "/sim/transactions.log' LD_PRELOAD='" ZARN_TERMINAL_SHIM_PATH
           "' exec /usr/bin/stm32flash \"$@\"\n";
}

// systemctl: "restart network" runs the network service, only ever in a
// network namespace of its own: never the one of process 1 (the host's),
// nor the kernel's initial one where process 1's cannot be read.
// Shell lines that end the script when it runs in the host's network.
std::string refuseHostNetwork(const std::string& what)
{
    return "  own=$(readlink /proc/self/ns/net); host=$(readlink /proc/1/ns/net 2>/dev/null)\n"
           "  if [ -z \"$own\" ] || [ \"$own\" = \"$host\" ] || "
           "[ \"$own\" = 'net:[4026531833]' ]; then\n"
           "    echo '" +
           what +
           "' >&2; exit 1\n"
           "  fi\n";
}

std::string systemctl(const std::string& directory)
{
    return "if [ \"$1\" = restart ] && [ \"$2\" = network ]; then\n" +
           refuseHostNetwork("systemctl: refusing to configure the host network") +
           "  exec /bin/sh '" + directory +
           "/sim/network-service'\n"
           "fi\n"
           "exit 0\n";
}

// ip: "netns exec <name> <program> ..." runs the sandbox's program in the
// network namespace that var/run/netns/<name> links to; nothing else runs.
std::string ip(const std::string& directory)
{
    return "if [ \"$1\" = netns ] && [ \"$2\" = exec ]; then\n"
           "  case $3 in ''|*/*|.|..) echo \"ip: bad namespace name $3\" >&2; exit 1;; esac\n"
           "  ns='" +
           directory +
           "/var/run/netns/'\"$3\"\n"
           "  [ -e \"$ns\" ] || { echo \"ip: no network namespace $3\" >&2; exit 1; }\n"
           "  case $4 in /*) ;; *) echo \"ip: $4 is no system path\" >&2; exit 1;; esac\n"
           "  program='" +
           directory +
           "'\"$4\"; shift 4\n"
           "  exec /usr/bin/nsenter --net=\"$ns\" -- \"$program\" \"$@\"\n"
           "fi\n"
           "exit 0\n";
}

// curl: the machine's curl, never in the host's network.
std::string curl()
{
    return "{\n" + refuseHostNetwork("curl: refusing to reach the host network") +
           "}\n"
           "exec /usr/bin/curl \"$@\"\n";
}

// busybox: its cmp is the machine's.
std::string busybox()
{
    return "if [ \"$1\" = cmp ]; then shift; exec /usr/bin/cmp \"$@\"; fi\n"
           "exit 0\n";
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
        const std::string name = *program;
        const std::string body = name.find("systemctl") != std::string::npos ? systemctl(directory)
                                 : name == "/usr/bin/stm32flash"             ? stm32flash(directory)
                                 : name == "/usr/sbin/ip"                    ? ip(directory)
                                 : name == "/usr/bin/curl"                   ? curl()
                                 : name == "/bin/busybox"                    ? busybox()
                                                                             : "exit 0\n";
        if (!setProgram(directory, *program, body)) {
            return false;
        }
    }
    if (!writeFile(directory + "/sim/network-service", networkService(directory), true)) {
        return false;
    }
    if (!DemoPackage::write(directory + "/var/ioBoardFirmwares")) {
        return false;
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

bool Sandbox::nameNetworkNamespace(const std::string& directory, const std::string& name,
                                   const std::string& namespaceFile)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path link = fs::path(directory) / "var/run/netns" / name;
    const fs::path target = fs::absolute(namespaceFile, error);
    if (error) {
        return false;
    }
    if (target.lexically_normal() == link.lexically_normal() ||
        fs::equivalent(link, target, error)) {
        return true;
    }
    // Made beside it and renamed over it: a reader never finds no link.
    const fs::path made = link.string() + ".new";
    fs::create_directories(link.parent_path(), error);
    fs::remove(made, error);
    fs::create_symlink(target, made, error);
    if (!error) {
        fs::rename(made, link, error);
    }
    return !error;
}

}  // namespace sim
