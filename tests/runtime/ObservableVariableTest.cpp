/*
 * Checks when ObservableVariable calls its delegates and how it decides that a value has changed.
 * Records without padding are compared as bytes, while a class such as Id is compared with its own
 * operator!=. Watchers subscribe with addDelegate before the value is set and record each call, so
 * the recorded list shows both the number and the order of the notifications. The last test sets a
 * variable from inside its own handler.
 */
#include "runtime/ObservableVariable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A record compared byte-wise: its last byte is named, so no byte of it is
// left uninitialised padding.
struct Info
{
    uint32_t vendorId;
    uint32_t productId;
    uint8_t claimed;
    uint8_t isReceiver;
    uint8_t isTransmitter;
    uint8_t reserved;
};
// Two 4-byte fields and four single bytes make 12, which leaves no room for padding.
static_assert(sizeof(Info) == 12, "");
static_assert(bxr::observableVariableHelper::isPlainBytes<Info>, "");

// A one-byte state class, as a board's life-cycle state.
class State
{
public:
    State() = default;
    explicit State(uint8_t s) : state_(s) {}
    uint8_t value() const { return state_; }

private:
    uint8_t state_ = 0;
};

// Compared with its own operator!=: not trivially copyable.
class Id
{
public:
    Id() = default;
    explicit Id(std::string s) : text_(std::move(s)) {}
    bool operator!=(const Id& other) const { return text_ != other.text_; }
    const std::string& text() const { return text_; }

private:
    std::string text_ = "none";
};

// Three padding bytes normally follow a so that b is aligned. Their content is not fixed, so two
// equal records could differ byte by byte.
struct Padded
{
    uint8_t a;
    uint32_t b;
};
static_assert(!bxr::observableVariableHelper::isPlainBytes<Padded>,
              "padded records are not compared as bytes");

struct BoolWatcher
{
    void on(bool v) { seen.push_back(v); }
    std::vector<bool> seen;
};

