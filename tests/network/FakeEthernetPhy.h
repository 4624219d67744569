/*
 * Plays a PHY from member variables, with no bus behind it. setLink() prepares a status, and the
 * next successful updateLinkStatus() makes it current, so getLinkStatus() shows what the last poll
 * saw. The failure flags turn the answers into kAccessFailed.
 */
#pragma once

// A PHY whose link the test sets and whose failures it chooses; it records
// what the node asks of it. Guarded, since the link polling reads it on its
// own thread.
#include "network/BasicEthernetPhy.h"

#include <mutex>
#include <string>
#include <vector>

class FakeEthernetPhy : public BasicEthernetPhy
{
public:
    // A null bus will do, as the overrides below work on members alone.
    FakeEthernetPhy() : BasicEthernetPhy(nullptr, 0, 1000, false) {}

    void setLink(bool up, uint16_t speed, bool fullDuplex)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Two calls between two updates leave just the later status to be seen.
        next_.linkUp = up;
        next_.speed = speed;
        next_.fullDuplex = fullDuplex;
    }
    void failUpdates(bool fail)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        failUpdates_ = fail;
    }

    ErrorCode updateLinkStatus() override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Counted ahead of the failure check, so failed polls count too.
        ++updates_;
        if (failUpdates_) {
            // A failed update drops the link but keeps the last speed and duplex. next_ stays
            // untouched, so the first good update brings the prepared link.
            status_.linkUp = false;
            return ErrorCode(kAccessFailed);
        }
        status_ = next_;
        return ErrorCode::ok;
    }
    EthernetLinkStatus getLinkStatus() override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return status_;
    }
    ErrorCode setPowerDown(bool on) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Recorded before the failure check, so a refused attempt shows up as well.
        calls.push_back(std::string("setPowerDown ") + (on ? "1" : "0"));
        if (failPowerDown) {
            return ErrorCode(kAccessFailed);
        }
        powerDown = on;
        return ErrorCode::ok;
    }
    ErrorCode getPowerDown(bool* on) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (failPowerDown) {
            return ErrorCode(kAccessFailed);
        }
        *on = powerDown;
        return ErrorCode::ok;
    }
    ErrorCode setPhyMode(bool autonegotiation, bool fullDuplex, uint16_t speed) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The flags print as 1 or 0: (true, false, 100) is recorded as "setPhyMode 1 0 100".
        calls.push_back("setPhyMode " + std::to_string(autonegotiation) + " " +
                        std::to_string(fullDuplex) + " " + std::to_string(speed));
        return failMode ? ErrorCode(kAccessFailed) : ErrorCode(ErrorCode::ok);
    }

    unsigned updates()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return updates_;
    }

    // Set before the code under test runs.
    bool powerDown = false;
    bool failPowerDown = false;
    bool failMode = false;
    std::vector<std::string> calls;

private:
    std::mutex mutex_;
    EthernetLinkStatus next_;
    bool failUpdates_ = false;
    unsigned updates_ = 0;
};
