#pragma once

#include <dirent.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

// The kernel's id of the calling thread, for isBlocked().
inline pid_t currentThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Whether the thread of this process sleeps in the kernel (on a lock, a
// condition, a select or a read), as /proc shows it: state S or D. A thread
// that runs, or waits for a core, is not blocked. A test that must know that
// another thread has reached its wait waits for this instead of sleeping
// "long enough"; the thread must have no other place to block at that point.
inline bool isBlocked(pid_t tid)
{
    if (tid <= 0) {
        return false;
    }
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // "tid (name) state ...": the name may hold spaces and parentheses.
    const std::string::size_type end = line.rfind(')');
    if (end == std::string::npos || end + 2 >= line.size()) {
        return false;
    }
    const char state = line[end + 2];
    return state == 'S' || state == 'D';
}

// The id of the one thread of this process with that kernel name, 0 when
// there is none or more than one.
inline pid_t threadNamed(const std::string& name)
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return 0;
    }
    pid_t found = 0;
    int matches = 0;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string threadName;
        if (std::getline(comm, threadName) && threadName == name) {
            found = static_cast<pid_t>(std::stol(entry->d_name));
            ++matches;
        }
    }
    ::closedir(tasks);
    return matches == 1 ? found : 0;
}
