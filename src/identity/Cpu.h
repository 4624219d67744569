#pragma once

#include <string>

// What the controller's processor tells about itself.
class Cpu
{
public:
    // Answered when an interface's address cannot be read.
    static constexpr const char* kNoMacAddress = "00:00:00:00:00:00";

    // The interface's MAC address as "00:1A:2B:3C:4D:5E" (upper case), or
    // kNoMacAddress when it cannot be read (logged). When the namespace file
    // (used as given: a fixed system path is resolved by the caller) opens,
    // the calling thread enters that network namespace first and stays
    // there; a file that does not open leaves the thread where it is.
    static std::string getMacAddress(const char* interfaceName, const char* namespacePath);

    static constexpr const char* kUniqueIdFile = "/sys/bus/soc/devices/soc0/unique_id";
    // The SoC's unique id: the file's first line, "" when it cannot be read.
    static std::string getUniqueId();
};
