/*
 * Holds the parts of a step that need no template: the value checks, the cancel flag, the clearing
 * of the status text and the pause.
 */
#include "update/Step.h"

#include "runtime/LockGuard.h"
#include "runtime/OsSystem.h"

#include <chrono>
#include <thread>

Step::Step(Log* log, const char* workDirectory, const IpV4Address& address,
           const char* packageFolderPath, const char* boardsFolderPath, const char* versionFilePath)
    : log_(log),
      address_(address),
      workDirectory_(workDirectory),
      packageFolderPath_(packageFolderPath),
      boardsFolderPath_(boardsFolderPath),
      versionFilePath_(versionFilePath),
      description_("(" + address.getAsString() + ")")
{}

Step::~Step() = default;

void Step::checkStateValue(uint8_t retryCount, uint32_t waitTimeMs)
{
    // Applies when a State is constructed; counting down may take retryCount to 0 later.
    Os::System::verify(waitTimeMs > 0, "WaitTime must be greater then zero!");
    Os::System::verify(retryCount > 0, "RetryCount must be greater then zero!");
}

void Step::setCancel()
{
    // Only the flag is set: stateLoop tests it after a state returns, so a running state or pause
    // is not cut short.
    LockGuard guard(mutex_);
    canceled_ = true;
}

bool Step::isCanceled() const
{
    LockGuard guard(mutex_);
    return canceled_;
}

void Step::clearStatusMessage()
{
    statusMessage(std::string());
}

void Step::pause(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
