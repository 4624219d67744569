#pragma once

#include "support/WaitTimeout.h"

#include <string>

// The far end of a test connection: a plain blocking socket, written and
// read with the system calls, so that the classes under test are checked
// against something they did not make themselves.
class TcpTestPeer
{
public:
    TcpTestPeer() = default;
    ~TcpTestPeer();
    TcpTestPeer(const TcpTestPeer&) = delete;
    TcpTestPeer& operator=(const TcpTestPeer&) = delete;

    // Connects to 127.0.0.1:port; errno is kept on failure.
    bool connectTo(unsigned short port);
    // Connects to the dotted IPv4 address and port.
    bool connectTo(const char* address, unsigned short port);
    bool isConnected() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    bool send(const std::string& data);
    // Reads until `length` bytes have come, the peer closes or the
    // time-out passes; returns what came.
    std::string receive(unsigned int length, int timeoutMs = kTestWaitMs);
    // Reads until the text ends with `suffix`.
    std::string receiveUntil(const std::string& suffix, int timeoutMs = kTestWaitMs);
    // True when the connection ends (FIN or reset) within the time-out;
    // `reset` tells which.
    bool waitForEnd(bool* reset = nullptr, int timeoutMs = kTestWaitMs);
    // Sends FIN and keeps reading.
    void shutdownWrite();
    void close();
    // Closes with a reset instead of FIN, as a peer that aborts does.
    void reset();

private:
    int fd_ = -1;
};
