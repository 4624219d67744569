#pragma once

#include <functional>

// Moves the calling thread into the network namespace of a namespace file
// (such as /var/run/netns/user or /proc/<pid>/ns/net). Threads created by it
// afterwards start in that namespace; leaving it is never done.
class NetworkNamespace
{
public:
    // 0, or -1 with errno set when the file cannot be opened or is not a
    // network namespace the thread may enter. The thread's namespace is
    // unchanged on failure.
    [[nodiscard]] static int enter(const char* path);

    enum class Entry { entered, notOpened, refused };
    // As enter, telling a file that cannot be opened (the thread stays where
    // it is) from one that opened but could not be entered; errno is set
    // unless entered.
    [[nodiscard]] static Entry tryEnter(const char* path);

    // Runs the work on a short-lived thread that entered the namespace
    // first, and waits for it: a socket made there belongs to that network
    // while the caller stays where it is. 0, or -1 with errno set (the work
    // did not run) when the namespace cannot be entered.
    [[nodiscard]] static int runInside(const char* path, const std::function<void()>& work);
};
