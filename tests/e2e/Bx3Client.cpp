/*
 * Plays a controller over one TCP connection, sending requests and sorting what comes back. All
 * received bytes pass through readLine, which cuts them into lines; request and notifications are
 * its two callers. Lines that arrive outside the awaited reply's frame go to notifications_, so a
 * notice that comes while a request runs is kept for a later notifications call.
 */
#include "Bx3Client.h"

#include <chrono>
#include <cstdio>

namespace {
using Clock = std::chrono::steady_clock;

int leftOf(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Past the deadline the difference is negative; callers get 0 instead.
    return left > 0 ? static_cast<int>(left) : 0;
}
}  // namespace

Bx3Client::Bx3Client(std::unique_ptr<TcpTestPeer> peer) : peer_(std::move(peer)) {}

bool Bx3Client::readLine(std::string* line, int timeoutMs)
{
    // What a time-out cut off stays for the next read: dropping it would
    // lose that line and garble the one after.
    size_t end = pending_.find("\r\n");
    if (end == std::string::npos) {
        pending_ += peer_->receiveUntil("\r\n", timeoutMs);
        end = pending_.find("\r\n");
        if (end == std::string::npos) {
            return false;
        }
    }
    line->assign(pending_, 0, end);
    // Bytes after the line end stay in pending_ and are searched first by the next call.
    pending_.erase(0, end + 2);
    return true;
}

std::vector<std::string> Bx3Client::request(const std::string& line, int timeoutMs)
{
    std::vector<std::string> reply;
    if (!isConnected()) {
        return reply;
    }
    char signature[8];
    // Four hex digits, wrapping after FFFF: the first request goes out as "1000#..." and its reply
    // opens with "{1000".
    snprintf(signature, sizeof(signature), "%04X", signature_++ & 0xFFFF);
    if (!peer_->send(std::string(signature) + "#" + line + "\r\n")) {
        return reply;
    }
    // One deadline covers the whole reply, so a steady stream of notices can't prolong the wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string opening = std::string("{") + signature;
    bool inside = false;
    std::string received;
    while (readLine(&received, leftOf(deadline))) {
        if (!inside) {
            if (received == opening) {
                inside = true;
            } else {
                notifications_.push_back(received);
            }
        } else if (received == "}") {
            return reply;
        } else {
            reply.push_back(received);
        }
    }
    // A reply cut short by the time-out is dropped whole, never returned in part.
    return {};
}

std::string Bx3Client::ask(const std::string& line, int timeoutMs)
{
    std::string joined;
    for (const std::string& part : request(line, timeoutMs)) {
        joined += (joined.empty() ? "" : "\n") + part;
    }
    return joined;
}

std::vector<std::string> Bx3Client::notifications(size_t count, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string received;
    // Lines kept earlier count too and are not removed on return, so `count` is a total since the
    // client was made; with 0 nothing is read.
    while (notifications_.size() < count && readLine(&received, leftOf(deadline))) {
        notifications_.push_back(received);
    }
    return notifications_;
}
