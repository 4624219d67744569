#pragma once

#include <string>

namespace bxr {

// Every fixed system path (/proc, /sys, /dev, /etc, /mnt/config, /var, ...)
// and every external program the daemon runs is resolved through here.
// On the device the root is "/"; the simulation points it at its sandbox so
// that nothing a simulated run or a test does reaches the host.
//
// The root is set once at start-up, before any thread exists.
class SystemRoot
{
public:
    static void set(const std::string& root);
    static const std::string& get();

    // "/dev/log" -> "<root>/dev/log"; the path is returned unchanged when
    // the root is "/". Relative paths are not system paths and stay as given.
    static std::string resolve(const std::string& absolutePath);
};

}  // namespace bxr
