/*
 * Checks how ready descriptors are handed out after a wait, using event files that become readable
 * once written. wait() returns a cursor: current() shows an entry without moving on, step()
 * advances, and a null descriptor marks the end. The cursor stays tied to its Epoll object, so
 * removing a descriptor also affects results already collected.
 */
#include "runtime/Epoll.h"
#include "runtime/EventFile.h"

#include <gtest/gtest.h>

#include <set>

namespace {

void signal(EventFile& file)
{
    unsigned long long one = 1;
    EXPECT_EQ(file.write(&one), static_cast<int>(sizeof one));
}

// Collects the ready descriptors without reading them, so their counters stay set and a later wait
// reports them again.
std::set<FileDescriptor*> drain(Epoll::Events events)
{
    std::set<FileDescriptor*> seen;
    for (auto entry = events.current(); entry.first != nullptr; entry = events.current()) {
        EXPECT_TRUE(entry.second & EPOLLIN);
        seen.insert(entry.first);
        events.step();
    }
    return seen;
}

TEST(Epoll, YieldsEachReadyDescriptorOnce)
{
    EventFile a, b, idle;
    ASSERT_EQ(a.open(), 0);
    ASSERT_EQ(b.open(), 0);
    ASSERT_EQ(idle.open(), 0);
    Epoll epoll;
    EXPECT_TRUE(epoll.add(&a, EPOLLIN));
    EXPECT_TRUE(epoll.add(&b, EPOLLIN));
    EXPECT_TRUE(epoll.add(&idle, EPOLLIN));
    // Adding a registered descriptor a second time is refused.
    EXPECT_FALSE(epoll.add(&a, EPOLLIN));
    signal(a);
    signal(b);

    EXPECT_EQ(drain(epoll.wait(1000)), (std::set<FileDescriptor*>{&a, &b}));
    EXPECT_FALSE(drain(epoll.wait(0)).empty());  // level-triggered: still readable

    EXPECT_TRUE(epoll.remove(&a));
    EXPECT_FALSE(epoll.remove(&a));
    // b was never read and is still ready, while a is just as readable but no longer registered.
    EXPECT_EQ(drain(epoll.wait(1000)), (std::set<FileDescriptor*>{&b}));
}

TEST(Epoll, DescriptorRemovedAfterTheWaitIsSkipped)
{
    EventFile a, b;
    ASSERT_EQ(a.open(), 0);
    ASSERT_EQ(b.open(), 0);
    Epoll epoll;
    ASSERT_TRUE(epoll.add(&a, EPOLLIN));
    ASSERT_TRUE(epoll.add(&b, EPOLLIN));
    signal(a);
    signal(b);
    // Both descriptors are in the result before a is removed, so the cursor itself has to skip the
    // stale entry.
    Epoll::Events events = epoll.wait(1000);
    epoll.remove(&a);
    EXPECT_EQ(drain(events), (std::set<FileDescriptor*>{&b}));
}

TEST(Epoll, FailedOrEmptyWaitYieldsNothing)
{
    Epoll epoll;
    // A count of -1, as a failed wait gives, has to act as an empty result, also when stepped.
    Epoll::Events failed(&epoll, -1);
    EXPECT_EQ(failed.current(), (std::pair<FileDescriptor*, uint32_t>{nullptr, 0}));
    failed.step();
    EXPECT_EQ(failed.current().first, nullptr);

    EXPECT_EQ(epoll.wait(10).current().first, nullptr);
    FileDescriptor invalid;
    EXPECT_FALSE(epoll.add(&invalid, EPOLLIN));
}

}  // namespace
