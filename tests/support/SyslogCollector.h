#pragma once

// A syslog stand-in that reads on a thread of its own from the moment it is
// bound. The logger never waits for its reader and the socket holds about
// ten datagrams: a reader that only reads when the test asks loses what a
// busy start-up logs in one burst.
#include "support/WaitUntil.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SyslogCollector
{
public:
    explicit SyslogCollector(const std::string& path) : path_(path)
    {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        ::unlink(path.c_str());
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ADD_FAILURE() << "bind " << path << ": " << strerror(errno);
        }
        reader_ = std::thread([this] { readUntilStopped(); });
    }
    ~SyslogCollector()
    {
        stopping_ = true;
        reader_.join();
        ::close(fd_);
        ::unlink(path_.c_str());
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
        char buffer[4096];
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1) {
                continue;
            }
            ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.emplace_back(buffer, static_cast<size_t>(n));
            }
        }
    }

    std::string path_;
    int fd_ = -1;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::thread reader_;
};
