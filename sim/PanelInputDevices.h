#pragma once

#include "sim/Faults.h"
#include "sim/InputEventNode.h"
#include "sim/SimDeviceIo.h"
#include "sim/TransactionLog.h"

#include <memory>
#include <string>
#include <vector>

namespace sim {

// The front panel's input devices for a simulated run of the panel program:
// the encoder and the three button panels as InputEventNodes behind a
// device-file door of their own, their device ends at
// "<root>/sim/event1.sock", "event3.sock", "event4.sock" and "event5.sock",
// and the keyboard ("/dev/input/keyboard", "<root>/sim/keyboard.sock"),
// whose key records the program posts to the focused widget as the
// device's keyboard plugin would,
// logged to the sandbox's transaction log. The root is the daemon's sandbox
// (the program only reads it); every other device stays refused.
class PanelInputDevices
{
public:
    static constexpr const char* kNames[] = {"event1", "event3", "event4", "event5", "keyboard"};
    static constexpr const char* kKeyboardName = "keyboard";

    explicit PanelInputDevices(const std::string& root);
    ~PanelInputDevices();
    PanelInputDevices(const PanelInputDevices&) = delete;
    PanelInputDevices& operator=(const PanelInputDevices&) = delete;

    // Points the system root at the sandbox, starts the relays and installs
    // the door; false when a socket cannot be bound.
    bool start();

    static std::string socketPath(const std::string& root, const std::string& name);

private:
    std::string root_;
    Faults faults_;
    TransactionLog log_;
    SimDeviceIo deviceIo_;
    std::vector<std::shared_ptr<InputEventNode>> nodes_;
};

}  // namespace sim
