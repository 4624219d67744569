#pragma once

#include <memory>

// The controller module's beeper, an input event device named "beeper".
// The tone is switched with sound events. When the device is missing or is
// not the beeper, every beep is skipped silently.
//
// No lock: the start-up beep runs during set-up, and the BUZZER method
// switches the tone under a lock of its own (its beeps may overlap).
class Buzzer
{
public:
    static constexpr const char* kDevicePath = "/dev/input/event0";
    static constexpr const char* kDeviceName = "beeper";
    // The name request's buffer; a longer name comes back cut.
    static constexpr unsigned kNameBufferSize = 10;
    static constexpr int kEventSound = 0x12;  // EV_SND
    static constexpr int kSoundBell = 0x01;   // SND_BELL
    static constexpr int kEventSync = 0x00;   // EV_SYN

    static Buzzer& getInstance();
    // For tests: a fresh, unopened instance in place of the old one.
    static void resetInstance();

    Buzzer() = default;
    ~Buzzer();
    Buzzer(const Buzzer&) = delete;
    Buzzer& operator=(const Buzzer&) = delete;

    // Opens and checks the device; the outcome is only logged.
    void init();
    // The tone on or off, then a sync event: 0, also when the beeper is not
    // usable; -1 when an event could not be written.
    int beep(bool on);
    // One event record of the platform's own layout: 0, also for a
    // descriptor that is not positive; -1 on a write error (logged).
    static int emit(int fd, int type, int code, int value);

    bool isUsable() const { return fd_ > 0; }

private:
    void closeDevice();

    // 0 (or the negative result of a failed open): not usable.
    int fd_ = 0;
};
