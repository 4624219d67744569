#pragma once

#include "fwp2/MessageHandler.h"
#include "runtime/FileDescriptor.h"
#include "runtime/IpV4Address.h"

#include <cstdint>
#include <memory>

// The UDP transport of the device-updater client: one socket connected to
// a board's port, so sends need no address and only the board's datagrams
// (from that address and port) are received, each wait bounded by the
// receive time-out.
//
// With a namespace file the socket is made inside that network namespace
// on a short-lived thread: the calling thread stays in its own network. A
// namespace that cannot be entered, or a socket or option that cannot be
// made, leaves the transport without a socket (one log line): every send
// and receive then fails, and the handler gives empty replies. Never a
// socket in the caller's network instead.
class Udptransceiver : public PbFwp2Protocol::Linux::MessageHandler::CommunicationInterface
{
public:
    // netnsPath may be null: the socket is made in the caller's network.
    Udptransceiver(const IpV4Address& address, std::uint16_t port, const char* netnsPath,
                   long timeoutSeconds);
    ~Udptransceiver() override;

    // The bytes sent, or -1.
    int send(const char* data, unsigned size) override;
    // The datagram's length, or -1 after the time-out, on an error (a
    // refused port among them) or without a socket.
    int receive(char* buffer, unsigned capacity) override;

    bool hasSocket() const { return socket_ != nullptr; }

private:
    // Null when the socket could not be made.
    static std::unique_ptr<FileDescriptor> makeSocket(const char* netnsPath);
    bool configure(long timeoutSeconds);

    std::unique_ptr<FileDescriptor> socket_;
    IpV4Address address_;
    std::uint16_t port_;
};
