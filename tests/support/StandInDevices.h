#pragma once

#include "runtime/hw/KernelDeviceIo.h"
#include "runtime/hw/TerminalIo.h"
#include "support/WaitTimeout.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Device nodes served by descriptors the test made: a pseudo-terminal for a
// serial port, one end of a record socket pair for the USB gadget. An open
// of a registered path hands out a duplicate of the test's descriptor, so
// what the code under test reads and writes is real and select() works;
// any other path fails with ENOENT. Every other call goes to the kernel.
// Constructing one installs it.
class StandInDevices : public bxr::KernelDeviceIo
{
public:
    StandInDevices();
    ~StandInDevices() override;

    // The path as the code opens it (already resolved); fd stays the test's.
    void addNode(const std::string& path, int fd);
    std::vector<std::string> opened() const;
    // Called with the path before each open of a registered node.
    void onOpen(std::function<void(const std::string& path)> hook);

    int open(const char* path, int flags) override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, int> nodes_;
    std::vector<std::string> opened_;
    std::function<void(const std::string&)> onOpen_;
};

// A pseudo-terminal; the test talks on the master, the code under test
// opens the slave.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }

    // Reads what arrives on the master until `expected` bytes came or the
    // time ran out.
    std::string readMaster(size_t expected, int timeoutMs = kTestWaitMs);

private:
    int master_ = -1;
    int slave_ = -1;
};

// A terminal driver that keeps whatever it is given, unless `adjust`
// changes it the way a real driver would refuse part of a request.
class FakeTerminalIo : public bxr::TerminalIo
{
public:
    FakeTerminalIo();
    ~FakeTerminalIo() override;

    int getAttributes(int fd, termios* attributes) override;
    int setAttributes(int fd, const termios* attributes) override;
    int flush(int fd, int queue) override;

    termios attributes{};
    std::function<void(termios*)> adjust;
    int sets = 0;
    std::vector<int> flushes;
    int failGet = 0;  // errno for the next getAttributes, 0: none
};
