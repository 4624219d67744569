// Opening "Audio Input Ports" against core on the simulated chassis, as the
// panel does it: from the Return key on the port layer's row until the
// panel has handled the daemon's answer to every request of the activation
// (177 GETs, 89 OPENs), and until the last icon change among them. Between
// two openings a controller locks and mutes all 88 inputs, or frees them,
// so every opening changes 176 icons.
//
// The anchor, in the same run: the same 177 GETs and 89 OPENs written at
// once by a plain BX3 client on a connection of its own, until their last
// answer. Each runs on an idle daemon and while a second client keeps 16
// GETs of the audio source status in flight (load:1).
#include "PanelBench.h"

#include "frontpanel/screens/ScreenInOutPorts.h"
#include "frontpanel/screens/ScreenPortLayer.h"
#include "frontpanel/widgets/NavigationManager.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QPropertyAnimation>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace panelbench;

constexpr int kAudioPorts = ScreenInOutPorts::kAudioPorts;
constexpr int kLoadInFlight = 16;

// The port layer "Input Ports", on top with the focus on "Audio Input
// Ports"; built at the first opening.
std::unique_ptr<ScreenPortLayer> layer;

ScreenPortLayer* portLayer()
{
    if (layer == nullptr) {
        layer = std::make_unique<ScreenPortLayer>(panel->display.get(), true);
        layer->setTitle(QStringLiteral("Input Ports"));
        addCleanup([] { layer.reset(); });
    }
    if (NavigationManager::instance()->topScreen() != layer.get()) {
        layer->showMe();
        const bool shown = runUntil(
            [] { return layer->slideAnimation()->state() == QAbstractAnimation::Stopped; });
        postKey(Qt::Key_Down);
        if (!shown || !settle()) {
            return nullptr;
        }
    }
    return layer.get();
}

// The time of the last change of an icon's "active".
class IconWatch : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::DynamicPropertyChange) {
            last = Clock::now();
            ++changes;
        }
        return false;
    }
    Clock::time_point last;
    int changes = 0;
};

std::string allInputs()
{
    std::string list;
    for (int n = 1; n <= kAudioPorts; ++n) {
        list += "I" + std::to_string(n) + ";";
    }
    return list;
}

// Locked and muted, or free: the next opening changes every mute and lock icon.
bool toggleInputs(bool on)
{
    const std::string inputs = "(" + allInputs() + ")";
    const std::string lock = on ? "lockSource" : "unlockSource";
    const std::string mute = on ? "muteSource" : "unmuteSource";
    // A locked port refuses a change of its mute.
    for (const std::string& method :
         on ? std::vector<std::string>{mute, lock} : std::vector<std::string>{lock, mute}) {
        const std::string reply = ask(
            *panel->controller, std::string("CALL /MEDIA/XP/AUDIO:").append(method).append(inputs));
        if (reply.find("=OK") == std::string::npos) {
            std::fprintf(stderr, "%s: %s\n", method.c_str(), reply.c_str());
            return false;
        }
    }
    return true;
}

