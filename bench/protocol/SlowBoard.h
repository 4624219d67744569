#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class Bx3Node;
class MountedDevice;

// A board that answers every command after a delay, one after the other,
// over loopback, and the daemon's side of it: the mounted device whose node
// ("MNT") the benchmark tree holds, and the thread that hands the board's
// answers to it, as the board link's reader does. Every command is answered
// as a GET of one property: "pr <path>.<name>=1".
class SlowBoard
{
public:
    SlowBoard();
    ~SlowBoard();
    SlowBoard(const SlowBoard&) = delete;
    SlowBoard& operator=(const SlowBoard&) = delete;

    // The device's node, to be mounted before start().
    std::shared_ptr<Bx3Node> node() const;
    // Listens on the port and connects the device to it; false on failure.
    bool start(unsigned short port, std::chrono::microseconds delay);
    void stop();

private:
    class Link;

    void answer(int fd);
    void read(int fd);

    std::unique_ptr<Link> link_;
    std::shared_ptr<MountedDevice> device_;
    std::chrono::microseconds delay_{0};
    std::atomic<bool> running_{false};
    int boardFd_ = -1;
    std::thread board_;
    std::thread reader_;
};
