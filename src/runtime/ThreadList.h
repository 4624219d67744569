#pragma once

#include "runtime/ReadWriteLock.h"

#include <pthread.h>

#include <set>
#include <string>
#include <vector>

class Thread;

// Registry of every Thread object, for the thread table and diagnostics.
// Listing follows pointer order. The workers of the thread pools are plain
// POSIX threads; they are listed after the Thread objects, in order of
// registration, always as running.
class ThreadList
{
public:
    // What the daemon's main loop hands to getThreadList.
    static constexpr unsigned int kListBufferSize = 4096;

    static ThreadList* getInstance();
    // Tests build their own registry to start from an empty one.
    ThreadList() = default;
    ThreadList(const ThreadList&) = delete;
    ThreadList& operator=(const ThreadList&) = delete;

    void addThread(Thread* thread);
    void removeThread(Thread* thread);
    void addWorker(pthread_t worker, const char* name);
    void removeWorker(pthread_t worker);

    // The table as text, cut at the end of the buffer (always terminated);
    // returns its length.
    unsigned int getThreadList(char* buffer, unsigned int size);
    static const char* getThreadStateName(Thread* thread);

    bool hasThreadTimedOut();
    void generateBacktrace();
    unsigned int getThreadCount();
    unsigned int getRunningThreadCount();

private:
    ReadWriteLock lock_;
    std::set<Thread*> threads_;
    struct Worker
    {
        pthread_t handle;
        std::string name;
    };
    std::vector<Worker> workers_;
};
