/*
 * Drives the reset and boot-mode pins that decide how a board starts. The manager hands out a
 * BootModeControl for one board's reset pin, and a semaphore of one keeps a second from existing
 * until the first is dropped. The control's methods are fixed pin sequences with a pause after the
 * changes that need time to settle. A null pin is skipped, so a sequence also runs where a line is
 * missing.
 */
#include "update/BootModeControlManager.h"

#include "runtime/LockGuard.h"

#include <thread>

namespace {

// The sequences do not look at the pins' results: a board whose pins did
// not follow stays in its old mode, and the flasher or updater that comes
// next finds no answer and fails its step.
void ignore(const ErrorCode& result)
{
    result.ignoreErrorCheck();
}

void configureOutput(Gpio* pin, bool level)
{
    if (pin != nullptr) {
        ignore(pin->configureOutput(level));
    }
}

void setState(Gpio* pin, bool level)
{
    if (pin != nullptr) {
        ignore(pin->setState(level));
    }
}

}  // namespace

BootModeControlManager::BootModeControl::BootModeControl(std::shared_ptr<Gpio> resetPin,
                                                         std::shared_ptr<Gpio> dfuBootPin,
                                                         std::shared_ptr<Gpio> ethernetBootPin,
                                                         Pause pause)
    : resetPin_(std::move(resetPin)),
      dfuBootPin_(std::move(dfuBootPin)),
      ethernetBootPin_(std::move(ethernetBootPin)),
      pause_(std::move(pause))
{}

BootModeControlManager::BootModeControl::~BootModeControl()
{
    setState(dfuBootPin_.get(), false);
    setState(ethernetBootPin_.get(), false);
}

// The boot line must be high before reset rises, since the board samples it then. It stays high
// for one more kPinWait, so lowering it cannot race the sampling.
void BootModeControlManager::BootModeControl::restartWith(Gpio* bootPin)
{
    configureOutput(bootPin, true);
    configureOutput(resetPin_.get(), false);
    pause_(kPinWait);
    setState(resetPin_.get(), true);
    pause_(kPinWait);
    setState(bootPin, false);
}

void BootModeControlManager::BootModeControl::enterDfuMode()
{
    restartWith(dfuBootPin_.get());
    pause_(kPinWait);
}

void BootModeControlManager::BootModeControl::setEthernetBootMode()
{
    restartWith(ethernetBootPin_.get());
}

void BootModeControlManager::BootModeControl::leaveDfuMode()
{
    configureOutput(dfuBootPin_.get(), false);
    setState(resetPin_.get(), false);
    pause_(kPinWait);
}

void BootModeControlManager::BootModeControl::startApplication()
{
    setState(dfuBootPin_.get(), false);
    setState(ethernetBootPin_.get(), false);
    configureOutput(resetPin_.get(), false);
    pause_(kPinWait);
    setState(resetPin_.get(), true);
    pause_(kPinWait);
}

BootModeControlManager::BootModeControlManager(std::shared_ptr<Gpio> dfuBootPin,
                                               std::shared_ptr<Gpio> ethernetBootPin, Pause pause)
    : dfuBootPin_(std::move(dfuBootPin)),
      ethernetBootPin_(std::move(ethernetBootPin)),
      pause_(pause ? std::move(pause) : Pause([](std::chrono::milliseconds wait) {
          // An empty Pause is replaced by a real sleep, because calling an empty std::function
          // would throw.
          std::this_thread::sleep_for(wait);
      }))
{}

BootModeControlManager::~BootModeControlManager() = default;

std::shared_ptr<BootModeControlManager::BootModeControl>
BootModeControlManager::acquireBootModeControl(std::shared_ptr<Gpio> resetPin)
{
    LockGuard guard(mutex_);
    // The wait happens with mutex_ held, so one caller waits on the semaphore and later ones on
    // the mutex.
    semaphore_.wait();
    Semaphore* semaphore = &semaphore_;
    return std::shared_ptr<BootModeControl>(
        new BootModeControl(std::move(resetPin), dfuBootPin_, ethernetBootPin_, pause_),
        [semaphore](BootModeControl* control) {
            // The delete comes before post(): the destructor lowers both boot lines while the next
            // holder is still kept out. The deleter points into the manager, which must therefore
            // outlive the handles it gave out.
            delete control;
            semaphore->post();
        });
}
