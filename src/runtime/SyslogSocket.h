#pragma once

#include "runtime/UnixDomainSocket.h"

#include <sys/un.h>

// The log pool's datagram socket towards the syslog reader. Logging must
// never stall its caller and must outlive a restarted reader, so every
// datagram is sent without blocking and addressed to the path by name: a
// reader that re-created its socket is found again, a full or missing one
// loses the message.
class SyslogSocket : public UnixDomainSocket
{
public:
    // Asked for the unread datagrams (the kernel doubles it): some 4,000
    // lines, as many as a datagram queue of the usual length holds.
    static constexpr int kSendBufferBytes = 2 * 1024 * 1024;

    SyslogSocket();

    // Remembers the path for every later datagram, then connects as a
    // UnixDomainSocket does.
    [[nodiscard]] int connect(const char* path) override;

    // One datagram; -1 with errno when it could not be queued at once.
    [[nodiscard]] int write(const void* data, unsigned int length) override;

private:
    sockaddr_un address_;
};
