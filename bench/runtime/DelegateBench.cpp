// Firing cost of the two delegate families and xmalloc against the heap.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "runtime/DelegatedEvent.h"
#include "runtime/ObservableVariable.h"
#include "runtime/xallocator.h"

namespace {

// The handlers only add to a counter, so little besides the dispatch is timed. onFlag counts just
// the true values: ten toggles starting from false add 5.
struct Subscriber
{
    void onText(const std::string& text) { length += text.size(); }
    void onFlag(bool flag) { count += flag ? 1 : 0; }
    size_t length = 0;
    size_t count = 0;
};

void BM_DelegatedEventFire(benchmark::State& state)
{
    DelegatedEvent<void(const std::string&)> event;
    // Sized once and not resized afterwards, because the event is given the address of each
    // element.
    std::vector<Subscriber> subscribers(static_cast<size_t>(state.range(0)));
    for (Subscriber& s : subscribers) {
        event.addDelegate<Subscriber, &Subscriber::onText>(&s);
    }
    const std::string text = "label";
    for (auto _ : state) {
        event(text);
    }
    // One item is one handler call: 10 firings with 64 subscribers count as 640, so the rows
    // compare per delegate.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DelegatedEventFire)->Arg(1)->Arg(8)->Arg(64);

void BM_ObservableBoolToggle(benchmark::State& state)
{
    bxr::ObservableVariable<bool> flag;
    Subscriber subscriber;
    flag.addDelegate<Subscriber, &Subscriber::onFlag>(&subscriber);
    bool value = false;
    for (auto _ : state) {
        // Flipped on each pass, so that set() gets a different value from the one before.
        value = !value;
        flag.set(value);
    }
}
BENCHMARK(BM_ObservableBoolToggle);

void BM_XmallocFree(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = xmalloc(size);
        benchmark::DoNotOptimize(block);
        xfree(block);
    }
}
BENCHMARK(BM_XmallocFree)->Arg(16)->Arg(300)->Arg(700);

void BM_MallocFree(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = std::malloc(size);
        // Without this the compiler may remove a malloc and free pair whose block is not used.
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(300)->Arg(700);

}  // namespace

BENCHMARK_MAIN();
