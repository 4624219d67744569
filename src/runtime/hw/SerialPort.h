#pragma once

#include "runtime/hw/DeviceFile.h"
#include "runtime/hw/SerialPortSettings.h"

#include <termios.h>

// A terminal device in raw mode with the line settings of a
// SerialPortSettings record. Every change is read back: tcsetattr reports
// success when the driver took any part of a request, so a setting the
// driver refused shows only as a mismatch. Results are 0, or -1 with errno.
class SerialPort : public DeviceFile
{
public:
    SerialPort() = default;

    // Opens without becoming the controlling terminal, then configures; a
    // port that does not take the settings is closed again.
    [[nodiscard]] int open(const char* path, SerialPortSettings* settings);
    [[nodiscard]] int configureSerialPort(SerialPortSettings* settings);
    // Drops what is queued in both directions.
    [[nodiscard]] int flush();

    int getTcAttributes(termios* attributes);
    [[nodiscard]] int setTcAttributes(termios* attributes);

    // 0 when the mode words and the line discipline are equal (the control
    // characters are not compared), else -1.
    static int compareAttributes(const termios* a, const termios* b);

    // Change the structure only; -1 for a value outside the table.
    [[nodiscard]] static int setBaudRate(termios* attributes, SerialPortBaudrate baudrate);
    [[nodiscard]] static int setDataBits(termios* attributes, SerialPortDataBits dataBits);
    [[nodiscard]] static int setParity(termios* attributes, SerialPortParity parity);
    [[nodiscard]] static int setStopBits(termios* attributes, SerialPortStopBits stopBits);

private:
    // A serial port is never opened without its settings.
    using DeviceFile::open;
};
