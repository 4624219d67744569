#pragma once

#include "runtime/RecursiveMutex.h"

// A recursive mutex that knows which thread holds it, so that code relying
// on its caller holding the lock can check it instead of trusting a comment,
// and that stands first in a switch's lock order.
class RoomManagementLock : public RecursiveMutex
{
public:
    RoomManagementLock() : RecursiveMutex(LockPlace::switching) {}
};

// The routing engine's switching lock: every switching command of every room
// and layer, every assign-list change and the destination connection status
// text hold it, so two commands never interleave. It comes before any
// physical crosspoint's mutex in the lock order. It lives as long as the
// process.
extern RoomManagementLock roommgm_lock;
