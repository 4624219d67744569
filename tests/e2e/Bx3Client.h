#pragma once

#include "support/TcpTestPeer.h"

#include <memory>
#include <string>
#include <vector>

// A controller's session on the daemon's BX3 port. Each request is sent
// signed, so its reply comes framed ("{SIG" ... "}") and is told apart from
// the notifications that arrive in between.
class Bx3Client
{
public:
    explicit Bx3Client(std::unique_ptr<TcpTestPeer> peer);

    bool isConnected() const { return peer_ && peer_->isConnected(); }

    // How long a reply or an awaited notification may take on a loaded
    // machine; a passing test never waits this long.
    static constexpr int kReplyPatienceMs = 30000;

    // The reply lines of one request, without the frame and the line ends;
    // empty when no whole reply came within the time.
    std::vector<std::string> request(const std::string& line, int timeoutMs = kReplyPatienceMs);
    // The reply when it is one line, else the lines joined by "\n".
    std::string ask(const std::string& line, int timeoutMs = kReplyPatienceMs);

    // Notification lines received outside replies so far, after waiting up
    // to timeoutMs for at least `count` of them.
    std::vector<std::string> notifications(size_t count = 0, int timeoutMs = kReplyPatienceMs);

private:
    bool readLine(std::string* line, int timeoutMs);

    std::unique_ptr<TcpTestPeer> peer_;
    unsigned int signature_ = 0x1000;
    std::vector<std::string> notifications_;
    // Received bytes of a line not yet whole.
    std::string pending_;
};
