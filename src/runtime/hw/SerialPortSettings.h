#pragma once

// Line settings of a serial port, as the numbers the settings node stores.
enum class SerialPortBaudrate : int {
    Hangup = 0,  // B0: drops the modem lines
    Baud200 = 1,
    Baud300 = 2,
    Baud600 = 3,
    Baud1200 = 4,
    Baud1800 = 5,
    Baud2400 = 6,
    Baud4800 = 7,
    Baud9600 = 8,
    Baud19200 = 9,
    Baud38400 = 10,
    Baud57600 = 11,
    Baud115200 = 12,
};

enum class SerialPortDataBits : int {
    Five = 0,
    Six = 1,
    Seven = 2,
    Eight = 3,
};

enum class SerialPortParity : int {
    None = 0,
    Odd = 1,
    Even = 2,
    Mark = 3,
    Space = 4,
};

// 1 (one and a half) has no termios form and is refused like any other value.
enum class SerialPortStopBits : int {
    One = 0,
    Two = 2,
};

struct SerialPortSettings
{
    SerialPortBaudrate baudrate;
    SerialPortDataBits dataBits;
    SerialPortParity parity;
    SerialPortStopBits stopBits;
};
