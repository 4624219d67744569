// The simulated chassis: the program lives in a sandbox directory
// ($ZARN_SANDBOX, or "sandbox" in the working directory), which keeps its
// EEPROM images and settings from one run to the next.
#include "PlatformChoice.h"

#include "runtime/LockCheck.h"
#include "runtime/SystemClock.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/TerminalIo.h"
#include "sim/ControlSocket.h"
#include "sim/Sandbox.h"
#include "sim/SimChassis.h"
#include "sim/SimPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// It lives as long as the process: every bus handed out points into it.
sim::SimChassis& simulatedChassis()
{
    static sim::SimChassis chassis(bxr::SystemRoot::get());
    return chassis;
}

}  // namespace

bool selectPlatform(PlatformFrame frame)
{
    // The simulated programs serve the tests: they check the lock orders as
    // the test programs do.
    LockCheck::setEnabled(true);
    if (!sim::Sandbox::layOut(sim::Sandbox::chosenDirectory())) {
        return false;
    }
    // They live as long as the process: every bus handed out points into them.
    sim::SimChassis& chassis = simulatedChassis();
    chassis.populateStandard(frame == PlatformFrame::fourSlot ? sim::SimChassis::Frame::fourSlot
                                                              : sim::SimChassis::Frame::matrix);
    static sim::SimPlatform platform(chassis);
    bxr::Platform::select(&platform);
    // The serial lines are sockets: their settings live in the chassis.
    bxr::TerminalIo::install(&chassis.terminalIo());
    // Setting the time moves the simulated clock, never the host's.
    bxr::SystemClock::install(&chassis.clock());
    // avahi is reached over the D-Bus system bus: the sandbox's private one
    // (sim/mdns-responder) unless the caller names another, never the
    // machine's.
    const std::string bus = "unix:path=" + bxr::SystemRoot::get() + "/sim/mdns/bus";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 0);
    return true;
}

void configurePlatform(const std::vector<PlatformSlot>& slots, const char* controlNamespace)
{
    sim::SimChassis& chassis = simulatedChassis();
    std::vector<sim::BoardSlots::Slot> frame;
    frame.reserve(slots.size());
    for (const PlatformSlot& slot : slots) {
        frame.push_back({slot.name, slot.address, slot.pin, slot.number});
    }
    chassis.boardSlots()->configure(frame, controlNamespace != nullptr ? controlNamespace : "");
    // The device's system names the control network "ctrl": the update
    // engine's transfers ("ip netns exec ctrl") and the production slots
    // reach the boards through that name. Here the chassis gives it, so
    // every run of a simulated daemon finds it, whoever started it.
    if (controlNamespace != nullptr &&
        !sim::Sandbox::nameNetworkNamespace(bxr::SystemRoot::get(), "ctrl", controlNamespace)) {
        std::fprintf(stderr, "Cannot name the control network %s \"ctrl\" in the sandbox\n",
                     controlNamespace);
    }
    // A test may set the chassis up (a fault, a level, a seated board)
    // before the daemon starts.
    static sim::ControlSocket control(chassis);
    control.executeFile(sim::ControlSocket::startupPath(chassis));
    // On 127.0.0.1:8080 of the namespace the program starts in, where the
    // AV-over-IP client's thread will live too.
    if (!chassis.avOverIpServer().start(sim::AvOverIpServer::kDefaultPort)) {
        std::fprintf(stderr, "Cannot serve the AV-over-IP stand-in on port %u\n",
                     static_cast<unsigned>(sim::AvOverIpServer::kDefaultPort));
    }
    control.start(sim::ControlSocket::defaultPath(chassis));
}
