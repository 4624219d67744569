/*
 * Runs the setup and kill programs to completion through one shared helper, which reports either a
 * failure to run or the program's exit status.
 */
#include "protocol/ZarnUsbHidSetupInterface.h"

#include "protocol/ControllerIdentityInterface.h"
#include "runtime/ExternalProcess.h"

#include <cstring>
#include <string>

namespace {

// The part of the path after the last slash goes ahead of args, so "/usr/bin/kill-usbhid" is
// accompanied by "kill-usbhid".
template <typename... Args>
int runAndWait(const char* program, const Args&... args)
{
    const char* slash = std::strrchr(program, '/');
    const char* name = slash != nullptr ? slash + 1 : program;
    ExternalProcess process;
    if (process.run(program, name, args...) != 0 || process.waitForExit() != 0) {
        return -1;
    }
    // Reached only when both the start and the wait returned 0, so a nonzero value here comes from
    // the program's own exit.
    return process.getLastExitStatus();
}

}  // namespace

ZarnUsbHidSetupInterface::ZarnUsbHidSetupInterface(
    const ControllerIdentityInterface* controllerIdentity)
    : identity_(controllerIdentity)
{}

int ZarnUsbHidSetupInterface::setup()
{
    // Without an identity there is no name or serial number to pass, so the program is not
    // started.
    if (identity_ == nullptr) {
        return -1;
    }
    const std::string productName = identity_->getProductName();
    const std::string serialNumber = identity_->getSerialNumberAsString();
    return runAndWait(kSetupProgram, productName, serialNumber);
}

int ZarnUsbHidSetupInterface::kill()
{
    return runAndWait(kKillProgram);
}
