#pragma once

#include "runtime/UsbHidSetupInterface.h"

class ControllerIdentityInterface;

// Creates and removes the controller's USB HID gadget with the external
// programs "/usr/bin/setup-usbhid" and "/usr/bin/kill-usbhid". The gadget
// carries the controller's product name and serial number; each is handed
// to the program as one argument, never through a shell.
class ZarnUsbHidSetupInterface : public UsbHidSetupInterface
{
public:
    static constexpr const char* kSetupProgram = "/usr/bin/setup-usbhid";
    static constexpr const char* kKillProgram = "/usr/bin/kill-usbhid";

    // identity is not owned.
    explicit ZarnUsbHidSetupInterface(const ControllerIdentityInterface* identity);

    // 0 when the program ran and exited with 0.
    [[nodiscard]] int setup() override;
    [[nodiscard]] int kill() override;

private:
    const ControllerIdentityInterface* identity_;
};
