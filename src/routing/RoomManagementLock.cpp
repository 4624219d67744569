#include "routing/RoomManagementLock.h"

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
    // Only the owner may count down; the mutex itself refuses anybody else.
    if (isHeldByCurrentThread() && --depth_ == 0) {
        owner_.store(std::thread::id());
    }
    return RecursiveMutex::unlock();
}

bool RoomManagementLock::isHeldByCurrentThread() const
{
    return owner_.load() == std::this_thread::get_id();
}
