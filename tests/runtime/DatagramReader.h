#pragma once

// A syslog reader stand-in: a datagram socket bound at a path, read with a
// generous time-out so that a missing datagram fails instead of hanging.
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

class DatagramReader
{
public:
    explicit DatagramReader(const std::string& path) : path_(path)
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
    }
    ~DatagramReader() { close(); }
    DatagramReader(const DatagramReader&) = delete;
    DatagramReader& operator=(const DatagramReader&) = delete;

    // Stops reading and removes the path, as a stopping syslog daemon does.
    void close()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.c_str());
            fd_ = -1;
        }
    }

    // True once a datagram is there to be received, false after the time-out.
    bool readable(int timeoutMs = kTestWaitMs)
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) == 1;
    }

    // The next datagram, bytes as received; empty after the time-out.
    std::string receive(int timeoutMs = kTestWaitMs)
    {
        if (!readable(timeoutMs)) {
            return std::string();
        }
        char buffer[4096];
        ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }

    // True when nothing arrives within the (short) wait.
    bool nothingArrives(int waitMs = 100) { return receive(waitMs).empty(); }

    // Reads until a datagram holds one of the texts: false when none came
    // before a wait of timeoutMs for the next one ran out.
    bool waitFor(std::initializer_list<std::string_view> texts, int timeoutMs = kTestWaitMs)
    {
        for (std::string line = receive(timeoutMs); !line.empty(); line = receive(timeoutMs)) {
            for (std::string_view text : texts) {
                if (line.find(text) != std::string::npos) {
                    return true;
                }
            }
        }
        return false;
    }
    bool waitFor(const std::string& text, int timeoutMs = kTestWaitMs)
    {
        std::string_view view = text;
        return waitFor({view}, timeoutMs);
    }

    // Drops everything queued so far.
    int drain()
    {
        int count = 0;
        while (!receive(0).empty()) {
            ++count;
        }
        return count;
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};
