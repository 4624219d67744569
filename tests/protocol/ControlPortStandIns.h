#pragma once

// The controller's serial port and USB gadget as the protocol tests see
// them: the port is a pseudo-terminal (the test talks on its master), the
// gadget one end of a record socket pair (the test is the USB host).
#include "runtime/SystemRoot.h"
#include "support/StandInDevices.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace control_ports {

inline std::string serialPath()
{
    return bxr::SystemRoot::resolve("/dev/ttymxc0");
}

inline std::string usbPath()
{
    return bxr::SystemRoot::resolve("/dev/hidg0");
}

class StandIns
{
public:
    StandIns()
    {
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, gadget) != 0) {
            ADD_FAILURE() << "socketpair";
        }
        devices.addNode(serialPath(), pty.slave());
        devices.addNode(usbPath(), gadget[0]);
    }
    ~StandIns()
    {
        ::close(gadget[0]);
        ::close(gadget[1]);
    }

    void sendSerial(const std::string& bytes)
    {
        ASSERT_EQ(::write(pty.master(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    // What the port writes, until `expected` bytes came or the time is up.
    std::string serialOutput(size_t expected, int timeoutMs = 20000)
    {
        return pty.readMaster(expected, timeoutMs);
    }

    void sendUsb(const std::string& report)
    {
        ASSERT_EQ(::send(gadget[1], report.data(), report.size(), 0),
                  static_cast<ssize_t>(report.size()));
    }
    // Reports as the host receives them, one per record, until `count` came
    // or the time is up.
    std::vector<std::string> usbReports(size_t count, int timeoutMs = 20000)
    {
        std::vector<std::string> reports;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (reports.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd ready = {gadget[1], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char record[512];
            const ssize_t got = ::recv(gadget[1], record, sizeof record, 0);
            if (got <= 0) {
                break;
            }
            reports.emplace_back(record, static_cast<size_t>(got));
        }
        return reports;
    }
    // The text of the reports without the padding behind the last one.
    static std::string unpadded(const std::vector<std::string>& reports)
    {
        std::string text;
        for (const std::string& r : reports) {
            text += r;
        }
        return text.substr(0, text.find_last_not_of('\0') + 1);
    }

    StandInDevices devices;
    PseudoTerminal pty;
    int gadget[2] = {-1, -1};
};

}  // namespace control_ports
