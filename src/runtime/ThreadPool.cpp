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

ThreadPool::ThreadPool(int threads, unsigned int stackSize) : m_logger("ThreadPool")
{
    m_logger.terminateIf(threads <= 0, "You can not create a ThreadPool with no threads!");
    m_threads.resize(static_cast<size_t>(threads));

    sem_init(&m_semaphore, 0, 1);

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        m_logger.terminate("pthread_attr_init failed!");
    }
    if (stackSize != 0 && pthread_attr_setstacksize(&attributes, stackSize) != 0) {
        m_logger.terminate("pthread_attr_setstacksize failed!");
    }
    for (int index = 0; index < threads; index++) {
        addThread(index, attributes, m_logger);
    }
    pthread_attr_destroy(&attributes);

    for (;;) {
        {
            std::lock_guard<bxr::Mutex> guard(m_countLock);
            if (m_runningThreads == threads) {
                break;
            }
        }
        std::this_thread::yield();
    }
}

ThreadPool::~ThreadPool()
{
    m_stop = true;
    {
        std::lock_guard<bxr::Mutex> guard(m_countLock);
        for (int i = 0; i < m_runningThreads; i++) {
            sem_post(&m_semaphore);
        }
    }
    for (pthread_t thread : m_threads) {
        pthread_join(thread, nullptr);
        ThreadList::getInstance()->removeWorker(thread);
    }
    sem_destroy(&m_semaphore);
}

void ThreadPool::addThread(int index, pthread_attr_t& attributes, bxr::Log::Logger& logger)
{
    pthread_t thread;
    if (pthread_create(&thread, &attributes, &ThreadPool::doWork, this) != 0) {
        logger.terminate("Thread could not created!");
    }
    m_threads[static_cast<size_t>(index)] = thread;

    char name[kNameBufferSize];
    snprintf(name, sizeof(name), "C%p-%d", static_cast<void*>(this), index);
    // A 64-bit address does not fit the kernel's 15 characters; its low half
    // still tells pools apart.
    if (strlen(name) > kMaxThreadNameLength) {
        snprintf(name, sizeof(name), "C0x%x-%d",
                 static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(this) & 0xFFFFFFFFu),
                 index);
    }
    if (strlen(name) <= kMaxThreadNameLength) {
        pthread_setname_np(thread, name);
    }
    ThreadList::getInstance()->addWorker(thread, name);
}

void ThreadPool::schedule(std::shared_ptr<UnderlyingRunnable> runnable)
{
    std::lock_guard<bxr::RecursiveMutex> guard(m_queueLock);
    m_queue.push(std::move(runnable));
    sem_post(&m_semaphore);
}

std::shared_ptr<UnderlyingRunnable> ThreadPool::getNextRunnable()
{
    std::lock_guard<bxr::RecursiveMutex> guard(m_queueLock);
    if (m_queue.empty()) {
        return nullptr;
    }
    std::shared_ptr<UnderlyingRunnable> next = std::move(m_queue.front());
    m_queue.pop();
    return next;
}

void* ThreadPool::doWork(void* argument)
{
    ThreadPool* pool = static_cast<ThreadPool*>(argument);
    {
        std::lock_guard<bxr::Mutex> guard(pool->m_countLock);
        pool->m_runningThreads++;
    }
    while (!pool->m_stop) {
        if (std::shared_ptr<UnderlyingRunnable> runnable = pool->getNextRunnable()) {
            runnable->run();
        } else {
            // A post consumed by a worker that found no work (one follows
            // the start) just brings it back here.
            sem_wait(&pool->m_semaphore);
        }
    }
    {
        std::lock_guard<bxr::Mutex> guard(pool->m_countLock);
        pool->m_runningThreads--;
    }
    return nullptr;
}

}  // namespace async
}  // namespace bxr