TEST(ObservableVariableTest, BoolStartsFalseAndFiresOnlyOnChange)
{
    bxr::ObservableVariable<bool> connected;
    BoolWatcher watcher;
    connected.addDelegate<BoolWatcher, &BoolWatcher::on>(&watcher);
    EXPECT_FALSE(connected.get());

    // set returns true although the value stays false and nothing fires, so its result does not
    // tell whether there was a change.
    EXPECT_TRUE(connected.set(false));
    EXPECT_TRUE(connected.set(true));
    EXPECT_TRUE(connected.set(true));
    EXPECT_TRUE(connected.set(false));
    EXPECT_EQ(watcher.seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(connected.get());
}

TEST(ObservableVariableTest, RecordStartsZeroAndFiresOnceForAOneByteChange)
{
    struct InfoWatcher
    {
        void on(const Info& info) { seen.push_back(info); }
        std::vector<Info> seen;
    } watcher;
    bxr::ObservableVariable<Info> info;
    const Info& initial = info;
    const Info zero{};
    EXPECT_EQ(std::memcmp(&initial, &zero, sizeof(Info)), 0);

    info.addDelegate<InfoWatcher, &InfoWatcher::on>(&watcher);
    Info next{0x1234, 0x5678, 1, 0, 1, 0};
    info.set(next);
    info.set(next);
    // Only one byte differs from the stored record, and that is enough for the second
    // notification. The repeated set before it added none.
    next.isReceiver = 1;
    info.set(next);
    ASSERT_EQ(watcher.seen.size(), 2u);
    EXPECT_EQ(watcher.seen[0].isReceiver, 0);
    EXPECT_EQ(watcher.seen[1].vendorId, 0x1234u);
    EXPECT_EQ(watcher.seen[1].isReceiver, 1);
}

TEST(ObservableVariableTest, WriteComparesAndStoresAByteRange)
{
    bxr::ObservableVariable<Info> info;
    const uint8_t flags[] = {1, 1};
    // Offset 8 is claimed, just behind the two 4-byte ids, and the second byte goes to isReceiver.
    // Writing the same bytes again returns false, unlike set with an equal value.
    EXPECT_TRUE(info.write(8, flags[0], 2));
    EXPECT_FALSE(info.write(8, flags[0], 2));
    EXPECT_EQ(info.get().claimed, 1);
    EXPECT_EQ(info.get().isReceiver, 1);
    EXPECT_EQ(info.get().isTransmitter, 0);
    // Outside the record: refused, nothing written.
    EXPECT_FALSE(info.write(11, flags[0], 2));
    EXPECT_FALSE(info.write(13, flags[0], 0));
}

TEST(ObservableVariableTest, StateClassAndNonTrivialIdCompareTheirWay)
{
    struct Watcher
    {
        void onState(const State& s) { states.push_back(s.value()); }
        void onId(const Id& id) { ids.push_back(id.text()); }
        std::vector<int> states;
        std::vector<std::string> ids;
    } watcher;
    bxr::ObservableVariable<State> state;
    state.addDelegate<Watcher, &Watcher::onState>(&watcher);
    EXPECT_EQ(state.get().value(), 0);
    state.set(State(6));
    state.set(State(6));
    state.set(State(2));
    EXPECT_EQ(watcher.states, (std::vector<int>{6, 2}));

    // The string goes to Id's constructor, so the variable starts with this text instead of the
    // default "none".
    bxr::ObservableVariable<Id> id(std::string("not present"));
    id.addDelegate<Watcher, &Watcher::onId>(&watcher);
    EXPECT_EQ(id.get().text(), "not present");
    id.set(Id("rx-1"));
    id.set(Id("rx-1"));
    EXPECT_EQ(watcher.ids, (std::vector<std::string>{"rx-1"}));
}

// A handler that sets the variable again fires a nested change first. A class
// value is passed by reference to the stored value, so later subscribers of
// the outer change see the newer value; a bool is passed by value.
TEST(ObservableVariableTest, NestedSetFromAHandler)
{
    struct Chain
    {
        void bump(const State& s)
        {
            seen.push_back("bump " + std::to_string(s.value()));
            // Only the value 1 triggers the nested set, so the recursion ends after one level.
            if (s.value() == 1) {
                state->set(State(2));
            }
        }
        void look(const State& s) { seen.push_back("look " + std::to_string(s.value())); }
        void flip(bool v)
        {
            seen.push_back(std::string("flip ") + (v ? "1" : "0"));
            if (v) {
                flag->set(false);
            }
        }
        void peek(bool v) { seen.push_back(std::string("peek ") + (v ? "1" : "0")); }
        bxr::ObservableVariable<State>* state;
        bxr::ObservableVariable<bool>* flag;
        std::vector<std::string> seen;
    } chain;
    bxr::ObservableVariable<State> state;
    bxr::ObservableVariable<bool> flag;
    chain.state = &state;
    chain.flag = &flag;

    state.addDelegate<Chain, &Chain::bump>(&chain);
    state.addDelegate<Chain, &Chain::look>(&chain);
    state.set(State(1));
    // The outer set calls bump with 1, and the nested set then runs bump and look with 2. When the
    // outer change gets to look, its reference already shows 2.
    EXPECT_EQ(chain.seen, (std::vector<std::string>{"bump 1", "bump 2", "look 2", "look 2"}));

    chain.seen.clear();
    flag.addDelegate<Chain, &Chain::flip>(&chain);
    flag.addDelegate<Chain, &Chain::peek>(&chain);
    flag.set(true);
    // Here the nested change gives peek 0 first, and the outer one then still passes its own copy,
    // 1. The last call peek sees is thus 1 although the stored value is false.
    EXPECT_EQ(chain.seen, (std::vector<std::string>{"flip 1", "flip 0", "peek 0", "peek 1"}));
}

}  // namespace
