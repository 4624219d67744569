#pragma once

#include "sim/DeviceNode.h"
#include "sim/TransactionLog.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

// A device node whose far end is outside the program: the program gets one
// end of a socket pair, so reading, writing and waiting on it are real; the
// other end is relayed to whoever is connected to the node's Unix socket in
// the sandbox, one peer at a time (the newest takes over). What the program
// sends while no peer is there is lost, as on an unplugged cable. Every
// relayed chunk is logged as "<kind> <path> tx <bytes>" (from the program)
// or "rx" (to it).
//
// A stream pair carries bytes (a serial line); a record pair keeps each
// write one record, read whole on the other side (a USB report). A node
// whose line takes time (lineTime) passes what the program sends at the
// line's pace: the bytes behind wait in the socket pair's buffers, as in a
// UART driver's, and the program's writes block or fail as they would.
class RelayedDeviceNode : public DeviceNode
{
public:
    enum class Transport { bytes, records };

    // kind names the node in the log ("serial").
    RelayedDeviceNode(const std::string& systemPath, Transport transport, const char* kind,
                      TransactionLog& log);
    ~RelayedDeviceNode() override;
    RelayedDeviceNode(const RelayedDeviceNode&) = delete;
    RelayedDeviceNode& operator=(const RelayedDeviceNode&) = delete;

    // Binds the outside socket and starts relaying; false on failure.
    bool start(const std::string& socketPath);
    void stop();

    int openDescriptor() override;

    // Whether fd is one of the program's descriptors of this node.
    bool owns(int fd) const;

    const std::string& getPath() const { return path_; }
    const std::string& getSocketPath() const { return socketPath_; }

protected:
    TransactionLog& log() { return log_; }
    // Sees each chunk before it is passed on: length is the whole record's
    // (a record larger than the relay's buffer arrives cut to size bytes).
    // The default logs the bytes and passes them; false drops the chunk.
    virtual bool admit(const uint8_t* data, size_t size, size_t length, const char* direction);
    // How long the line takes to carry `bytes` from the program; zero (the
    // default): at once.
    virtual std::chrono::nanoseconds lineTime(size_t bytes);
    const std::string& kind() const { return kind_; }

private:
    // To the program: accepts peers and passes what they send.
    void relayIn();
    // From the program, to the peer of the moment.
    void relayOut();
    // One chunk from `from`, seen by admit; its size, or 0 when it is not
    // to be passed on, or -1 at the end of `from`.
    ssize_t take(int from, uint8_t* buffer, size_t most, const char* direction);
    // Bytes the line carries in one slice of its pace.
    size_t paceChunk();
    // Sleeps until then; false when the relay stops first.
    bool sleepUntil(std::chrono::steady_clock::time_point when);
    // Blocking write of the chunk; false when `to` failed (or the relay stops).
    bool give(int to, const uint8_t* buffer, size_t size);
    void takeOver(int client);
    void dropPeer();

    std::string path_;
    int socketType_;
    std::string kind_;
    TransactionLog& log_;
    std::string socketPath_;
    int programEnd_ = -1;
    int lineEnd_ = -1;
    int listener_ = -1;
    // Written by relayIn only, under peerMutex_; relayOut writes to a
    // duplicate taken under it, so that a peer closed meanwhile never lets
    // it write to whatever descriptor gets that number next.
    std::mutex peerMutex_;
    int peer_ = -1;
    int wake_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::atomic<bool> running_{false};
    std::thread in_;
    std::thread out_;
};

}  // namespace sim
