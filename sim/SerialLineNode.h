#pragma once

#include "sim/RelayedDeviceNode.h"
#include "sim/TransactionLog.h"

#include <termios.h>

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
class SerialLineNode : public RelayedDeviceNode
{
public:
    SerialLineNode(const std::string& systemPath, TransactionLog& log);

    // The settings last applied (raw 115200 8N1 until then).
    termios getAttributes();
    void setAttributes(const termios& attributes);

    // "115200 8N1" for a settings record.
    static std::string describe(const termios& attributes);

private:
    std::mutex mutex_;  // guards attributes_
    termios attributes_;
};

}  // namespace sim
