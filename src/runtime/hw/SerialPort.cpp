/*
 * Opens a terminal device and puts it into raw mode with a given speed, word size, parity and stop
 * bits. configureSerialPort reads the current attributes, changes that copy through makeRaw and
 * the four setters, and hands it to setTcAttributes, which writes it and reads it back to compare.
 * Opening goes through DeviceIo, the terminal calls through TerminalIo. Failures come back as -1,
 * and values refused here set errno to EINVAL.
 */
#include "runtime/hw/SerialPort.h"

#include "runtime/hw/DeviceIo.h"
#include "runtime/hw/TerminalIo.h"

#include <fcntl.h>

#include <cerrno>
#include <iterator>

namespace {

// Indexed by the number of SerialPortBaudrate, so both must keep the same order: Baud9600 is 8 and
// picks B9600.
const speed_t kBaudRates[] = {B0,    B200,  B300,   B600,   B1200,  B1800,  B2400,
                              B4800, B9600, B19200, B38400, B57600, B115200};
// Indexed by SerialPortDataBits in the same way: Eight is 3 and picks CS8.
const tcflag_t kCharacterSizes[] = {CS5, CS6, CS7, CS8};

// Guards the table lookups, since an enum filled from a stored number can hold a value that has no
// name.
template <typename Table>
bool inTable(const Table& table, int index)
{
    return index >= 0 && static_cast<size_t>(index) < std::size(table);
}

// Sets errno so that a value refused here looks to the caller like a failed system call.
int refused()
{
    errno = EINVAL;
    return -1;
}

// Switches off input translation, output processing, echo, line editing and signal characters, so
// that binary data passes unchanged. Input, local and control flags not named here keep the port's
// earlier value.
void makeRaw(termios* t)
{
    t->c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | ICRNL | IXON);
    t->c_oflag = 0;
    t->c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHONL | IEXTEN);
    // CREAD enables the receiver; CLOCAL makes the port ignore the modem control lines.
    t->c_cflag |= CREAD | CLOCAL;
    t->c_cflag &= ~CRTSCTS;
    // A read returns as soon as one byte is there.
    t->c_cc[VMIN] = 1;
    t->c_cc[VTIME] = 0;
}

}  // namespace

int SerialPort::open(const char* path, SerialPortSettings* settings)
{
    // A port that is already open is closed first, so its descriptor is not lost when the new one
    // is stored.
    if (isValid()) {
        close();
    }
    const int fd = bxr::DeviceIo::current().open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    setRawFileDescriptor(fd);
    if (configureSerialPort(settings) != 0) {
        // Closing may change errno, so the reason for the failed configuration is saved across it.
        const int error = errno;
        close();
        errno = error;
        return -1;
    }
    return 0;
}

int SerialPort::configureSerialPort(SerialPortSettings* settings)
{
    if (settings == nullptr) {
        return refused();
    }
    termios attributes;
    if (getTcAttributes(&attributes) != 0) {
        return -1;
    }
    makeRaw(&attributes);
    // All four are checked before anything is written, so a refused value
    // leaves the port as it was.
    if (setBaudRate(&attributes, settings->baudrate) != 0 ||
        setDataBits(&attributes, settings->dataBits) != 0 ||
        setParity(&attributes, settings->parity) != 0 ||
        setStopBits(&attributes, settings->stopBits) != 0) {
        return -1;
    }
    return setTcAttributes(&attributes);
}

int SerialPort::flush()
{
    return bxr::TerminalIo::current().flush(getRawFileDescriptor(), TCIOFLUSH);
}

int SerialPort::getTcAttributes(termios* attributes)
{
    return bxr::TerminalIo::current().getAttributes(getRawFileDescriptor(), attributes);
}

int SerialPort::setTcAttributes(termios* attributes)
{
    bxr::TerminalIo& io = bxr::TerminalIo::current();
    if (io.setAttributes(getRawFileDescriptor(), attributes) != 0) {
        return -1;
    }
    termios actual;
    if (io.getAttributes(getRawFileDescriptor(), &actual) != 0) {
        return -1;
    }
    // A mismatch becomes EINVAL, but the parts the driver did accept stay in effect; the old
    // attributes are not restored.
    if (compareAttributes(attributes, &actual) != 0) {
        return refused();
    }
    return 0;
}

int SerialPort::compareAttributes(const termios* a, const termios* b)
{
    const bool equal = a->c_iflag == b->c_iflag && a->c_oflag == b->c_oflag &&
                       a->c_cflag == b->c_cflag && a->c_lflag == b->c_lflag &&
                       a->c_line == b->c_line;
    return equal ? 0 : -1;
}

int SerialPort::setBaudRate(termios* attributes, SerialPortBaudrate baudrate)
{
    const int index = static_cast<int>(baudrate);
    if (!inTable(kBaudRates, index)) {
        return refused();
    }
    if (cfsetispeed(attributes, kBaudRates[index]) != 0 ||
        cfsetospeed(attributes, kBaudRates[index]) != 0) {
        return -1;
    }
    return 0;
}

int SerialPort::setDataBits(termios* attributes, SerialPortDataBits dataBits)
{
    const int index = static_cast<int>(dataBits);
    if (!inTable(kCharacterSizes, index)) {
        return refused();
    }
    // CSIZE is a field of several bits, so the old size is cleared first: on Linux, CS7 ORed onto
    // CS8 would still be CS8.
    attributes->c_cflag &= ~static_cast<tcflag_t>(CSIZE);
    attributes->c_cflag |= kCharacterSizes[index];
    return 0;
}

int SerialPort::setParity(termios* attributes, SerialPortParity parity)
{
    // CMSPAR changes the meaning of PARODD to mark (set) or space (clear). Odd and Even therefore
    // clear it, or a port left in mark parity would stay there. None clears only PARENB, without
    // which the other two bits have no effect.
    tcflag_t& c = attributes->c_cflag;
    switch (parity) {
        case SerialPortParity::None:
            c &= ~static_cast<tcflag_t>(PARENB);
            return 0;
        case SerialPortParity::Odd:
            c |= PARENB | PARODD;
            c &= ~static_cast<tcflag_t>(CMSPAR);
            return 0;
        case SerialPortParity::Even:
            c |= PARENB;
            c &= ~static_cast<tcflag_t>(PARODD | CMSPAR);
            return 0;
        case SerialPortParity::Mark:
            c |= CMSPAR | PARENB | PARODD;
            return 0;
        case SerialPortParity::Space:
            c |= CMSPAR | PARENB;
            c &= ~static_cast<tcflag_t>(PARODD);
            return 0;
    }
    // Reached by numbers the enum does not name, as the switch has no default.
    return refused();
}

int SerialPort::setStopBits(termios* attributes, SerialPortStopBits stopBits)
{
    switch (stopBits) {
        case SerialPortStopBits::One:
            attributes->c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
            return 0;
        case SerialPortStopBits::Two:
            attributes->c_cflag |= CSTOPB;
            return 0;
    }
    return refused();
}
