#pragma once

#include "fwp2/MessageHandler.h"
#include "runtime/IpV4Address.h"

// A one-shot probe: does the board at this address answer the device
// updater's mode query with a mode other than its application's?
class UpdaterModeChecker
{
public:
    static constexpr long kTimeoutSeconds = 1;

    // netnsPath may be null: the board is reached from the caller's network.
    UpdaterModeChecker(const IpV4Address& address, const char* netnsPath);
    virtual ~UpdaterModeChecker() = default;
    UpdaterModeChecker(const UpdaterModeChecker&) = delete;
    UpdaterModeChecker& operator=(const UpdaterModeChecker&) = delete;

    // One query, no repetition; no (decodable) answer within the time-out
    // is not updater mode.
    bool isInUpdaterMode();

private:
    PbFwp2Protocol::Linux::MessageHandler messageHandler_;
};
