/*
 * Routes terminal-attribute calls through one replaceable object. current() reads an atomic
 * pointer and falls back to the kernel version while that pointer is null; install() stores the
 * pointer.
 */
#include "runtime/hw/TerminalIo.h"

#include <atomic>

namespace bxr {

namespace {

class KernelTerminalIo : public TerminalIo
{
public:
    int getAttributes(int fd, termios* attributes) override { return ::tcgetattr(fd, attributes); }
    int setAttributes(int fd, const termios* attributes) override
    {
        return ::tcsetattr(fd, TCSANOW, attributes);
    }
    int flush(int fd, int queue) override { return ::tcflush(fd, queue); }
};

std::atomic<TerminalIo*>& installedTerminalIo()
{
    static std::atomic<TerminalIo*> io{nullptr};
    return io;
}

}  // namespace

TerminalIo& TerminalIo::current()
{
    static KernelTerminalIo kernel;
    TerminalIo* io = installedTerminalIo().load(std::memory_order_acquire);
    return io != nullptr ? *io : kernel;
}

void TerminalIo::install(TerminalIo* io)
{
    // Release pairs with the acquire load in current(), so a thread that sees the new pointer also
    // sees the object behind it fully built.
    installedTerminalIo().store(io, std::memory_order_release);
}

}  // namespace bxr
