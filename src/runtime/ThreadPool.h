#pragma once

#include <pthread.h>
#include <semaphore.h>
#include <atomic>
#include <memory>
#include <queue>
#include <vector>

#include "runtime/BxrLogger.h"
#include "runtime/BxrMutex.h"
#include "runtime/BxrRecursiveMutex.h"
#include "runtime/UnderlyingRunnable.h"

namespace bxr {
namespace async {

// A fixed set of POSIX worker threads, made at construction, that run queued
// work first in, first out; with one worker the work runs strictly in order.
// Workers are named "C<pool address>-<index>"; they are not Thread objects,
// but the thread table lists them (ThreadList::addWorker) while they live.
class ThreadPool
{
public:
    // Returns once every worker runs. A stack size of 0 keeps the system's
    // default. Set-up failures (no workers, attributes, thread creation) end
    // the process through the "ThreadPool" logger.
    ThreadPool(int threads, unsigned int stackSize);
    // Stops and joins every worker; work still queued is released unrun.
    virtual ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Any thread.
    void schedule(std::shared_ptr<UnderlyingRunnable> runnable);

    // True once destruction has begun: running work may end early.
    bool stopping() const { return stop_.load(); }

private:
    static void* doWork(void* pool);
    std::shared_ptr<UnderlyingRunnable> getNextRunnable();
    void addThread(int index, pthread_attr_t& attributes, bxr::Log::Logger& logger);

    std::queue<std::shared_ptr<UnderlyingRunnable>> queue_;
    std::atomic<bool> stop_{false};
    int runningThreads_ = 0;
    // Posted once per scheduled piece of work (and once at the start): a
    // worker that finds the queue empty waits here.
    sem_t semaphore_;
    std::vector<pthread_t> threads_;
    bxr::RecursiveMutex queueLock_;
    bxr::Mutex countLock_;
    bxr::Log::Logger logger_;
};

}  // namespace async
}  // namespace bxr
