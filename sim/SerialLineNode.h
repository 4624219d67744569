#pragma once

#include "sim/RelayedDeviceNode.h"
#include "sim/TransactionLog.h"

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace sim {

// A serial port of the controller ("/dev/ttymxc0"), a byte stream relayed to
// whoever is connected to "<root>/sim/ttymxc0.sock":
//
//   serial /dev/ttymxc0 tx 70 72 20 ...   from the program
//   serial /dev/ttymxc0 rx 47 45 54 ...   to the program
//
// The line settings are kept by the chassis's terminal stand-in
// (SimTerminalIo), which knows the program's descriptors by their socket.
// What the program sends goes at the output speed set: a frame of a start
// bit, the data bits, the parity bit and the stop bits per byte (10 bits
// for 8N1), so 1200 baud carries 120 bytes a second.
class SerialLineNode : public RelayedDeviceNode
{
public:
    SerialLineNode(const std::string& systemPath, TransactionLog& log);
    // The relay asks lineTime until it stops: it stops before the settings go.
    ~SerialLineNode() override;

    // The settings last applied (raw 115200 8N1 until then).
    termios getAttributes();
    void setAttributes(const termios& attributes);

    // "115200 8N1" for a settings record.
    static std::string describe(const termios& attributes);

protected:
    std::chrono::nanoseconds lineTime(size_t bytes) override;

private:
    std::mutex mutex_;  // guards attributes_
    termios attributes_;
};

}  // namespace sim
