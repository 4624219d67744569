#pragma once

// Moves the calling thread into the network namespace of a namespace file
// (such as /var/run/netns/user or /proc/<pid>/ns/net). Threads created by it
// afterwards start in that namespace; leaving it is never done.
class NetworkNamespace
{
public:
    // 0, or -1 with errno set when the file cannot be opened or is not a
    // network namespace the thread may enter. The thread's namespace is
    // unchanged on failure.
    static int enter(const char* path);
};
