#pragma once

#include "Bx3Client.h"
#include "support/TcpTestPeer.h"

#include <algorithm>
#include <chrono>
#include <string>

// Whole lines from a raw connection, also without waiting.
class LineReader
{
public:
    explicit LineReader(TcpTestPeer& peer) : peer_(peer) {}

    // The next line without its end; false when none came within the time.
    // With no time, only what has come.
    bool next(std::string* line, int timeoutMs = Bx3Client::kReplyPatienceMs)
    {
        using LineClock = std::chrono::steady_clock;
        const auto deadline = LineClock::now() + std::chrono::milliseconds(timeoutMs);
        size_t end;
        while ((end = text_.find("\r\n")) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - LineClock::now());
            // The peer's wait needs a millisecond left to look at all.
            const std::string more = peer_.receiveUntil(
                "\r\n", static_cast<int>(std::max<long long>(kLookMs, left.count())));
            if (more.empty()) {
                return false;
            }
            text_ += more;
        }
        *line = text_.substr(0, end);
        text_.erase(0, end + 2);
        return true;
    }

private:
    static constexpr long long kLookMs = 2;
    TcpTestPeer& peer_;
    std::string text_;
};
