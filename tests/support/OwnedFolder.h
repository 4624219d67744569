#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A folder of a test program's own under /tmp, made from a mkdtemp pattern,
// with an "owner.lock" in it that the program holds locked (flock) for the
// rest of its life. A folder whose lock nobody holds belongs to a program
// that was killed before it could remove it: tools/test removes those, and
// only those (a folder without the file is not known to be ours). The lock
// file is made under another name and renamed in once locked, so that it is
// never found unlocked while its program lives. It holds the program's pid
// and the run of tools/test it belongs to (ZARN_TEST_RUN), by which
// tools/test tells its own run's leftovers. Empty when it could not be made.
inline std::string makeOwnedFolder(const std::string& pattern)
{
    std::string path = pattern;
    if (mkdtemp(&path[0]) == nullptr) {
        return "";
    }
    const std::string making = path + "/owner.lock.new";
    // Held open, never closed: the lock lasts as long as the program.
    const int lock = open(making.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (lock >= 0 && flock(lock, LOCK_EX) == 0) {
        const char* run = std::getenv("ZARN_TEST_RUN");
        const std::string owner =
            std::to_string(getpid()) + " " + (run != nullptr ? run : "") + "\n";
        ssize_t ignored = write(lock, owner.data(), owner.size());
        static_cast<void>(ignored);
        std::rename(making.c_str(), (path + "/owner.lock").c_str());
    }
    return path;
}
