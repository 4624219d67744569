#pragma once

// Creates the USB HID gadget before its device is opened and removes it
// after it is closed. Both return 0 on success.
class UsbHidSetupInterface
{
public:
    virtual ~UsbHidSetupInterface() = default;

    [[nodiscard]] virtual int setup() = 0;
    [[nodiscard]] virtual int kill() = 0;
};
