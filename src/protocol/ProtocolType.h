#pragma once

// The protocol a client speaks; the numbers are those of the serial port's
// protocol setting.
enum class ProtocolType : unsigned int {
    None = 0,
    BX2 = 2,
    BX3 = 3,
    Debug = 4,
    P2 = 5,
};
