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
//
// The process moves into a network namespace of its own first; core runs
// in namespaces of its own below it, its BX3 port bridged to 127.0.0.1:6107
// here, as the end-to-end tests do.
//
//   build/bench/bench_frontpanel [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include "e2e/CoreProcess.h"
#include "frontpanel/panel/FocusedKeyPoster.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/Bx3Sink.h"
#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/screens/ScreenInOutPorts.h"
#include "frontpanel/screens/ScreenPortLayer.h"
#include "frontpanel/widgets/MyWidget.h"
#include "frontpanel/widgets/NavigationManager.h"
#include "frontpanel/widgets/PanelLook.h"
#include "frontpanel/widgets/StyledLabel.h"
#include "support/PrivateSandbox.h"
#include "support/RatioReporter.h"

#include <poll.h>
#include <sys/socket.h>

#include <QApplication>
#include <QEvent>
#include <QPropertyAnimation>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAudioPorts = ScreenInOutPorts::kAudioPorts;
constexpr int kPatienceMs = 20000;
constexpr int kLoadInFlight = 16;
const char kWitness[] = "/SYS.Witness";

struct Panel
{
    std::unique_ptr<CoreProcess> core;
    std::unique_ptr<MyWidget> display;
    std::unique_ptr<ScreenPortLayer> inputs;
    std::unique_ptr<TcpTestPeer> controller;
};
Panel* panel = nullptr;

// Told when the answer to its one request has come: the daemon answers a
// connection's requests in order, so every earlier answer has come too.
class Witness : public Bx3Sink
{
public:
    Witness() { get(QString::fromLatin1(kWitness)); }
    ~Witness() override = default;
    void propertyReceived(const QString&, const QString&) override { answered = true; }
    void errorReceived(const QString&, const QString&) override { answered = true; }
    bool answered = false;
};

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

template <typename Condition>
bool runUntil(Condition condition)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    // A steady tick, so a wait for events ends even when none come.
    QTimer tick;
    tick.start(20);
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool settle()
{
    Witness witness;
    return runUntil([&] { return witness.answered; });
}

// Reads until a line holds the text; false on a time-out or a closed peer.
bool readUntil(TcpTestPeer& peer, const std::string& text, std::string* kept = nullptr)
{
    std::string buffer;
    char chunk[65536];
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (true) {
        const std::size_t found = buffer.find(text);
        if (found != std::string::npos && buffer.find('\n', found) != std::string::npos) {
            if (kept != nullptr) {
                *kept = buffer;
            }
            return true;
        }
        pollfd wait{peer.fd(), POLLIN, 0};
        if (Clock::now() > deadline || ::poll(&wait, 1, 100) < 0) {
            return false;
        }
        if ((wait.revents & POLLIN) != 0) {
            const ssize_t got = ::recv(peer.fd(), chunk, sizeof chunk, 0);
            if (got <= 0) {
                return false;
            }
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }
}

std::string ask(TcpTestPeer& peer, const std::string& request)
{
    std::string reply;
    peer.send(request + "\r\n");
    readUntil(peer, "\n", &reply);
    return reply;
}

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
    ScreenInOutPorts& list = *panel->inputs->audioPorts();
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
        postKeyToFocus(QEvent::KeyPress, Qt::Key_Return);
        postKeyToFocus(QEvent::KeyRelease, Qt::Key_Return);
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
        postKeyToFocus(QEvent::KeyPress, Qt::Key_Escape);
        postKeyToFocus(QEvent::KeyRelease, Qt::Key_Escape);
        const bool back = runUntil([&] {
            return NavigationManager::instance()->topScreen() == panel->inputs.get() &&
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
    std::printf("\nOpening \"Audio Input Ports\" against the plain client's same requests:\n");
    for (const char* load : {"0", "1"}) {
        const auto panelTime =
            reporter.times.find(std::string("BM_OpenAudioInputPorts/load:") + load);
        const auto plainTime =
            reporter.times.find(std::string("BM_PlainClientRequests/load:") + load);
        if (panelTime != reporter.times.end() && plainTime != reporter.times.end() &&
            panelTime->second > 0 && plainTime->second > 0) {
            std::printf("  load:%s  panel %.2f ms, plain client %.2f ms: %.1f x\n", load,
                        panelTime->second, plainTime->second,
                        panelTime->second / plainTime->second);
        }
    }
}

bool startPanel(Panel& p)
{
    p.core = std::make_unique<CoreProcess>();
    if (!p.core->start() || !p.core->waitForPort() || !p.core->bridgeBx3Port()) {
        std::fprintf(stderr, "core did not come up: %s\n", p.core->output().c_str());
        return false;
    }
    p.controller = p.core->connect();
    bool connected = false;
    QObject::connect(Bx3Manager::instance(), &Bx3Manager::connectionStateChanged,
                     [&connected](bool state) { connected = state; });
    Bx3Manager::instance()->connectToServer();
    if (!runUntil([&] { return connected; })) {
        std::fprintf(stderr, "the panel did not connect\n");
        return false;
    }
    p.display = std::make_unique<MyWidget>(nullptr, Qt::FramelessWindowHint);
    p.display->setGeometry(0, 0, kLcdWidth, kLcdHeight);
    p.display->show();
    QApplication::setActiveWindow(p.display.get());
    p.inputs = std::make_unique<ScreenPortLayer>(p.display.get(), true);
    p.inputs->setTitle(QStringLiteral("Input Ports"));
    p.inputs->showMe();
    // The focus on the row "Audio Input Ports".
    const bool shown = runUntil([&] {
        return QApplication::activeWindow() == p.display.get() &&
               p.inputs->slideAnimation()->state() == QAbstractAnimation::Stopped;
    });
    postKeyToFocus(QEvent::KeyPress, Qt::Key_Down);
    postKeyToFocus(QEvent::KeyRelease, Qt::Key_Down);
    if (!shown || !settle() || !p.controller->isConnected()) {
        std::fprintf(stderr, "the port layer did not come up\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string sandbox = enterPrivateSandbox("bench_frontpanel");
    if (sandbox.empty()) {
        return 1;
    }
    const std::string runtime = sandbox + "/run/user";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    char name[] = "bench_frontpanel";
    char* qtArgv[] = {name, nullptr};
    int result = 1;
    {
        QApplication application(qtArgc, qtArgv);
        initProperties();
        applyPanelLook(application, QStringLiteral(ZARN_PANEL_FONT_DIR));
        Panel p;
        panel = &p;
        if (startPanel(p)) {
            ::benchmark::Initialize(&argc, argv);
            RatioReporter reporter;
            ::benchmark::RunSpecifiedBenchmarks(&reporter);
            printRatios(reporter);
            result = 0;
        }
        p.inputs.reset();
        p.display.reset();
        Bx3Manager::reset();
        p.controller.reset();
        p.core.reset();
        panel = nullptr;
    }
    std::error_code ignored;
    std::filesystem::remove_all(sandbox, ignored);
    return result;
}
