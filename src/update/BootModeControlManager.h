#pragma once

#include "runtime/Mutex.h"
#include "runtime/hw/Gpio.h"
#include "update/Semaphore.h"

#include <chrono>
#include <functional>
#include <memory>

// The two boot-mode lines all boards share (DFU: the board starts in its
// serial bootloader; Ethernet boot: it starts in its updater). At most one
// BootModeControl exists at a time, so boot-mode changes of two boards
// never overlap; dropping it drives both lines low before the next holder
// gets them.
class BootModeControlManager
{
public:
    // Waits between pin changes; tests pass a clock of their own.
    using Pause = std::function<void(std::chrono::milliseconds)>;

    class BootModeControl
    {
    public:
        BootModeControl(std::shared_ptr<Gpio> resetPin, std::shared_ptr<Gpio> dfuBootPin,
                        std::shared_ptr<Gpio> ethernetBootPin, Pause pause);
        // Both boot lines low; the reset line is not touched.
        virtual ~BootModeControl();
        BootModeControl(const BootModeControl&) = delete;
        BootModeControl& operator=(const BootModeControl&) = delete;

        // The board restarts with the boot line high while reset is
        // released, which is when it samples the line.
        void enterDfuMode();
        void setEthernetBootMode();
        // DFU line low, board held in reset.
        void leaveDfuMode();
        // Both boot lines low, then a reset pulse: the board starts its
        // application.
        void startApplication();

    private:
        void restartWith(Gpio* bootPin);

        std::shared_ptr<Gpio> resetPin_;
        std::shared_ptr<Gpio> dfuBootPin_;
        std::shared_ptr<Gpio> ethernetBootPin_;
        Pause pause_;
    };

    static constexpr std::chrono::milliseconds kPinWait{1000};

    BootModeControlManager(std::shared_ptr<Gpio> dfuBootPin, std::shared_ptr<Gpio> ethernetBootPin,
                           Pause pause = Pause());
    virtual ~BootModeControlManager();
    BootModeControlManager(const BootModeControlManager&) = delete;
    BootModeControlManager& operator=(const BootModeControlManager&) = delete;

    // Waits, without a time-out, while another holder has the lines;
    // waiting acquirers queue on the manager's lock.
    std::shared_ptr<BootModeControl> acquireBootModeControl(std::shared_ptr<Gpio> resetPin);

private:
    Mutex mutex_;
    std::shared_ptr<Gpio> dfuBootPin_;
    std::shared_ptr<Gpio> ethernetBootPin_;
    Pause pause_;
    Semaphore semaphore_{1};
};
