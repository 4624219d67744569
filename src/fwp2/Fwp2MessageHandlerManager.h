#pragma once

#include "fwp2/MessageHandler.h"
#include "runtime/IpV4Address.h"

#include <cstdint>
#include <memory>
#include <string>

// The pool of device-updater sessions: each a message handler over a UDP
// transport of its own to a board's port 50000. The pool caps the live
// sessions (an acquisition waits, without a time-out, while all are taken),
// gives each the lowest free id from 1, and hands it out through a shared
// handle whose last release closes the socket and frees the slot.
//
// The book-keeping is shared with the handles, so a handle that outlives
// the pool still releases safely.
class Fwp2MessageHandlerManager
{
public:
    static constexpr std::uint16_t kUpdaterPort = 50000;
    static constexpr long kReceiveTimeoutSeconds = 3;

    class MessageHandlerSession
    {
    public:
        MessageHandlerSession(std::uint32_t sessionId, const IpV4Address& address,
                              const char* netnsPath);
        virtual ~MessageHandlerSession();
        MessageHandlerSession(const MessageHandlerSession&) = delete;
        MessageHandlerSession& operator=(const MessageHandlerSession&) = delete;

        std::uint32_t getSessionId() const { return sessionId_; }

        // Steps send through it directly.
        PbFwp2Protocol::Linux::MessageHandler messageHandler;

    private:
        const std::uint32_t sessionId_;
    };

    // netnsPath (copied; null: the callers' network) is where every
    // session's socket is made.
    Fwp2MessageHandlerManager(unsigned poolSize, const char* netnsPath);
    virtual ~Fwp2MessageHandlerManager();
    Fwp2MessageHandlerManager(const Fwp2MessageHandlerManager&) = delete;
    Fwp2MessageHandlerManager& operator=(const Fwp2MessageHandlerManager&) = delete;

    // Waits for a free slot, then opens a session to the board.
    std::shared_ptr<MessageHandlerSession> acquireNewFwp2MessageHandler(const IpV4Address& address);

    // The lowest id of 1 or more that no live session holds.
    std::uint32_t getSessionId() const;

    // Where the sessions' sockets are made; null: the callers' network.
    const char* getNetnsPath() const { return hasNetns_ ? netnsPath_.c_str() : nullptr; }

private:
    struct Pool;

    const std::shared_ptr<Pool> pool_;
    const bool hasNetns_;
    const std::string netnsPath_;
};
