#pragma once

#include <sys/types.h>

#include <string>

namespace sim {

// Debian's tftpd-hpa for one emulated board: in.tftpd in the control
// namespace, bound to the board's address, over the board's flash folder
// (chrooted there; new files may be made). Runs as the simulation's own
// user and checks no more than the file system does, so it reads and
// writes what the simulation may. A helper of the chassis
// (HelperProcesses): it never outlives the program.
class TftpServer
{
public:
    static constexpr const char* kProgram = "/usr/sbin/in.tftpd";
    static constexpr unsigned short kPort = 69;

    enum class Mode {
        Serving,
        // Every write request is answered with an access violation.
        WritesRefused,
        // No server: requests go unanswered.
        Off,
    };

    TftpServer(std::string address, std::string folder, std::string netnsPath);
    ~TftpServer();
    TftpServer(const TftpServer&) = delete;
    TftpServer& operator=(const TftpServer&) = delete;

    // Restarts the server in the mode; false when it does not come up
    // (program missing, namespace not entered, port taken).
    bool setMode(Mode mode);
    Mode getMode() const { return mode_; }
    void stop();

private:
    bool start(bool refuseWrites);
    // Whether the board's port is bound in the namespace.
    bool portTaken() const;

    const std::string address_;
    const std::string folder_;
    const std::string netnsPath_;
    Mode mode_ = Mode::Off;
    pid_t pid_ = -1;
};

}  // namespace sim
