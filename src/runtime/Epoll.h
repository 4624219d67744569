#pragma once

#include "runtime/FileDescriptor.h"

#include <sys/epoll.h>

#include <cstdint>
#include <map>
#include <utility>

// An epoll set over FileDescriptor objects, which it only refers to.
// Belongs to the one thread that waits on it.
class Epoll
{
public:
    static constexpr int kMaxEvents = 64;

    // The result of one wait, valid until the next wait on the same set.
    class Events
    {
    public:
        Events(Epoll* epoll, int count) : epoll_(epoll), count_(count) {}

        // (null, 0) once every ready entry has been seen, or after a failed
        // wait. An entry whose descriptor was removed since the wait is
        // skipped: its object may be gone.
        std::pair<FileDescriptor*, uint32_t> current() const;
        void step();
        // The wait failed (errno tells why).
        bool failed() const { return count_ < 0; }

    private:
        int nextRegistered(int from) const;

        Epoll* epoll_;
        int count_;
        int index_ = 0;
    };

    Epoll();
    ~Epoll();
    Epoll(const Epoll&) = delete;
    Epoll& operator=(const Epoll&) = delete;

    [[nodiscard]] bool add(FileDescriptor* descriptor, int events);
    // The events of a descriptor already in the set; errors and hang-ups
    // are reported whatever the mask.
    [[nodiscard]] bool modify(FileDescriptor* descriptor, int events);
    bool remove(FileDescriptor* descriptor);
    Events wait(int timeoutMs);

private:
    int fd_;
    epoll_event ready_[kMaxEvents];
    std::map<int, FileDescriptor*> registered_;
};
