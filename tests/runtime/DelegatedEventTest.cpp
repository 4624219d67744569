/*
 * Checks DelegatedEvent and the delegates beneath it: order of calls, removal, argument copies,
 * changes made by a handler during a firing, and firing from two threads. Listeners and mutators
 * of a test write to one shared list of strings, so the expected list shows the interleaving of
 * all handlers. A firing holds the event against other threads until its last handler returns, yet
 * the same thread may fire again from within a handler.
 */
#include "runtime/DelegatedEvent.h"
#include "support/ThreadState.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Holds a reference to the list, not a list of its own, so several listeners record into one
// sequence.
struct Listener
{
    Listener(Calls& c, std::string n) : calls(c), name(std::move(n)) {}
    void onText(const std::string& text) { calls.push_back(name + ":" + text); }
    void onOther(const std::string& text) { calls.push_back(name + " other:" + text); }
    Calls& calls;
    std::string name;
};

using TextEvent = DelegatedEvent<void(const std::string&)>;

class DelegatedEventTest : public ::testing::Test
{
protected:
    Calls calls_;
    Listener a_{calls_, "a"};
    Listener b_{calls_, "b"};
    Listener c_{calls_, "c"};
    TextEvent event_;
};

TEST_F(DelegatedEventTest, SubscribersAreCalledInOrderOfAdding)
{
    event_("nobody");
    EXPECT_TRUE(calls_.empty());

    // Added as b, a, c so that the expected order can't come from sorting by name or address.
    event_.addDelegate<Listener, &Listener::onText>(&b_);
    event_.addDelegate<Listener, &Listener::onText>(&a_);
    event_.addDelegate<Listener, &Listener::onText>(&c_);
    event_("x");
    EXPECT_EQ(calls_, (Calls{"b:x", "a:x", "c:x"}));

    calls_.clear();
    event_.removeDelegate<Listener, &Listener::onText>(&a_);
    event_("y");
    EXPECT_EQ(calls_, (Calls{"b:y", "c:y"}));
}

// Duplicates are kept, and each removal takes away one: two calls for "1", one for "2" and none
// for "3".
TEST_F(DelegatedEventTest, APairAddedTwiceNeedsTwoRemovals)
{
    event_.addDelegate<Listener, &Listener::onText>(&a_);
    event_.addDelegate<Listener, &Listener::onText>(&a_);
    event_("1");
    event_.removeDelegate<Listener, &Listener::onText>(&a_);
    event_("2");
    event_.removeDelegate<Listener, &Listener::onText>(&a_);
    event_("3");
    EXPECT_EQ(calls_, (Calls{"a:1", "a:1", "a:2"}));
}

TEST_F(DelegatedEventTest, SubscriptionIsTheObjectAndTheMemberTogether)
{
    event_.addDelegate<Listener, &Listener::onText>(&a_);
    event_.addDelegate<Listener, &Listener::onOther>(&a_);
    event_.addDelegate<Listener, &Listener::onText>(&b_);
    // Never added: neither the other member of b nor c.
    event_.removeDelegate<Listener, &Listener::onOther>(&b_);
    event_.removeDelegate<Listener, &Listener::onText>(&c_);
    // Only this removal finds a match, as object and member both have to agree; onOther of a and
    // onText of b remain.
    event_.removeDelegate<Listener, &Listener::onText>(&a_);
    event_("z");
    EXPECT_EQ(calls_, (Calls{"a other:z", "b:z"}));
}

TEST(MulticastDelegateTest, NullDelegateIsNeitherAddedNorRemoved)
{
    using Multicast = Delegates::multicast_delegate<void(int)>;
    using Single = Delegates::delegate<void(int)>;
    struct Counter
    {
        void on(int v) { sum += v; }
        int sum = 0;
    } counter;

    // An object with a null function makes a null delegate. Adding it must leave the list empty,
    // or the next firing would call through a null function pointer.
    Single null(&counter, nullptr);
    EXPECT_TRUE(null.isNull());
    Multicast multicast;
    multicast += null;
    multicast(1);
    multicast += Single::create<Counter, &Counter::on>(&counter);
    multicast -= null;
    multicast(2);
    // The firing with 1 reached nobody, so the sum holds only the 2 from the second firing.
    EXPECT_EQ(counter.sum, 2);
    EXPECT_FALSE((Single::create<Counter, &Counter::on>(&counter).isNull()));
}

TEST(DelegatedEventArgumentsTest, ByValueArgumentsAreCopiedPerCallAndReleased)
{
    struct Holder
    {
        // By value on purpose: the test counts the copies the event makes.
        // NOLINTNEXTLINE(performance-unnecessary-value-param)
        void on(std::shared_ptr<int> p, int) { seen.push_back(p.use_count()); }
        std::vector<long> seen;
    } holder;
    DelegatedEvent<void(std::shared_ptr<int>, int)> event;
    event.addDelegate<Holder, &Holder::on>(&holder);
    event.addDelegate<Holder, &Holder::on>(&holder);

    auto value = std::make_shared<int>(5);
    event(value, 1);
    ASSERT_EQ(holder.seen.size(), 2u);
    // The firer's copy, the event's copy and the subscriber's own.
    EXPECT_GE(holder.seen[0], 2);
    // Equal counts show that the first subscriber's copy was released before the second was
    // called; the count of 1 afterwards shows that the event keeps no copy once the firing is
    // over.
    EXPECT_EQ(holder.seen[0], holder.seen[1]);
    EXPECT_EQ(value.use_count(), 1);
}

