#pragma once

#include <termios.h>

namespace bxr {

// The terminal-attribute calls of a serial port. The default goes to the
// kernel; a test installs a driver stand-in, because a pseudo-terminal
// forces 8 data bits without parity and so cannot show those settings.
// Results are the kernel's: -1 with errno.
class TerminalIo
{
public:
    virtual ~TerminalIo() = default;

    virtual int getAttributes(int fd, termios* attributes) = 0;
    // Applied at once (TCSANOW).
    [[nodiscard]] virtual int setAttributes(int fd, const termios* attributes) = 0;
    // queue: TCIFLUSH, TCOFLUSH or TCIOFLUSH.
    [[nodiscard]] virtual int flush(int fd, int queue) = 0;

    // The implementation in effect; the kernel unless one was installed.
    static TerminalIo& current();
    // Installs an implementation (not owned; it must outlive its use), or the
    // kernel again for null. Done before threads use serial ports.
    static void install(TerminalIo* io);
};

}  // namespace bxr
