/*
 * Reads two identifiers of the machine from Linux: an interface's MAC address through a socket
 * request, and the SoC id from a sysfs file. Failures come back as a fixed text or an empty
 * string, not as exceptions thrown here.
 */
#include "identity/Cpu.h"

#include "runtime/CpuLog.h"
#include "runtime/FileDescriptor.h"
#include "runtime/Log.h"
#include "runtime/NetworkNamespace.h"
#include "runtime/SystemRoot.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

std::string Cpu::getMacAddress(const char* interfaceName, const char* namespacePath)
{
    // This has to come before the socket is created: a socket belongs to the network namespace its
    // thread was in at that moment, and the interface name is looked up there.
    if (namespacePath != nullptr) {
        // A namespace that cannot be entered leaves the thread where it is.
        (void)NetworkNamespace::enter(namespacePath);
    }
    // Any socket carries the interface requests; a local one needs no network.
    FileDescriptor socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.getRawFileDescriptor() < 0) {
        CpuLog::getLog()->log(Log::Error, "MAC", 0, "Getting mac address failed, %s",
                              strerror(errno));
        return kNoMacAddress;
    }
    ifreq request;
    // Zeroing also supplies the terminator, as strncpy adds none when it fills all 15 characters.
    std::memset(&request, 0, sizeof(request));
    // Longer names are not used: the request holds 15 characters.
    std::strncpy(request.ifr_name, interfaceName, IFNAMSIZ - 1);
    if (::ioctl(socket.getRawFileDescriptor(), SIOCGIFHWADDR, &request) != 0) {
        // Saved at once, because the logging calls may change errno before it is used twice.
        const int error = errno;
        CpuLog::getLog()->log(Log::Error, "MAC", 0, "Getting mac address failed, %s (%d)",
                              strerror(error), error);
        return kNoMacAddress;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
    // Six pairs of digits, five colons and the terminator make 12 + 5 + 1 = 18.
    char text[18];
    snprintf(text, sizeof(text), "%02hhX:%02hhX:%02hhX:%02hhX:%02hhX:%02hhX", bytes[0], bytes[1],
             bytes[2], bytes[3], bytes[4], bytes[5]);
    return text;
}

std::string Cpu::getUniqueId()
{
    std::ifstream in(bxr::SystemRoot::resolve(kUniqueIdFile));
    std::string line;
    if (!in || !std::getline(in, line)) {
        return "";
    }
    return line;
}