// A handler that changes the event firing it: a subscriber it adds is called
// later in the same firing; one it removes is not called any more; nothing
// is skipped or called twice.
struct Mutator
{
    Mutator(TextEvent& e, Calls& c) : event(e), calls(c) {}
    void addLate(const std::string& text)
    {
        calls.push_back("adder:" + text);
        // Without this flag each firing would add another subscription, and the second one would
        // call the late listener twice.
        if (!added) {
            added = true;
            event.addDelegate<Listener, &Listener::onText>(late);
        }
    }
    void removeVictim(const std::string& text)
    {
        calls.push_back("remover:" + text);
        // Harmless when the victim is already gone, which is the case in the second firing of the
        // test below.
        event.removeDelegate<Listener, &Listener::onText>(victim);
    }
    void removeSelf(const std::string& text)
    {
        calls.push_back("self:" + text);
        event.removeDelegate<Mutator, &Mutator::removeSelf>(this);
    }
    void refire(const std::string& text)
    {
        calls.push_back("refire:" + text);
        // Only the outer text fires again, which ends the recursion after one level.
        if (text == "outer") {
            event("inner");
        }
    }
    TextEvent& event;
    Calls& calls;
    Listener* late = nullptr;
    Listener* victim = nullptr;
    bool added = false;
};

TEST_F(DelegatedEventTest, SubscriberAddedByAHandlerIsCalledLaterInTheSameFiring)
{
    Mutator mutator(event_, calls_);
    mutator.late = &c_;
    event_.addDelegate<Mutator, &Mutator::addLate>(&mutator);
    event_.addDelegate<Listener, &Listener::onText>(&a_);
    event_("1");
    event_("2");
    EXPECT_EQ(calls_, (Calls{"adder:1", "a:1", "c:1", "adder:2", "a:2", "c:2"}));
}

TEST_F(DelegatedEventTest, HandlerRemovingOthersOrItselfSkipsNothingElse)
{
    struct Case
    {
        const char* what;
        bool victimFirst;
        Calls first;
        Calls second;
    };
    const Case cases[] = {
        {"victim after the remover", false, {"remover:1", "a:1"}, {"remover:2", "a:2"}},
        {"victim before the remover", true, {"b:1", "remover:1", "a:1"}, {"remover:2", "a:2"}},
    };
    for (const Case& k : cases) {
        calls_.clear();
        // A fresh event for each case, as the subscriptions of the previous one would otherwise
        // still fire.
        TextEvent local;
        Mutator mutator(local, calls_);
        mutator.victim = &b_;
        if (k.victimFirst) {
            local.addDelegate<Listener, &Listener::onText>(&b_);
        }
        local.addDelegate<Mutator, &Mutator::removeVictim>(&mutator);
        if (!k.victimFirst) {
            local.addDelegate<Listener, &Listener::onText>(&b_);
        }
        local.addDelegate<Listener, &Listener::onText>(&a_);
        local("1");
        EXPECT_EQ(calls_, k.first) << k.what;
        calls_.clear();
        local("2");
        EXPECT_EQ(calls_, k.second) << k.what;
    }

    calls_.clear();
    Mutator self(event_, calls_);
    event_.addDelegate<Listener, &Listener::onText>(&a_);
    // Removing itself moves b into the position just being called; b must still get "1", and self
    // must not get "2".
    event_.addDelegate<Mutator, &Mutator::removeSelf>(&self);
    event_.addDelegate<Listener, &Listener::onText>(&b_);
    event_("1");
    event_("2");
    EXPECT_EQ(calls_, (Calls{"a:1", "self:1", "b:1", "a:2", "b:2"}));
}

TEST_F(DelegatedEventTest, HandlerMayFireTheSameEventAgainOnItsThread)
{
    Mutator mutator(event_, calls_);
    event_.addDelegate<Mutator, &Mutator::refire>(&mutator);
    event_.addDelegate<Listener, &Listener::onText>(&a_);
    event_("outer");
    // The inner firing runs through all subscribers before the outer one moves on to a. A lock
    // that its own thread can't take twice would hang here.
    EXPECT_EQ(calls_, (Calls{"refire:outer", "refire:inner", "a:inner", "a:outer"}));
}

TEST(DelegatedEventThreadsTest, SecondFiringWaitsForTheFirstToFinish)
{
    struct Slow
    {
        void on(int who)
        {
            // The first firing stays in its handler until the second thread is seen blocked, so
            // the overlap is forced and doesn't depend on timing. If the second handler gets in
            // anyway, secondIn ends the wait and the order check fails.
            if (who == 1) {
                firstEntered.set_value();
                // The second firing waits on the event's lock, or is in
                // where that lock is broken.
                EXPECT_TRUE(waitUntil([&] { return isBlocked(second) || secondIn; }));
            } else {
                secondIn = true;
            }
            // Two entries for each firing, so that interleaved handlers would show up as a mixed
            // sequence.
            order.push_back(who);
            order.push_back(who);
        }
        std::promise<void> firstEntered;
        std::atomic<pid_t> second{0};
        std::atomic<bool> secondIn{false};
        std::vector<int> order;
    } slow;
    DelegatedEvent<void(int)> event;
    event.addDelegate<Slow, &Slow::on>(&slow);

    std::thread first([&] { event(1); });
    // The second thread starts only once the first is inside the handler; otherwise it might fire
    // first.
    slow.firstEntered.get_future().wait();
    std::thread second([&] {
        // Published before the firing, because the first handler needs this id to see the thread
        // block.
        slow.second = currentThreadId();
        event(2);
    });
    first.join();
    second.join();
    EXPECT_EQ(slow.order, (std::vector<int>{1, 1, 2, 2}));
}

}  // namespace
