#pragma once

// A syslog stand-in that reads on a thread of its own from the moment it is
// bound. The logger never waits for its reader and the socket holds about
// ten datagrams: a reader that only reads when the test asks loses what a
// busy start-up logs in one burst.
#include "runtime/DatagramReader.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SyslogCollector
{
public:
    explicit SyslogCollector(const std::string& path) : reader_(path)
    {
        thread_ = std::thread([this] { readUntilStopped(); });
    }
    ~SyslogCollector()
    {
        stopping_ = true;
        thread_.join();
    }
    SyslogCollector(const SyslogCollector&) = delete;
    SyslogCollector& operator=(const SyslogCollector&) = delete;

    // The first message holding the text, waiting for it up to the timeout;
    // "" when none came.
    std::string waitFor(const std::string& text, std::chrono::milliseconds timeout = kWaitTimeout)
    {
        std::string found;
        waitUntil(
            [&] {
                found = find(text);
                return !found.empty();
            },
            timeout);
        return found;
    }

    // Forgets what came so far: a later wait looks only at newer messages.
    void forget()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    std::string find(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& line : lines_) {
            if (line.find(text) != std::string::npos) {
                return line;
            }
        }
        return std::string();
    }

    void readUntilStopped()
    {
        while (!stopping_) {
            std::string line = reader_.receive(20);
            if (!line.empty()) {
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.push_back(std::move(line));
            }
        }
    }

    DatagramReader reader_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::thread thread_;
};