// A controller polling a large value, 16 requests in flight, while the
// benchmark runs.
class Load
{
public:
    explicit Load(bool on)
    {
        if (!on) {
            return;
        }
        peer_ = panel->core->connect();
        thread_ = std::thread([this] { run(); });
    }
    ~Load()
    {
        running_ = false;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

private:
    void run()
    {
        std::string batch;
        for (int i = 0; i < kLoadInFlight; ++i) {
            batch += "GET /MEDIA/XP/AUDIO.SourcePortStatus\r\n";
        }
        batch += std::string("GET ") + kWitness + "\r\n";
        while (running_ && peer_->send(batch) && readUntil(*peer_, kWitness)) {
        }
    }

    std::unique_ptr<TcpTestPeer> peer_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// Each on an idle daemon and under the second client's load, 20 openings a run.
void idleAndLoaded(benchmark::internal::Benchmark* run)
{
    run->ArgName("load")
        ->Arg(0)
        ->Arg(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
}

void BM_OpenAudioInputPorts(benchmark::State& state)
{
    ScreenPortLayer* inputs = portLayer();
    if (inputs == nullptr) {
        state.SkipWithError("the port layer did not come up");
        return;
    }
    ScreenInOutPorts& list = *inputs->audioPorts();
    IconWatch watch;
    for (int row = 0; row < kAudioPorts; ++row) {
        for (int icon = 0; icon < ScreenInOutPorts::kIconCount; ++icon) {
            list.icon(row, ScreenInOutPorts::Icon(icon))->installEventFilter(&watch);
        }
    }
    Load load(state.range(0) != 0);
    bool locked = list.icon(0, ScreenInOutPorts::kLockedIcon)->property("active").toBool();
    double iconSeconds = 0;
    int changes = 0;
    for (auto _ : state) {
        if (!toggleInputs(!locked)) {
            state.SkipWithError("the controller's lock or mute failed");
            break;
        }
        locked = !locked;
        watch.changes = 0;
        const Clock::time_point key = Clock::now();
        watch.last = key;
        postKey(Qt::Key_Return);
        if (!runUntil([&] { return NavigationManager::instance()->topScreen() == &list; })) {
            state.SkipWithError("the list did not open");
            break;
        }
        // Made after the activation's requests: its answer comes after theirs.
        Witness witness;
        if (!runUntil([&] { return witness.answered; })) {
            state.SkipWithError("no answer to the witness");
            break;
        }
        const Clock::time_point done = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(done - key).count());
        iconSeconds += std::chrono::duration<double>(watch.last - key).count();
        changes += watch.changes;

        state.PauseTiming();
        postKey(Qt::Key_Escape);
        const bool back = runUntil([&] {
            return NavigationManager::instance()->topScreen() == inputs &&
                   list.slideAnimation()->state() == QAbstractAnimation::Stopped;
        });
        if (!back || !settle()) {
            state.SkipWithError("the list did not close");
            break;
        }
        state.ResumeTiming();
    }
    for (int row = 0; row < kAudioPorts; ++row) {
        for (int icon = 0; icon < ScreenInOutPorts::kIconCount; ++icon) {
            list.icon(row, ScreenInOutPorts::Icon(icon))->removeEventFilter(&watch);
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["last_icon_ms"] = iterations > 0 ? iconSeconds * 1e3 / iterations : 0;
    state.counters["icon_changes"] = iterations > 0 ? changes / iterations : 0;
}
BENCHMARK(BM_OpenAudioInputPorts)->Apply(idleAndLoaded);

// The anchor: the activation's requests from a plain client.
void BM_PlainClientRequests(benchmark::State& state)
{
    std::string requests = "GET /MEDIA/XP/AUDIO.SourcePortStatus\r\n";
    std::string opens = "OPEN /MEDIA/XP/AUDIO\r\n";
    std::string closes = "CLOSE /MEDIA/XP/AUDIO\r\n";
    for (int n = 1; n <= kAudioPorts; ++n) {
        const std::string port = "/MEDIA/XP/AUDIO/I" + std::to_string(n);
        requests.append("GET ")
            .append(port)
            .append(".Connected\r\nGET ")
            .append(port)
            .append(".SignalPresent\r\n");
        opens += "OPEN " + port + "\r\n";
        closes += "CLOSE " + port + "\r\n";
    }
    const std::string witness = std::string("GET ") + kWitness + "\r\n";
    const std::string opening = requests + opens + witness;
    std::unique_ptr<TcpTestPeer> client = panel->core->connect();
    Load load(state.range(0) != 0);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!client->send(opening) || !readUntil(*client, kWitness)) {
            state.SkipWithError("no answer to the plain client");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!client->send(closes + witness) || !readUntil(*client, kWitness)) {
            state.SkipWithError("no answer to the plain client's CLOSEs");
            break;
        }
    }
}
BENCHMARK(BM_PlainClientRequests)->Apply(idleAndLoaded);

void printRatios(const RatioReporter& reporter)
{
    bool first = true;
    for (const char* load : {"0", "1"}) {
        const auto panelTime =
            reporter.times.find(std::string("BM_OpenAudioInputPorts/load:") + load);
        const auto plainTime =
            reporter.times.find(std::string("BM_PlainClientRequests/load:") + load);
        if (panelTime != reporter.times.end() && plainTime != reporter.times.end() &&
            panelTime->second > 0 && plainTime->second > 0) {
            if (std::exchange(first, false)) {
                std::printf(
                    "\nOpening \"Audio Input Ports\" against the plain client's same "
                    "requests:\n");
            }
            std::printf("  load:%s  panel %.2f ms, plain client %.2f ms: %.1f x\n", load,
                        panelTime->second, plainTime->second,
                        panelTime->second / plainTime->second);
        }
    }
}

const bool registered = addRatioPrinter(printRatios);

}  // namespace
