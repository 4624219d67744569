/*
 * Waits on descriptors with epoll and leads each ready entry back to its FileDescriptor object.
 * The kernel carries only the descriptor number; registered_ turns it into the object, so an entry
 * removed after the wait no longer resolves. A wait fills the shared ready_ array, which Events
 * then walks with current and step.
 */
#include "runtime/Epoll.h"

#include <unistd.h>

Epoll::Epoll() : fd_(epoll_create1(EPOLL_CLOEXEC)), ready_{} {}

Epoll::~Epoll()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool Epoll::add(FileDescriptor* descriptor, int events)
{
    const int fd = descriptor->getRawFileDescriptor();
    epoll_event event{};
    event.events = static_cast<uint32_t>(events);
    event.data.fd = fd;
    // The map follows only once the kernel accepts, so a refused add leaves an earlier entry for
    // the same number in place.
    if (epoll_ctl(fd_, EPOLL_CTL_ADD, fd, &event) != 0) {
        return false;
    }
    registered_[fd] = descriptor;
    return true;
}

bool Epoll::modify(FileDescriptor* descriptor, int events)
{
    const int fd = descriptor->getRawFileDescriptor();
    auto entry = registered_.find(fd);
    // The same number may be registered for another object, whose mask must not change.
    if (entry == registered_.end() || entry->second != descriptor) {
        return false;
    }
    epoll_event event{};
    event.events = static_cast<uint32_t>(events);
    event.data.fd = fd;
    return epoll_ctl(fd_, EPOLL_CTL_MOD, fd, &event) == 0;
}

bool Epoll::remove(FileDescriptor* descriptor)
{
    const int fd = descriptor->getRawFileDescriptor();
    const bool removed = epoll_ctl(fd_, EPOLL_CTL_DEL, fd, nullptr) == 0;
    // Forgotten even when the kernel refuses (a descriptor closed before its
    // removal is already out of the set): the caller is about to free it.
    auto entry = registered_.find(fd);
    if (entry != registered_.end() && entry->second == descriptor) {
        registered_.erase(entry);
    }
    return removed;
}

Epoll::Events Epoll::wait(int timeoutMs)
{
    return Events(this, epoll_wait(fd_, ready_, kMaxEvents, timeoutMs));
}

int Epoll::Events::nextRegistered(int from) const
{
    int index = from;
    while (index < count_ && epoll_->registered_.count(epoll_->ready_[index].data.fd) == 0) {
        ++index;
    }
    return index;
}

std::pair<FileDescriptor*, uint32_t> Epoll::Events::current() const
{
    const int index = nextRegistered(index_);
    if (index >= count_) {
        return {nullptr, 0};
    }
    const epoll_event& event = epoll_->ready_[index];
    return {epoll_->registered_.at(event.data.fd), event.events};
}

void Epoll::Events::step()
{
    // Skips removed entries as current does: with index_ 0 and entry 0 removed, entry 1 is
    // consumed and index_ becomes 2.
    const int index = nextRegistered(index_);
    if (index < count_) {
        index_ = index + 1;
    }
}
