#pragma once

#include "sim/DeviceNode.h"
#include "sim/TransactionLog.h"

#include <termios.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

// A serial port of the controller ("/dev/ttymxc0"). The program gets one
// end of a stream socket pair, so reading, writing and waiting on it are
// real; the other end is relayed to whoever is connected to the line's Unix
// socket in the sandbox ("<root>/sim/ttymxc0.sock"), one peer at a time.
// Bytes the program sends while no peer is there are lost, as on an
// unplugged line. Every relayed chunk is logged:
//
//   serial /dev/ttymxc0 tx 70 72 20 ...   from the program
//   serial /dev/ttymxc0 rx 47 45 54 ...   to the program
//
// The line settings are kept by the chassis's terminal stand-in
// (SimTerminalIo), which knows the program's descriptors by their socket.
class SerialLineNode : public DeviceNode
{
public:
    SerialLineNode(const std::string& systemPath, TransactionLog& log);
    ~SerialLineNode() override;
    SerialLineNode(const SerialLineNode&) = delete;
    SerialLineNode& operator=(const SerialLineNode&) = delete;

    // Binds the outside socket and starts relaying; false on failure.
    bool start(const std::string& socketPath);
    void stop();

    int openDescriptor() override;

    // Whether fd is one of the program's descriptors of this line.
    bool owns(int fd) const;

    // The settings last applied (raw 115200 8N1 until then).
    termios getAttributes();
    void setAttributes(const termios& attributes);

    const std::string& getPath() const { return path_; }
    const std::string& getSocketPath() const { return socketPath_; }

    // "115200 8N1" for a settings record.
    static std::string describe(const termios& attributes);

private:
    void relay();
    void pass(int from, int to, const char* direction);

    std::string path_;
    TransactionLog& log_;
    std::string socketPath_;
    int programEnd_ = -1;
    int lineEnd_ = -1;
    int listener_ = -1;
    int peer_ = -1;
    int wake_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::mutex mutex_;  // guards attributes_
    termios attributes_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace sim
