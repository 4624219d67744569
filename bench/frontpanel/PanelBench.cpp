// The front panel's benchmarks, run against core on the simulated chassis:
//
//   build/bench/bench_frontpanel [--benchmark_repetitions=5]
//
// The process moves into a network namespace of its own first; core runs
// in namespaces of its own below it, its BX3 port bridged to 127.0.0.1:6107
// here, as the end-to-end tests do.
#include "PanelBench.h"

#include "frontpanel/panel/FocusedKeyPoster.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/widgets/PanelLook.h"
#include "frontpanel/widgets/StyledLabel.h"
#include "support/PrivateSandbox.h"

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace panelbench {

// Runs the registered benchmarks against a core process and a panel client that live for one block
// of main. The benchmark files hand in their ratio printers and cleanups through addRatioPrinter
// and addCleanup, and reach the running objects through this pointer, which is null outside that
// block. The printers run only after a successful start, the cleanups either way.
Panel* panel = nullptr;

namespace {

// A function-local static is built at the first call, so the globals of other files can register
// before this file's own are initialised.
std::vector<RatioPrinter>& printers()
{
    static std::vector<RatioPrinter> list;
    return list;
}

std::vector<Cleanup>& cleanups()
{
    static std::vector<Cleanup> list;
    return list;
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
    // Qt has a focus widget only in an active window, and postKey needs one.
    QApplication::setActiveWindow(p.display.get());
    const bool shown = runUntil([&] { return QApplication::activeWindow() == p.display.get(); });
    if (!shown || !settle() || !p.controller->isConnected()) {
        std::fprintf(stderr, "the LCD's window did not come up\n");
        return false;
    }
    return true;
}

}  // namespace

bool addRatioPrinter(RatioPrinter printer)
{
    printers().push_back(printer);
    return true;
}

void addCleanup(Cleanup cleanup)
{
    cleanups().push_back(cleanup);
}

// Witness sends its GET on construction, and a value or an error both count as the answer.
bool settle()
{
    Witness witness;
    return runUntil([&] { return witness.answered; });
}

bool readUntil(TcpTestPeer& peer, const std::string& text, std::string* kept)
{
    std::string buffer;
    char chunk[65536];
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (true) {
        const std::size_t found = buffer.find(text);
        // The line must be complete: a chunk ending right after the text is not enough. With "\n"
        // as the text, as ask passes it, both searches find the same position.
        if (found != std::string::npos && buffer.find('\n', found) != std::string::npos) {
            if (kept != nullptr) {
                *kept = buffer;
            }
            return true;
        }
        pollfd wait{peer.fd(), POLLIN, 0};
        // Waiting at most 100 ms at a time lets the deadline be checked even when the peer is
        // silent.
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

// An empty string means that no line came, since readUntil fills the reply only on success.
std::string ask(TcpTestPeer& peer, const std::string& request)
{
    std::string reply;
    peer.send(request + "\r\n");
    readUntil(peer, "\n", &reply);
    return reply;
}

void postKey(int key)
{
    postKeyToFocus(QEvent::KeyPress, key);
    postKeyToFocus(QEvent::KeyRelease, key);
}

}  // namespace panelbench

int main(int argc, char** argv)
{
    using namespace panelbench;
    const std::string sandbox = enterPrivateSandbox("bench_frontpanel");
    if (sandbox.empty()) {
        return 1;
    }
    const std::string runtime = sandbox + "/run/user";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // With 0 as the last argument, a platform already set in the environment wins.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt gets arguments of its own, so the --benchmark options stay in argv for Initialize.
    // QApplication keeps references to these, so they are declared outside its block.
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
            for (RatioPrinter printer : printers()) {
                printer(reporter);
            }
            result = 0;
        }
        // Screens built on the display are dropped while it still exists.
        for (Cleanup cleanup : cleanups()) {
            cleanup();
        }
        // The member destructors would not reset Bx3Manager between the display and the
        // controller, so the order is spelled out, with core last, after its clients.
        p.display.reset();
        Bx3Manager::reset();
        p.controller.reset();
        p.core.reset();
        panel = nullptr;
    }
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing or changing the exit code.
    std::filesystem::remove_all(sandbox, ignored);
    return result;
}
