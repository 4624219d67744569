/*
 * Runs queued work on a fixed set of POSIX threads. schedule queues a piece and posts the
 * semaphore; each worker loops in doWork, taking pieces until the queue is empty and then waiting
 * on the semaphore. queueLock_ guards the queue, and countLock_ guards the number of live workers,
 * which the constructor waits for and the destructor uses to wake them.
 */
#include "runtime/ThreadPool.h"

#include "runtime/ThreadList.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace bxr {
namespace async {

namespace {

// The kernel's limit for a thread name, terminator excluded.
constexpr size_t kMaxThreadNameLength = 15;
constexpr size_t kNameBufferSize = 100;

}  // namespace

ThreadPool::ThreadPool(int threads, unsigned int stackSize) : logger_("ThreadPool")
{
    logger_.terminateIf(threads <= 0, "You can not create a ThreadPool with no threads!");
    // Must follow the check above: a negative count would turn into a huge size here.
    threads_.resize(static_cast<size_t>(threads));

    sem_init(&semaphore_, 0, 1);

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        logger_.terminate("pthread_attr_init failed!");
    }
    if (stackSize != 0 && pthread_attr_setstacksize(&attributes, stackSize) != 0) {
        logger_.terminate("pthread_attr_setstacksize failed!");
    }
    for (int index = 0; index < threads; index++) {
        addThread(index, attributes, logger_);
    }
    pthread_attr_destroy(&attributes);

    for (;;) {
        {
            std::lock_guard<bxr::Mutex> guard(countLock_);
            if (runningThreads_ == threads) {
                break;
            }
        }
        // Yields with the lock released, so that starting workers can count themselves.
        std::this_thread::yield();
    }
}

ThreadPool::~ThreadPool()
{
    // Raised before the posts: a worker woken with the flag still down would find no work and wait
    // again, and the join would hang.
    stop_ = true;
    {
        std::lock_guard<bxr::Mutex> guard(countLock_);
        for (int i = 0; i < runningThreads_; i++) {
            sem_post(&semaphore_);
        }
    }
    for (pthread_t thread : threads_) {
        pthread_join(thread, nullptr);
        ThreadList::getInstance()->removeWorker(thread);
    }
    // Comes after the joins, as no worker may still be waiting on the semaphore.
    sem_destroy(&semaphore_);
}

void ThreadPool::addThread(int index, pthread_attr_t& attributes, bxr::Log::Logger& logger)
{
    pthread_t thread;
    if (pthread_create(&thread, &attributes, &ThreadPool::doWork, this) != 0) {
        logger.terminate("Thread could not created!");
    }
    threads_[static_cast<size_t>(index)] = thread;

    char name[kNameBufferSize];
    snprintf(name, sizeof(name), "C%p-%d", static_cast<void*>(this), index);
    // A 64-bit address does not fit the kernel's 15 characters; its low half
    // still tells pools apart.
    if (strlen(name) > kMaxThreadNameLength) {
        // For address 0x7f1234567890 and index 0 the full name has 17 characters; this one,
        // "C0x34567890-0", has 13.
        snprintf(name, sizeof(name), "C0x%x-%d",
                 static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(this) & 0xFFFFFFFFu),
                 index);
    }
    // With eight hex digits, an index of 1000 or more still gives 16 characters; the kernel name
    // is then left alone, but ThreadList gets the whole name.
    if (strlen(name) <= kMaxThreadNameLength) {
        pthread_setname_np(thread, name);
    }
    ThreadList::getInstance()->addWorker(thread, name);
}

void ThreadPool::schedule(std::shared_ptr<UnderlyingRunnable> runnable)
{
    std::lock_guard<bxr::RecursiveMutex> guard(queueLock_);
    // Queued before the post, so a worker woken by it finds the piece unless another has already
    // taken it.
    queue_.push(std::move(runnable));
    sem_post(&semaphore_);
}

std::shared_ptr<UnderlyingRunnable> ThreadPool::getNextRunnable()
{
    std::lock_guard<bxr::RecursiveMutex> guard(queueLock_);
    if (queue_.empty()) {
        return nullptr;
    }
    std::shared_ptr<UnderlyingRunnable> next = std::move(queue_.front());
    queue_.pop();
    return next;
}

void* ThreadPool::doWork(void* argument)
{
    ThreadPool* pool = static_cast<ThreadPool*>(argument);
    {
        std::lock_guard<bxr::Mutex> guard(pool->countLock_);
        pool->runningThreads_++;
    }
    while (!pool->stop_) {
        // Pieces taken without waiting leave their posts behind: after three in a row, up to three
        // later waits return at once before a worker sleeps.
        if (std::shared_ptr<UnderlyingRunnable> runnable = pool->getNextRunnable()) {
            runnable->run();
        } else {
            // A post consumed by a worker that found no work (one follows
            // the start) just brings it back here.
            sem_wait(&pool->semaphore_);
        }
    }
    {
        std::lock_guard<bxr::Mutex> guard(pool->countLock_);
        pool->runningThreads_--;
    }
    return nullptr;
}

}  // namespace async
}  // namespace bxr
