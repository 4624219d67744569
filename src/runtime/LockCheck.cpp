#include "runtime/LockCheck.h"

#include <cstdio>

// Last: it retires <cassert>'s assert macro.
#include "runtime/OsSystem.h"

#ifdef NDEBUG
std::atomic<bool> LockCheck::checking{false};
#else
std::atomic<bool> LockCheck::checking{true};
#endif

namespace {

// More placed locks at once than the orders have places means a lock that
// is never released, or one place nesting without bound.
constexpr unsigned kMaxHeld = 32;

struct HeldLock
{
    LockPlace place;
    const void* lock;
};

// The placed locks the thread holds, in the order it took them.
thread_local HeldLock held[kMaxHeld];
thread_local unsigned heldCount = 0;

}  // namespace

void LockCheck::fail(const char* what, const char* role)
{
    char text[160];
    std::snprintf(text, sizeof text, "Lock %s: %s", what, role != nullptr ? role : "");
    Os::System::error(text);
}

void LockCheck::checkOrder(LockPlace place)
{
    for (unsigned i = 0; i < heldCount; ++i) {
        if (held[i].place > place) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "Lock taken against the lock order: %s, while %s is held",
                          lockPlaceName(place), lockPlaceName(held[i].place));
            Os::System::error(text);
        }
    }
}

void LockCheck::remember(LockPlace place, const void* lock)
{
    if (heldCount == kMaxHeld) {
        fail("count beyond the lock orders' places", lockPlaceName(place));
    }
    held[heldCount++] = {place, lock};
}

void LockCheck::forget(const void* lock)
{
    // The latest first: locks are mostly released in the reverse order. Not
    // found: it was taken while the checks were off.
    for (unsigned i = heldCount; i-- > 0;) {
        if (held[i].lock == lock) {
            for (unsigned j = i + 1; j < heldCount; ++j) {
                held[j - 1] = held[j];
            }
            --heldCount;
            return;
        }
    }
}
