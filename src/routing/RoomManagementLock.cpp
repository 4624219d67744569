#include "routing/RoomManagementLock.h"

#include <cerrno>

RoomManagementLock roommgm_lock;

int RoomManagementLock::lock()
{
    const int result = RecursiveMutex::lock();
    if (result == 0 && depth_++ == 0) {
        owner_.store(std::this_thread::get_id());
    }
    return result;
}

int RoomManagementLock::unlock()
{
    // Anybody but the owner is refused as the mutex would refuse them, but
    // before the mutex is touched: unlocking from a thread that does not
    // hold it is a fault in itself (the thread sanitizer reports it).
    if (!isHeldByCurrentThread()) {
        return EPERM;
    }
    if (--depth_ == 0) {
        owner_.store(std::thread::id());
    }
    return RecursiveMutex::unlock();
}

bool RoomManagementLock::isHeldByCurrentThread() const
{
    return owner_.load() == std::this_thread::get_id();
}
