/*
 * Checks bxr::MulticastDelegate and the single bxr::Delegate. A subscription is an object pointer
 * plus a member function fixed as a template argument, and firing calls the subscriptions in the
 * order they were added. The handlers append to a list of strings, so one comparison covers which
 * calls were made, their order and their argument.
 */
#include "runtime/MulticastDelegate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

struct ConnectionWatcher
{
    ConnectionWatcher(Calls& c, const char* n) : calls(c), name(n) {}
    void onConnected(bool connected) { calls.push_back(name + (connected ? ":on" : ":off")); }
    void onOther(bool) { calls.push_back(name + ":other"); }
    Calls& calls;
    std::string name;
};

TEST(BxrMulticastDelegateTest, AddRemoveAndFireInOrder)
{
    Calls calls;
    ConnectionWatcher a(calls, "a");
    ConnectionWatcher b(calls, "b");
    bxr::MulticastDelegate<void(bool)> event;
    // Firing with no subscriber must simply do nothing.
    event(true);

    event.addDelegate<ConnectionWatcher, &ConnectionWatcher::onConnected>(&a);
    event.addDelegate<ConnectionWatcher, &ConnectionWatcher::onConnected>(&b);
    event.addDelegate<ConnectionWatcher, &ConnectionWatcher::onConnected>(&a);
    event.addDelegate<ConnectionWatcher, &ConnectionWatcher::onOther>(&b);
    event(true);
    EXPECT_EQ(calls, (Calls{"a:on", "b:on", "a:on", "b:other"}));

    calls.clear();
    // Only the first matching entry goes: a, b, a, b-other becomes b, a, b-other, so the second
    // subscription of a still fires, now after b.
    event.removeDelegate<ConnectionWatcher, &ConnectionWatcher::onConnected>(&a);
    event.removeDelegate<ConnectionWatcher, &ConnectionWatcher::onOther>(&a);  // never added
    event(false);
    EXPECT_EQ(calls, (Calls{"b:off", "a:off", "b:other"}));
}

// While the event is at its only entry, once() removes that entry and appends tail(), which takes
// over the same position. The walk has to notice both changes: tail is still called with 1 in this
// firing, and once isn't called again with 2.
TEST(BxrMulticastDelegateTest, HandlerRemovingItselfOrAddingAnotherKeepsTheWalkSound)
{
    struct Mutator
    {
        void once(int v)
        {
            calls.push_back("once " + std::to_string(v));
            event->removeDelegate<Mutator, &Mutator::once>(this);
            event->addDelegate<Mutator, &Mutator::tail>(this);
        }
        void tail(int v) { calls.push_back("tail " + std::to_string(v)); }
        bxr::MulticastDelegate<void(int)>* event;
        Calls calls;
    } mutator;
    bxr::MulticastDelegate<void(int)> event;
    mutator.event = &event;
    event.addDelegate<Mutator, &Mutator::once>(&mutator);
    event(1);
    event(2);
    EXPECT_EQ(mutator.calls, (Calls{"once 1", "tail 1", "tail 2"}));
}

TEST(BxrDelegateTest, SingleDelegateCallsItsMemberWithCopiedCallbacks)
{
    struct Manager
    {
        // By value as the delegate's signature has it: the callback is copied.
        // NOLINTNEXTLINE(performance-unnecessary-value-param)
        void getProperty(int device, const std::string& name, std::function<void(int)> done)
        {
            last = std::to_string(device) + " " + name;
            done(device * 2);
        }
        std::string last;
    } manager;
    using GetDelegate = bxr::Delegate<void(int, const std::string&, std::function<void(int)>)>;
    // The delegate holds the address of manager, not a copy of it, so manager has to outlive both
    // bound and copy.
    GetDelegate bound = GetDelegate::create<Manager, &Manager::getProperty>(&manager);
    // The copy is what is called.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    GetDelegate copy(bound);

    int answer = 0;
    // The callback is copied on its way to getProperty, but it captures answer by reference, so
    // the copy still writes the local variable: 7 * 2 = 14.
    copy(7, "volume", [&](int v) { answer = v; });
    EXPECT_EQ(manager.last, "7 volume");
    EXPECT_EQ(answer, 14);
}

}  // namespace
