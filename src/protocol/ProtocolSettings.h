#pragma once

#include <string>
#include <vector>

// The protocol servers' settings, each a file of its own under /etc/zarn
// like the daemon's other settings, read once as the servers are set up. A
// missing file is the default; one that cannot be read (a folder, say) is
// the default with a Warning naming it and the fault. The defaults keep the
// debug port and the WebSocket overlay closed to other hosts.
struct ProtocolSettings
{
    // Networks besides loopback that may use the debug port, one
    // "a.b.c.d" or "a.b.c.d/prefix" a line.
    static constexpr const char* kDebugPeers = "/etc/zarn/debug-peers";
    // Seconds a debug client may stay silent before it is let go.
    static constexpr const char* kDebugIdleTimeout = "/etc/zarn/debug-idle-timeout";
    // Origins of other hosts whose pages may open a WebSocket, one
    // "scheme://host[:port]" a line.
    static constexpr const char* kWebSocketOrigins = "/etc/zarn/websocket-origins";
    // Seconds a BX3 connection may hold an unfinished line or opening
    // request before it is let go.
    static constexpr const char* kBx3LineTimeout = "/etc/zarn/bx3-line-timeout";
    // The most BX3 connections one network address may hold.
    static constexpr const char* kBx3PeerConnections = "/etc/zarn/bx3-peer-connections";

    static constexpr unsigned int kDefaultDebugIdleTimeoutS = 60;
    static constexpr unsigned int kMaxDebugIdleTimeoutS = 86400;
    // Far beyond a line typed by hand, short against a peer that holds
    // slots with half lines.
    static constexpr unsigned int kDefaultBx3LineTimeoutS = 60;
    static constexpr unsigned int kMaxBx3LineTimeoutS = 86400;

    // The file's lines without surrounding blanks, leaving out empty lines
    // and those that start with "#"; none when the file is missing or
    // cannot be read.
    static std::vector<std::string> readEntries(const char* setting);

    // The debug port's silence limit in milliseconds: the default unless
    // the file holds a whole number of seconds from 1 to the maximum.
    static unsigned int loadDebugIdleTimeoutMs();
    // The BX3 port's limit for an unfinished line in milliseconds, read
    // the same way.
    static unsigned int loadBx3LineTimeoutMs();
    // The BX3 connections one network address may hold: from 1 to
    // `slots`, the default `slots`.
    static unsigned int loadBx3PeerConnections(unsigned int slots);

private:
    // The file's one whole number from 1 to `most`; else `fallback`, with
    // a Warning when the file holds something else. `unit` follows the
    // number in the Warning.
    static unsigned int loadNumber(const char* setting, unsigned int fallback, unsigned int most,
                                   const char* unit);
};
