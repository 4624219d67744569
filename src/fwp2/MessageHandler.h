#pragma once

#include "fwp2/CommandBase.h"
#include "fwp2/PbResponseBase.h"
#include "runtime/RecursiveMutex.h"

namespace PbFwp2Protocol {
namespace Linux {

// The client of a board's updater: one request datagram out, one reply
// datagram in, under a lock of its own so that exchanges of several threads
// on one transport never interleave. No retry and no matching of replies to
// requests: the next datagram the transport delivers is the reply, so a
// reply that came too late answers the next exchange.
class MessageHandler
{
public:
    // A datagram transport that bounds its own wait.
    class CommunicationInterface
    {
    public:
        virtual ~CommunicationInterface() = default;
        // One datagram; the handler does not look at the result.
        virtual int send(const char* data, unsigned size) = 0;
        // One datagram, cut to the capacity: its byte count, or negative
        // when none came in time or the receive failed.
        virtual int receive(char* buffer, unsigned capacity) = 0;
    };

    // The largest reply taken; a longer one is cut to this.
    static constexpr unsigned kReceiveBufferSize = 1024;

    // Owns the transport; a null transport stops the process.
    explicit MessageHandler(CommunicationInterface* transport);
    virtual ~MessageHandler();
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // The caller keeps the command. An empty reply when nothing (or nothing
    // decodable) came back.
    Response::PbResponseBase sendCommandSync(Command::CommandBase* command);

private:
    RecursiveMutex lock_;
    CommunicationInterface* transport_;
};

}  // namespace Linux
}  // namespace PbFwp2Protocol
