#pragma once

// <cassert>'s function-like macro would swallow every call of
// Os::System::assert(condition, message); this header retires it. Code that
// includes this header uses the driver layer's assert instead (include
// <cassert> or gtest before this header, never after it).
#include <cassert>
#undef assert

namespace Os {

class Duration;

namespace Platform {
class PlatformInterruptLock;
}

class System
{
public:
    System() = delete;

    static void yield();
    static void sleep(const Duration& duration);

    // Writes "FATAL ERROR: <message>" to standard error and aborts.
    [[noreturn]] static void error(const char* message);
    static void assert(bool condition, const char* message);

    static Platform::PlatformInterruptLock interruptLock;
};

}  // namespace Os
