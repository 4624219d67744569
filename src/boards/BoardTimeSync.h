#pragma once

#include "runtime/FileDescriptor.h"

#include <cstdint>
#include <memory>

class Timer;

// Carries the controller's clock to the boards: every 10 s a 6-byte UDP
// broadcast to 172.16.255.255:6123, 0x01, the monotonic millisecond count
// (32 bits, little-endian), 0x00. No answer is expected. The board manager
// calls processTimeSync on every pass of its loop; a datagram goes out on
// the first pass after each multiple of 10 s of the clock (a boundary that
// a late pass skips is not made up).
class BoardTimeSync
{
public:
    static constexpr unsigned short kPort = 6123;
    static constexpr const char* kBroadcastAddress = "172.16.255.255";
    static constexpr uint32_t kPeriodMs = 10000;
    static constexpr unsigned int kDatagramSize = 6;

    // The clock is not owned; null means the monotonic clock.
    explicit BoardTimeSync(Timer* clock = nullptr);
    ~BoardTimeSync();
    BoardTimeSync(const BoardTimeSync&) = delete;
    BoardTimeSync& operator=(const BoardTimeSync&) = delete;

    void setClock(Timer* clock);

    // The broadcast socket, made inside the namespace (null: the caller's
    // own network) on a thread of its own, so that the caller stays in its
    // network. 0, or -1 without a socket; the schedule runs either way.
    [[nodiscard]] int init(const char* namespacePath);
    void processTimeSync();

    uint32_t getLastMark() const { return lastMark_; }
    bool hasSocket() const { return socket_ != nullptr; }

private:
    // The socket as init wants it, or -1.
    static int openSocket();

    Timer* clock_;
    uint32_t lastMark_ = 0;
    std::unique_ptr<FileDescriptor> socket_;
};
