#pragma once

#include "runtime/RecursiveMutex.h"
#include "runtime/TcpConnectorStream.h"

// A board's connection, opened and closed many times while other threads
// may be about to use it (a command's sender writes, the link reader reads).
// A closed descriptor's number is soon another file's; so every read,
// write, open and close runs whole under the stream's lock, and after a
// close the number is gone from here before anyone else can get it again.
//
// The socket is non-blocking: a read or write never holds the lock long.
class BoardStream : public TcpConnectorStream
{
public:
    BoardStream(const SocketAddress* target, const char* netnsPath);
    ~BoardStream() override;

    // Enters the namespace, then a fresh non-blocking socket (an open one is
    // closed first); -1 on failure, with nothing open.
    [[nodiscard]] int init() override;
    [[nodiscard]] int connect();
    [[nodiscard]] int read(void* buffer, unsigned int length) override;
    [[nodiscard]] int write(const void* data, unsigned int length) override;
    int close() override;
    // The socket's pending error (SO_ERROR) into error; -1 when it cannot be
    // read.
    [[nodiscard]] int getPendingError(int* error);
    // True when the board hung up or the connection failed (or none is
    // open), whether or not the link reader saw it yet.
    bool isHungUp();
    // Waits up to timeoutMs for the connection attempt to end: true when
    // the socket became writable.
    bool waitWritable(int timeoutMs);

private:
    // Recursive: the base's open closes through close().
    RecursiveMutex mutex_{LockPlace::boardStream};
};
