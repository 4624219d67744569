#pragma once

// The machine's processes as /proc shows them, for tests that check what
// a daemon leaves behind.
#include <dirent.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ProcessEntry
{
    pid_t pid;
    std::string command;
    char state;
    pid_t parent;
    pid_t group;
};

// From /proc/<pid>/stat: "pid (comm) state ppid pgrp ..."; the command may
// hold blanks and parentheses, so it ends at the last ")".
inline bool readProcess(pid_t pid, ProcessEntry* entry)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text)) {
        return false;
    }
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    std::istringstream rest(text.substr(close + 1));
    entry->pid = pid;
    entry->command = text.substr(open + 1, close - open - 1);
    return static_cast<bool>(rest >> entry->state >> entry->parent >> entry->group);
}

inline std::vector<ProcessEntry> allProcesses()
{
    std::vector<ProcessEntry> processes;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return processes;
    }
    while (const dirent* item = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        ProcessEntry entry{};
        if (*end == '\0' && pid > 0 && readProcess(static_cast<pid_t>(pid), &entry)) {
            processes.push_back(entry);
        }
    }
    closedir(proc);
    return processes;
}

// A process that still runs: one that ended but is not reaped yet (its
// parent gone, the reaper not there yet) does nothing any more.
inline bool runs(const ProcessEntry& started)
{
    ProcessEntry now{};
    return readProcess(started.pid, &now) && now.command == started.command && now.state != 'Z';
}
