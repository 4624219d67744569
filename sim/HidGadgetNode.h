#pragma once

#include "sim/RelayedDeviceNode.h"

#include <string>

namespace sim {

// The USB HID gadget ("/dev/hidg0"): each write of the program is one input
// report to the host, each record the host sends one output report the
// program reads whole. The host is whoever is connected to
// "<root>/sim/hidg0.sock" with a record (SOCK_SEQPACKET) socket:
//
//   hid /dev/hidg0 tx 70 77 20 ...   a report from the program
//   hid /dev/hidg0 rx 47 45 54 ...   a report from the host
//
// The node passes records as they come; keeping them at kReportSize bytes
// is the job of the two ends, as with the real gadget.
class HidGadgetNode : public RelayedDeviceNode
{
public:
    static constexpr const char* kPath = "/dev/hidg0";
    static constexpr unsigned int kReportSize = 64;

    HidGadgetNode(const std::string& systemPath, TransactionLog& log)
        : RelayedDeviceNode(systemPath, Transport::records, "hid", log)
    {}
};

}  // namespace sim
