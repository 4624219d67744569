#pragma once

#include "Bx3Client.h"
#include "CoreProcess.h"
#include "support/TcpTestPeer.h"
#include "support/TestNetworkNamespace.h"
#include "support/WaitUntil.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

// What the end-to-end tests do to a daemon beside asking it over loopback:
// a setting written before its start, peers of the user network, the debug
// port's one slot, and the wait for a connection to be let go.

// usr0's address, as a DHCP server of the user network would lease it.
constexpr const char* kUsr0Address = "192.168.0.2";
// The debug port: one client at a time.
constexpr unsigned short kDebugPort = 666;

// A file of the sandbox by its system path ("/etc/zarn/x"); the daemon
// reads it at its next start.
inline void writeSetting(const CoreProcess& core, const std::string& systemPath,
                         const std::string& text)
{
    const std::string path = core.sandbox() + systemPath;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// usr0 at kUsr0Address/24, in the running daemon's namespace.
inline bool addressUsr0(const CoreProcess& core)
{
    return runIp(
        "/proc/" + std::to_string(core.pid()) + "/ns/net",
        {"addr", "replace", std::string(kUsr0Address) + "/24", "dev", CoreProcess::kInterface});
}

// A connection from the far end of usr0 (a configuration tool's host) to
// kUsr0Address; not connected on failure.
inline std::unique_ptr<TcpTestPeer> connectFromUserNetwork(
    const CoreProcess& core, unsigned short port = CoreProcess::kBx3Port)
{
    auto peer = std::make_unique<TcpTestPeer>();
    core.userNetwork().runInside([&] { peer->connectTo(kUsr0Address, port); });
    return peer;
}

// A connection to the debug port once its one slot is free, made by
// `connect` (a loopback one when not given) and answered its {PING};
// nullptr when the slot stayed taken. A client that went (waitForPort's
// probe too) holds the slot until the server saw its close: until then a
// new connection is reset.
inline std::unique_ptr<TcpTestPeer> connectToDebugPortWhenFree(
    CoreProcess& core, const std::function<std::unique_ptr<TcpTestPeer>()>& connect = nullptr)
{
    std::unique_ptr<TcpTestPeer> peer;
    const bool free = waitUntil([&] {
        peer = connect ? connect() : core.connect(kDebugPort);
        return peer->isConnected() && peer->send("{PING}") &&
               peer->receiveUntil(")", Bx3Client::kReplyPatienceMs) == "(PONG!)";
    });
    return free ? std::move(peer) : nullptr;
}

// Closes a loopback connection and waits until the daemon has let it go, on
// a thread of its own: then none of its requests is in work or still to
// come, and its slot is free for the next.
inline ::testing::AssertionResult closeAndAwaitRelease(CoreProcess& core, TcpTestPeer& peer)
{
    sockaddr_in local = {};
    socklen_t length = sizeof local;
    if (getsockname(peer.fd(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return ::testing::AssertionFailure() << "no local address: " << std::strerror(errno);
    }
    peer.close();
    return core.awaitLogged("Connection close 127.0.0.1:" + std::to_string(ntohs(local.sin_port)));
}
