#pragma once

// One attribute file of sysfs (an LED's or the backlight's brightness),
// written whole in one go: opened, written, closed. It goes through the
// device-file door, so a test or the simulated chassis sees every value
// and can make the file fail.
class SysfsAttribute
{
public:
    // The path as the device names it ("/sys/class/..."), resolved under
    // the system root; kept by pointer (a literal).
    explicit SysfsAttribute(const char* systemPath);

    // 0, or -1 with errno when the file cannot be opened or written.
    int write(const char* text) const;

    const char* getPath() const { return path_; }

private:
    const char* path_;
};
