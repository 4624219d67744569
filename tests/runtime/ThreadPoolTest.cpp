/*
 * Runs jobs on a real worker pool and checks their order on one worker, the workers' names, what
 * destruction does to running and queued jobs, and the end of the process when a pool is asked for
 * no threads. Jobs are closures wrapped in a runnable and handed over by shared pointer. They
 * write into variables on the test's stack, so a test waits on a latch or destroys the pool before
 * it reads them.
 */
#include "runtime/ThreadPool.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/LogPool.h"

namespace {

using bxr::async::ThreadPool;

class Job : public bxr::async::UnderlyingRunnable
{
public:
    explicit Job(std::function<void()> body) : body_(std::move(body)) {}
    void run() override { body_(); }

private:
    std::function<void()> body_;
};

std::shared_ptr<Job> job(std::function<void()> body)
{
    return std::make_shared<Job>(std::move(body));
}

// Counts down to zero and lets waiters through.
class Latch
{
public:
    explicit Latch(int count) : count_(count) {}
    void countDown()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--count_ <= 0) {
            // Notifying under the mutex keeps a waiter from leaving wait() and destroying the
            // latch while notify_all still runs.
            zero_.notify_all();
        }
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        zero_.wait(lock, [this] { return count_ <= 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable zero_;
    int count_;
};

TEST(ThreadPoolTest, OneWorkerRunsItsWorkInOrderOneAfterTheOther)
{
    ThreadPool pool(1, 0);
    std::mutex mutex;
    std::vector<std::string> trace;
    Latch done(3);
    for (int i = 1; i <= 3; i++) {
        // The job copies i, because the loop may have moved on or ended when a worker runs it.
        pool.schedule(job([&, i] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                trace.push_back("begin " + std::to_string(i));
            }
            // For 5 ms a second worker, were there one, could begin the
            // next job, which must not happen.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            {
                std::lock_guard<std::mutex> lock(mutex);
                trace.push_back("end " + std::to_string(i));
            }
            done.countDown();
        }));
    }
    done.wait();
    EXPECT_EQ(trace, (std::vector<std::string>{"begin 1", "end 1", "begin 2", "end 2", "begin 3",
                                               "end 3"}));
}

// Four pieces of work that all wait for each other must run on four
// different workers, so each reports its own worker's name.
TEST(ThreadPoolTest, WorkersAreNamedAfterThePoolAndTheirIndexWithinFifteenCharacters)
{
    auto pool = std::make_unique<ThreadPool>(4, 256 * 1024);
    std::mutex mutex;
    std::set<std::string> names;
    Latch allThere(4);
    Latch done(4);
    for (int i = 0; i < 4; i++) {
        pool->schedule(job([&] {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            {
                std::lock_guard<std::mutex> lock(mutex);
                names.insert(name);
            }
            allThere.countDown();
            allThere.wait();
            done.countDown();
        }));
    }
    done.wait();

    char prefix[32];
    snprintf(prefix, sizeof(prefix), "C%p-", static_cast<void*>(pool.get()));
    // The + 1 is the index digit. A pointer such as 0x7f0011223344 gives a prefix of 16
    // characters, and 17 exceed the 15 that a Linux thread name holds. The low 32 bits then give
    // C0x11223344-, 12 characters, or 13 with the digit.
    if (strlen(prefix) + 1 > 15) {
        snprintf(
            prefix, sizeof(prefix), "C0x%x-",
            static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(pool.get()) & 0xFFFFFFFFu));
    }
    const std::string p(prefix);
    EXPECT_EQ(names, (std::set<std::string>{p + "0", p + "1", p + "2", p + "3"}));
}

TEST(ThreadPoolTest, DestroyingJoinsTheWorkersAndDropsQueuedWork)
{
    auto pool = std::make_unique<ThreadPool>(1, 0);
    // reset() nulls the unique_ptr before deleting the pool, so the polling job needs its own copy
    // of the pointer.
    ThreadPool* raw = pool.get();
    Latch busy(1);
    bool queuedRan = false;
    auto queued = job([&] { queuedRan = true; });
    pool->schedule(job([&] {
        busy.countDown();
        // Polls until the destruction asks it to end.
        while (!raw->stopping()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }));
    // The only worker must be inside the polling job before the next one is queued, or the order
    // in which they wait would prove nothing.
    busy.wait();
    pool->schedule(queued);
    pool.reset();
    EXPECT_FALSE(queuedRan);
    // The pool no longer holds the work.
    EXPECT_EQ(queued.use_count(), 1);

    // Idle workers are woken and joined.
    auto idle = std::make_unique<ThreadPool>(3, 0);
    idle.reset();
}

TEST(ThreadPoolDeathTest, PoolWithoutThreadsEndsTheProcess)
{
    // EXPECT_DEATH matches the child's standard error only, so standard output is pointed there
    // first. The statement runs in a child process, which keeps both changes out of the later
    // tests.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            LogPool::getInstance()->setStdoutMode(true);
            ThreadPool pool(0, 0);
        },
        "ThreadPool;ERROR;ThreadPool;00000000;You can not create a ThreadPool with no threads!");
}

}  // namespace
