// A key typed while the panel takes in the daemon's presets, with 0, 300
// and 1,000 presets stored: the panel's protocol client handles the loss
// of its connection and a new one (its socket stays connected, so the
// daemon is asked what it is asked after a reconnection), the two preset
// lists drop every row and take in the whole listing again. Meanwhile a
// thread of this process types a key every 3 ms, as the encoder would;
// each key makes one request. The time is the longest wait of a key from
// its typing until its request is written, over the reconnection: from
// just before the loss until both lists hold every preset and the daemon
// has answered a later request; reconnection_ms is that whole span.
//
// The anchor, in the same run: the listing of the same presets ("GET
// /MEDIA/PRESET") by a plain BX3 client, until its last line.
#include "PanelBench.h"

#include "frontpanel/PresetTestScreens.h"
#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/panel/VariantManager.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/screens/ScreenLoadPreset.h"
#include "frontpanel/screens/ScreenPreset.h"
#include "frontpanel/screens/ScreenSavePreset.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace panelbench;

constexpr int kTypingMs = 3;
constexpr const char* kProbePath = "/.PartNumber";

// The names the daemon holds, in the order they were made: shuffled, so
// the lists' order is not the order of arrival.
std::vector<std::string> stored;
ScreenPreset* presetMenu = nullptr;

// Takes the keys the typist posts: each makes a request, and its wait
// from typing to request is kept.
class Probe : public QObject, public Bx3Sink
{
public:
    void typed(Clock::time_point when)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        pending_.push_back(when);
    }
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return QObject::event(event);
        }
        get(QString::fromLatin1(kProbePath));
        const Clock::time_point sent = Clock::now();
        Clock::time_point when;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            when = pending_.front();
            pending_.pop_front();
        }
        longest = std::max(longest, sent - when);
        ++handled;
        return true;
    }
    Clock::duration longest{};
    int handled = 0;

private:
    std::mutex mutex_;
    std::deque<Clock::time_point> pending_;
};

// Types a key on the probe every few milliseconds while it lives.
class Typist
{
public:
    explicit Typist(Probe& probe) : probe_(probe)
    {
        thread_ = std::thread([this] {
            while (running_) {
                probe_.typed(Clock::now());
                ++typed;
                QCoreApplication::postEvent(
                    &probe_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
                std::this_thread::sleep_for(std::chrono::milliseconds(kTypingMs));
            }
        });
    }
    ~Typist() { stop(); }
    void stop()
    {
        running_ = false;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    Typist(const Typist&) = delete;
    Typist& operator=(const Typist&) = delete;
    std::atomic<int> typed{0};

private:
    Probe& probe_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// The panel writes every preset's name to its standard output: away from
// the benchmark's table while it runs.
class QuietOutput
{
public:
    QuietOutput()
    {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~QuietOutput()
    {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int saved_ = -1;
};

int listed()
{
    return std::min(screenLoadPreset->rows().size(), screenSavePreset->rows().size());
}

// The daemon holds the first count of the names and no other, the panel's
// lists too.
bool storePresets(int count)
{
    if (presetMenu == nullptr) {
        presetMenu = buildPresetScreens(panel->display.get());
        addCleanup([] {
            // Children of the LCD's window, which goes later: the managers first.
            PresetManager::destroyInstance();
            VariantManager::reset();
        });
        emit Bx3Manager::instance()->connectionStateChanged(true);
        std::vector<std::string> names;
        for (int n = 1; n <= 1000; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, n % 2 == 0 ? "Preset%04d" : "show%04d", n);
            names.emplace_back(name);
        }
        std::mt19937 random(84);
        std::shuffle(names.begin(), names.end(), random);
        stored = std::move(names);
    }
    std::string batch;
    for (std::size_t n = 0; n < stored.size(); ++n) {
        batch += std::string("CALL /MEDIA/PRESET:") +
                 (static_cast<int>(n) < count ? "create(" + stored.at(n) + ",AUDIO,VIDEO)"
                                              : "delete(" + stored.at(n) + ")") +
                 "\r\n";
    }
    batch += std::string("GET ") + kWitness + "\r\n";
    // A name made before answers that it exists already, one never made
    // that it does not.
    if (!panel->controller->send(batch) || !readUntil(*panel->controller, kWitness)) {
        return false;
    }
    return runUntil([count] { return listed() >= count; }) && settle() && listed() == count;
}

// With 0, 300 and 1,000 presets stored, ten iterations a run.
void storedCounts(benchmark::internal::Benchmark* run)
{
    run->ArgName("presets")
        ->Arg(0)
        ->Arg(300)
        ->Arg(1000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
}

void BM_KeyWhilePresetsAreListed(benchmark::State& state)
{
    QuietOutput quiet;
    const int count = static_cast<int>(state.range(0));
    if (!storePresets(count)) {
        state.SkipWithError("the presets were not stored and listed");
        return;
    }
    Probe probe;
    Clock::duration takeIn{};
    for (auto _ : state) {
        probe.longest = {};
        probe.handled = 0;
        const Clock::time_point start = Clock::now();
        Typist typist(probe);
        // What the manager does when its socket is lost and connected again.
        QMetaObject::invokeMethod(Bx3Manager::instance(), "disconnected");
        QMetaObject::invokeMethod(Bx3Manager::instance(), "connected");
        // The listing is asked for after the identification, and answered
        // before any later request.
        const bool back = runUntil([count] { return listed() == count; }) && settle();
        takeIn += Clock::now() - start;
        typist.stop();
        if (!back || !runUntil([&] { return probe.handled == typist.typed; })) {
            state.SkipWithError("the lists did not come back");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(probe.longest).count());
        state.PauseTiming();
        if (!settle()) {
            state.SkipWithError("no answer to the witness");
            break;
        }
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["reconnection_ms"] =
        iterations > 0 ? std::chrono::duration<double, std::milli>(takeIn).count() / iterations : 0;
}
BENCHMARK(BM_KeyWhilePresetsAreListed)->Apply(storedCounts);

// The anchor: the listing from a plain client.
void BM_PlainClientListing(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    {
        QuietOutput quiet;
        if (!storePresets(count)) {
            state.SkipWithError("the presets were not stored and listed");
            return;
        }
    }
    const std::string listing = std::string("GET /MEDIA/PRESET\r\nGET ") + kWitness + "\r\n";
    std::unique_ptr<TcpTestPeer> client = panel->core->connect();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!client->send(listing) || !readUntil(*client, kWitness)) {
            state.SkipWithError("no answer to the plain client");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_PlainClientListing)->Apply(storedCounts);

void printRatios(const RatioReporter& reporter)
{
    const auto zero = reporter.times.find("BM_KeyWhilePresetsAreListed/presets:0");
    bool first = true;
    for (const char* count : {"0", "300", "1000"}) {
        const auto key =
            reporter.times.find(std::string("BM_KeyWhilePresetsAreListed/presets:") + count);
        const auto plain =
            reporter.times.find(std::string("BM_PlainClientListing/presets:") + count);
        if (key == reporter.times.end() || plain == reporter.times.end() || key->second <= 0 ||
            plain->second <= 0) {
            continue;
        }
        if (std::exchange(first, false)) {
            std::printf("\nA key typed while the presets are listed again:\n");
        }
        std::printf("  presets:%s  longest wait %.2f ms", count, key->second);
        if (zero != reporter.times.end() && zero->second > 0) {
            std::printf(" (%.0f x with none)", key->second / zero->second);
        }
        std::printf(", the plain client's listing %.2f ms: %.1f x\n", plain->second,
                    key->second / plain->second);
    }
}

const bool registered = addRatioPrinter(printRatios);

}  // namespace
