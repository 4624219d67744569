/*
 * Keeps the registry of threads and renders it as a text table. Thread objects enter in their
 * constructor and leave at the start of their base destructor; ThreadPool adds its plain workers
 * as it creates them and removes them after joining. Changes take the lock for writing and walks
 * take it for reading, so a Thread's base part outlives any walk that is using its pointer.
 */
#include "runtime/ThreadList.h"

#include "runtime/Thread.h"

#include <cstdio>
#include <cstring>

ThreadList* ThreadList::getInstance()
{
    static ThreadList instance;
    return &instance;
}

void ThreadList::addThread(Thread* thread)
{
    ReadWriteLock::WriteLockGuard guard(lock_);
    threads_.insert(thread);
}

void ThreadList::removeThread(Thread* thread)
{
    ReadWriteLock::WriteLockGuard guard(lock_);
    threads_.erase(thread);
}

void ThreadList::addWorker(pthread_t worker, const char* name)
{
    ReadWriteLock::WriteLockGuard guard(lock_);
    workers_.push_back(Worker{worker, name != nullptr ? name : ""});
}

void ThreadList::removeWorker(pthread_t worker)
{
    ReadWriteLock::WriteLockGuard guard(lock_);
    for (auto it = workers_.begin(); it != workers_.end(); ++it) {
        // pthread_t is an opaque type, so handles are compared with pthread_equal rather than ==.
        if (pthread_equal(it->handle, worker) != 0) {
            workers_.erase(it);
            return;
        }
    }
}

const char* ThreadList::getThreadStateName(Thread* thread)
{
    if (!thread->isRunning()) {
        return "Stopped";
    }
    return thread->hasTimedOut() ? "Timed out" : "Running";
}

unsigned int ThreadList::getThreadList(char* buffer, unsigned int size)
{
    // There is no room even for the terminator, and size - 1 below would wrap.
    if (size == 0) {
        return 0;
    }
    ReadWriteLock::ReadLockGuard guard(lock_);
    unsigned int used = 0;
    // snprintf returns what it wanted to write: a piece that did not fit
    // fills the rest of the buffer and ends the table.
    auto append = [&](int wanted) {
        // With size 60 the 38-character header leaves 22; a 37-character row does not fit, so 21
        // characters and the terminator are written and used becomes 59.
        if (wanted < 0 || static_cast<unsigned int>(wanted) >= size - used) {
            used = size - 1;
            return false;
        }
        used += static_cast<unsigned int>(wanted);
        return true;
    };
    if (append(std::snprintf(buffer, size, "\n%-16s %-10s %8s\n", "Name", "State", "Max"))) {
        for (Thread* thread : threads_) {
            char name[Thread::kNameSize + 1] = {};
            thread->getName(name, sizeof(name));
            const int row = std::snprintf(buffer + used, size - used, "%-16s %-10s %8d\n", name,
                                          getThreadStateName(thread),
                                          static_cast<int>(thread->getMaxSignalInterval()));
            if (!append(row)) {
                return static_cast<unsigned int>(std::strlen(buffer));
            }
        }
        for (const Worker& worker : workers_) {
            // Pool workers can be registered with names longer than 15 characters; the precision
            // cuts them so the columns stay aligned.
            const int row = std::snprintf(buffer + used, size - used, "%-16.15s %-10s %8d\n",
                                          worker.name.c_str(), "Running", 0);
            if (!append(row)) {
                break;
            }
        }
    }
    // Measured rather than taken from used, which is also set to size - 1 when snprintf fails.
    return static_cast<unsigned int>(std::strlen(buffer));
}

bool ThreadList::hasThreadTimedOut()
{
    ReadWriteLock::ReadLockGuard guard(lock_);
    for (Thread* thread : threads_) {
        if (thread->isRunning() && thread->hasTimedOut()) {
            return true;
        }
    }
    return false;
}

void ThreadList::generateBacktrace()
{
    ReadWriteLock::ReadLockGuard guard(lock_);
    for (Thread* thread : threads_) {
        // Each running thread costs a 100 ms pause under the read lock, so ten of them hold up
        // creating or destroying a Thread for about a second.
        thread->generateBacktrace();
    }
}

unsigned int ThreadList::getThreadCount()
{
    ReadWriteLock::ReadLockGuard guard(lock_);
    return static_cast<unsigned int>(threads_.size());
}

unsigned int ThreadList::getRunningThreadCount()
{
    ReadWriteLock::ReadLockGuard guard(lock_);
    unsigned int running = 0;
    for (Thread* thread : threads_) {
        if (thread->isRunning()) {
            ++running;
        }
    }
    return running;
}
