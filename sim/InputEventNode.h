#pragma once

#include "sim/RelayedDeviceNode.h"

#include <string>

namespace sim {

// An input event device of the front panel ("/dev/input/event1" the
// encoder, "event3" to "event5" the button panels): whoever is connected to
// "<root>/sim/event3.sock" (a SOCK_SEQPACKET socket) is the device, each
// write of whole 16-byte records (the target's layout) one read of the
// program. The program's LED records go back the same way. Records are
// logged decoded:
//
//   input /dev/input/event3 key 706 1     a button from the device
//   input /dev/input/event3 led 33 1      an LED from the program
//   input /dev/input/event1 rel 0 -1      an encoder step
//   input /dev/input/event1 syn
//
// A chunk that is not whole records, or more than one read of the program
// takes, is logged ("input <path> dropped 24 bytes") and never passed on.
class InputEventNode : public RelayedDeviceNode
{
public:
    // Records per read of the program; a device never writes more at once.
    static constexpr size_t kMaxRecords = 64;

    InputEventNode(const std::string& systemPath, TransactionLog& log)
        : RelayedDeviceNode(systemPath, Transport::records, "input", log)
    {}
    // The relay calls admit until it stops: it stops while this is whole.
    ~InputEventNode() override;

    // Non-blocking, as the program opens it.
    int openDescriptor() override;

    // "event3" -> "/dev/input/event3".
    static std::string pathOf(const std::string& name);

protected:
    bool admit(const uint8_t* data, size_t size, size_t length, const char* direction) override;
};

}  // namespace sim
