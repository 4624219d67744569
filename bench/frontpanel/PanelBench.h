#pragma once

// What the front panel's benchmarks share: core on the simulated chassis,
// its BX3 port bridged to 127.0.0.1:6107 of this process's namespace, the
// panel's protocol client connected to it, a controller's connection of
// its own, the LCD's window, and the event-loop helpers. main (in
// PanelBench.cpp) starts them and prints each benchmark's ratios after
// the table.
#include "e2e/CoreProcess.h"
#include "frontpanel/protocol/Bx3Sink.h"
#include "frontpanel/widgets/MyWidget.h"
#include "support/RatioReporter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>

namespace panelbench {

using Clock = std::chrono::steady_clock;

constexpr int kPatienceMs = 60000;
constexpr const char* kWitness = "/SYS.Witness";

struct Panel
{
    std::unique_ptr<CoreProcess> core;
    std::unique_ptr<MyWidget> display;
    std::unique_ptr<TcpTestPeer> controller;
};
// Set while the benchmarks run.
extern Panel* panel;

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

// Runs the event loop until the condition holds; false after the patience.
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

// Until the daemon has answered a request made now.
bool settle();
// Reads until a line holds the text; false on a time-out or a closed peer.
bool readUntil(TcpTestPeer& peer, const std::string& text, std::string* kept = nullptr);
// One request of the controller, and its first answer line.
std::string ask(TcpTestPeer& peer, const std::string& request);
// Posts the key to the focus widget, pressed and released, as the encoder does.
void postKey(int key);

// Each benchmark file registers what it prints after the table, and what
// it builds on the LCD is dropped before the panel goes (a cleanup).
using RatioPrinter = void (*)(const RatioReporter&);
bool addRatioPrinter(RatioPrinter printer);
using Cleanup = void (*)();
void addCleanup(Cleanup cleanup);

}  // namespace panelbench
