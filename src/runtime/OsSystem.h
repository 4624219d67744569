#pragma once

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
    // The driver layer's assert, kept in release builds; not named assert,
    // which <cassert>'s macro would swallow.
    static void verify(bool condition, const char* message);

    static Platform::PlatformInterruptLock interruptLock;
};

}  // namespace Os
