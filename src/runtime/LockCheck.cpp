#include "runtime/LockCheck.h"

#include <cstdio>

// Last: it retires <cassert>'s assert macro.
#include "runtime/OsSystem.h"

#ifdef NDEBUG
std::atomic<bool> LockCheck::checking{false};
#else
std::atomic<bool> LockCheck::checking{true};
#endif

void LockCheck::fail(const char* what, const char* role)
{
    char text[160];
    std::snprintf(text, sizeof text, "Lock %s: %s", what, role != nullptr ? role : "");
    Os::System::error(text);
}
