#pragma once

#include <unistd.h>
#include <cstdio>

// Debug trace with the process id in front, for levels up to
// kPidPrintLevel; the daemon's traces use level 1 and so print nothing.
constexpr int kPidPrintLevel = 0;

template <int N, typename... Args>
void pidprint(const char* format, Args... args)
{
    if constexpr (N <= kPidPrintLevel) {
        std::printf("[%d] ", static_cast<int>(getpid()));
        std::printf(format, args...);
    } else {
        static_cast<void>(format);
        (static_cast<void>(args), ...);
    }
}
