/*
 * Keeps the terminal settings of a simulated serial port and derives two things from them: how
 * long a number of bytes occupies the line, and a short text for the log. setAttributes stores and
 * logs new settings, and lineTime works from a copy of the latest ones, so a change counts from
 * the next request. mutex_ guards the settings between the two.
 */
#include "sim/SerialLineNode.h"

#include <cstring>

namespace sim {

namespace {

struct Speed
{
    speed_t code;
    const char* text;
    long baud;
};

// The B constants are codes rather than rates on Linux, so both the rate and its text are looked
// up here.
const Speed kSpeeds[] = {{B0, "0", 0},
                         {B200, "200", 200},
                         {B300, "300", 300},
                         {B600, "600", 600},
                         {B1200, "1200", 1200},
                         {B1800, "1800", 1800},
                         {B2400, "2400", 2400},
                         {B4800, "4800", 4800},
                         {B9600, "9600", 9600},
                         {B19200, "19200", 19200},
                         {B38400, "38400", 38400},
                         {B57600, "57600", 57600},
                         {B115200, "115200", 115200}};

termios rawLine()
{
    termios t;
    memset(&t, 0, sizeof(t));
    // Sets eight data bits and no parity; with the zeroed fields that makes 8N1.
    cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    return t;
}

}  // namespace

SerialLineNode::SerialLineNode(const std::string& systemPath, TransactionLog& log)
    : RelayedDeviceNode(systemPath, Transport::bytes, "serial", log), attributes_(rawLine())
{}

SerialLineNode::~SerialLineNode()
{
    stop();
}

termios SerialLineNode::getAttributes()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return attributes_;
}

void SerialLineNode::setAttributes(const termios& attributes)
{
    std::string line;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        attributes_ = attributes;
        line = "serial " + getPath() + " " + describe(attributes);
    }
    // Logged after the lock is released, so a slow log does not hold up lineTime.
    log().append(line);
}

std::chrono::nanoseconds SerialLineNode::lineTime(size_t bytes)
{
    const termios attributes = getAttributes();
    const speed_t speed = cfgetospeed(&attributes);
    long baud = 0;
    for (const Speed& s : kSpeeds) {
        if (s.code == speed) {
            baud = s.baud;
        }
    }
    if (baud <= 0) {
        // A speed the table does not know (or B0, the hang-up): no pace.
        return std::chrono::nanoseconds::zero();
    }
    const tcflag_t size = attributes.c_cflag & CSIZE;
    const long dataBits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    const long parityBits = (attributes.c_cflag & PARENB) != 0 ? 1 : 0;
    const long stopBits = (attributes.c_cflag & CSTOPB) != 0 ? 2 : 1;
    // The leading 1 is the start bit. 8E2 makes 1 + 8 + 1 + 2 = 12 bits, so at 1200 baud a byte
    // takes 10 ms.
    const long frameBits = 1 + dataBits + parityBits + stopBits;
    constexpr long long kNanosecondsPerSecond = 1000000000LL;
    // Multiplied before dividing, in 64 bits, to round only once: 256 bytes of 8N1 at 115200 baud
    // give 22222222 ns.
    return std::chrono::nanoseconds(static_cast<long long>(bytes) * frameBits *
                                    kNanosecondsPerSecond / baud);
}

std::string SerialLineNode::describe(const termios& attributes)
{
    const speed_t speed = cfgetospeed(&attributes);
    // Stays "?" for a speed that is not in the table.
    std::string text = "?";
    for (const Speed& s : kSpeeds) {
        if (s.code == speed) {
            text = s.text;
        }
    }
    const tcflag_t size = attributes.c_cflag & CSIZE;
    const char bits = size == CS5 ? '5' : size == CS6 ? '6' : size == CS7 ? '7' : '8';
    char parity = 'N';
    if ((attributes.c_cflag & PARENB) != 0) {
        const bool odd = (attributes.c_cflag & PARODD) != 0;
        // CMSPAR makes the parity bit constant, mark (M) with PARODD and space (S) without.
        // Without CMSPAR, seven data bits with odd parity at 9600 read "9600 7O1".
        if ((attributes.c_cflag & CMSPAR) != 0) {
            parity = odd ? 'M' : 'S';
        } else {
            parity = odd ? 'O' : 'E';
        }
    }
    const char stop = (attributes.c_cflag & CSTOPB) != 0 ? '2' : '1';
    return text + " " + bits + parity + stop;
}

}  // namespace sim
