/*
 * Checks the registry of threads and the text table it prints. Threads enter the process-wide
 * instance when constructed and leave it when destroyed, so tests on that instance compare counts
 * with an earlier value and search for their own rows. Tests that need exact output use a local
 * list, adding and removing threads by hand. Timeouts are driven by advancing a fake clock.
 */
#include "FakeTimer.h"

#include "runtime/Thread.h"
#include "runtime/ThreadList.h"
#include "runtime/ThreadPool.h"
#include "runtime/WatchdogTimer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class IdleThread : public Thread
{
public:
    explicit IdleThread(const char* name, WatchdogTimer* watchdog = nullptr)
        : Thread(name, watchdog)
    {}
    // The loop runs in this class's main, so it has to end before this part of the object is gone;
    // stopping in the base destructor would be too late.
    ~IdleThread() override { stop(); }

protected:
    void main() override
    {
        // Polls the running flag, as the daemon's bodies do.
        while (isRunning()) {
            usleep(1000);
        }
    }
};

std::string table(ThreadList& list)
{
    char buffer[ThreadList::kListBufferSize];
    list.getThreadList(buffer, sizeof(buffer));
    return buffer;
}

TEST(ThreadList, EmptyRegistryIsTheHeaderAlone)
{
    ThreadList list;
    char buffer[ThreadList::kListBufferSize];
    EXPECT_EQ(list.getThreadList(buffer, sizeof(buffer)), 38u);
    EXPECT_STREQ(buffer, "\nName             State           Max\n");
}

TEST(ThreadList, EveryThreadRegistersItselfWithItsState)
{
    ThreadList* list = ThreadList::getInstance();
    const unsigned int before = list->getThreadCount();
    {
        IdleThread thread("RemoteIpListenerThread");
        EXPECT_EQ(list->getThreadCount(), before + 1);
        // The name is cut to 15 characters and padded to a column of 17.
        EXPECT_NE(table(*list).find("RemoteIpListene  Stopped           0\n"), std::string::npos);
        ASSERT_EQ(thread.start(), 0);
        EXPECT_NE(table(*list).find("RemoteIpListene  Running           0\n"), std::string::npos)
            << table(*list);
        // Other threads of the process may be running too, hence only a lower bound.
        EXPECT_GE(list->getRunningThreadCount(), 1u);
    }
    EXPECT_EQ(list->getThreadCount(), before);
    EXPECT_EQ(table(*list).find("RemoteIpListene"), std::string::npos);
}

TEST(ThreadList, TimedOutThreadAndItsLongestInterval)
{
    FakeTimer clock(0);
    ThreadList list;
    IdleThread thread("Watched", new WatchdogTimer(&clock, 100));
    list.addThread(&thread);
    ASSERT_EQ(thread.start(), 0);
    // The signal at 250 records the 250 since the start as the longest interval and begins a new
    // one. Another 101 then exceeds the limit of 100, but Max stays 250 because 101 is shorter.
    clock.advance(250);
    thread.signalWdt();
    EXPECT_FALSE(list.hasThreadTimedOut());
    EXPECT_EQ(ThreadList::getThreadStateName(&thread), std::string("Running"));
    clock.advance(101);
    EXPECT_TRUE(list.hasThreadTimedOut());
    EXPECT_EQ(table(list),
              "\nName             State           Max\n"
              "Watched          Timed out       250\n");
    thread.stop();
    // The clock still stands 101 past the last signal, but a stopped thread does not count as
    // timed out.
    EXPECT_FALSE(list.hasThreadTimedOut());
    EXPECT_EQ(ThreadList::getThreadStateName(&thread), std::string("Stopped"));
    list.removeThread(&thread);
    EXPECT_EQ(list.getThreadCount(), 0u);
}

TEST(ThreadList, TableIsCutAtTheEndOfTheBuffer)
{
    ThreadList list;
    std::vector<std::unique_ptr<IdleThread>> threads;
    for (int i = 0; i < 150; ++i) {  // 150 rows of 38 bytes exceed 4096
        threads.push_back(std::make_unique<IdleThread>("Filler"));
        list.addThread(threads.back().get());
    }
    char buffer[ThreadList::kListBufferSize];
    // Filled beforehand so that the terminator checked below can only come from the call. The
    // returned length leaves that terminator out.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(list.getThreadList(buffer, sizeof(buffer)), sizeof(buffer) - 1);
    EXPECT_EQ(buffer[sizeof(buffer) - 1], '\0');

    char tiny[10];
    EXPECT_EQ(list.getThreadList(tiny, sizeof(tiny)), 9u);
    EXPECT_STREQ(tiny, "\nName    ");
    for (auto& thread : threads) {
        list.removeThread(thread.get());
    }
}

TEST(ThreadList, PoolWorkersAreListedAfterTheThreadsWhileThePoolLives)
{
    ThreadList* list = ThreadList::getInstance();
    IdleThread thread("Listed");
    auto pool = std::make_unique<bxr::async::ThreadPool>(2, 0);
    char prefix[32];
    // A worker's name is built from the low 32 bits of its pool's address and an index from 0,
    // which tells this pool's rows from those of other pools.
    std::snprintf(
        prefix, sizeof(prefix), "C0x%x-",
        static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(pool.get()) & 0xFFFFFFFFu));
    const std::string listed = table(*list);
    const std::string worker0 = std::string(prefix) + "0";
    const std::string::size_type row = listed.find(worker0);
    ASSERT_NE(row, std::string::npos) << listed;
    const std::string expected =
        worker0 + std::string(16 - worker0.size(), ' ') + " Running           0\n";
    EXPECT_EQ(listed.compare(row, expected.size(), expected), 0) << listed;
    EXPECT_NE(listed.find(std::string(prefix) + "1"), std::string::npos);
    EXPECT_LT(listed.find("Listed"), row);

    pool.reset();
    EXPECT_EQ(table(*list).find(prefix), std::string::npos);
}

}  // namespace
