#pragma once

// Creates the USB HID gadget before its device is opened and removes it
// after it is closed. Both return 0 on success.
class UsbHidSetupInterface
{
public:
    virtual ~UsbHidSetupInterface() = default;

    virtual int setup() = 0;
    virtual int kill() = 0;
};
