#pragma once

#include <atomic>
#include <thread>

// The floor the BX3 server is measured against: one thread, one epoll
// descriptor, on loopback. Every received line is answered with the same
// 40-byte line; a line that starts with "SET" is answered on every
// connection instead (the fan-out of a change). Replies to one read leave
// in one write, and what a peer does not take is dropped: a floor, not a
// server.
class FloorLineServer
{
public:
    static constexpr unsigned int kReplyLength = 40;
    static constexpr const char* kThreadName = "Floor";

    FloorLineServer() = default;
    ~FloorLineServer();
    FloorLineServer(const FloorLineServer&) = delete;
    FloorLineServer& operator=(const FloorLineServer&) = delete;

    // Listens on 127.0.0.1:port and starts the thread; false on failure.
    bool start(unsigned short port);
    void stop();

private:
    void run();

    int listener_ = -1;
    int epoll_ = -1;
    int wakeUp_ = -1;
    std::atomic<bool> running_{false};
    std::thread thread_;
};
