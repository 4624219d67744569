#pragma once

#include "runtime/FileDescriptorReadWrite.h"

// A datagram socket connected to a local path; one datagram per read or
// write.
class UnixDomainSocket : public FileDescriptorReadWrite
{
public:
    // Longest path a sockaddr_un holds; longer paths are cut.
    static constexpr unsigned kMaxPathLength = 107;

    using FileDescriptorReadWrite::FileDescriptorReadWrite;

    // Opens the socket unless it is open already (connecting again keeps
    // the descriptor), then connects it; on a failing connect the socket
    // stays open. Returns connect's result.
    [[nodiscard]] virtual int connect(const char* path);
};
