#pragma once

#include "network/IgmpReporter.h"
#include "network/NetworkHandlerThread.h"
#include "network/NetworkNode.h"
#include "network/ReachableSettings.h"
#include "runtime/EventFile.h"
#include "runtime/FileDescriptor.h"
#include "runtime/Mutex.h"
#include "runtime/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct ifreq;

// "RemoteIpListenerThread": lets a configuration tool on the user network
// set the controller's IP settings without knowing its address. The tool
// sends a datagram to 230.66.88.82:37421 naming the controller by the MAC
// address of its user interface; a valid one goes to the configurator.
//
// Each turn of a second reads every datagram as it comes and applies only
// the newest valid one at its end: a flood of wrong ones never fills the
// queue ahead of a valid one, and a burst of valid ones restarts the
// network at most once a turn.
class RemoteIpListener : public Thread, public NetworkHandlerThread::ChangeHandlerInterface
{
public:
    static constexpr unsigned short kPort = 37421;
    static constexpr const char* kGroup = "230.66.88.82";
    static constexpr size_t kLongForm = 24;
    static constexpr size_t kShortForm = 12;
    static constexpr size_t kMacSize = 6;
    // What marks a remote IP datagram unless the installation names its
    // own value (eight hex digits) in the setting file. Never logged.
    static constexpr uint32_t kDefaultSignature = 0x5A524950;
    static constexpr const char* kSignatureSetting = "/etc/zarn/remote-ip-signature";

    // None is owned; all but the namespace path are required.
    RemoteIpListener(NetworkNode::NetworkConfiguratorInterface* configurator,
                     NetworkHandlerThread* networkHandlerThread, const char* interfaceName,
                     const char* namespacePath);
    ~RemoteIpListener() override;

    // The socket, bound to every address of port 37421, after entering the
    // namespace for good; a namespace file that cannot be opened leaves the
    // socket in the current network. 0, or -1 after a logged failure.
    int init();
    // Wakes the thread at once; stop() then only joins it.
    void requestStop();
    // Joins the thread, then leaves the group and closes the socket.
    int stop() override;

    void handleNetworkStatusChange(const NetworkHandlerThread::NetworkStatus* status) override;
    void handleInterfaceStatusChange(const NetworkHandlerThread::InterfaceStatus* status) override;

    // One datagram as received (from the user interface) from the sender's
    // address; true when it was handed to the configurator. A sender on the
    // controller itself and settings that ReachableSettings refuses are
    // dropped.
    bool processDatagram(const uint8_t* data, size_t length, const IpV4Address& sender);

    bool isJoined() const { return joined_.load(); }
    // The installation's signature, or the built-in one.
    static uint32_t loadSignature();
    // Sum of the bytes, modulo 256.
    static uint8_t checksum(const uint8_t* data, size_t length);

protected:
    void main() override;
    // The user interface's hardware address in the socket's network; false
    // (logged) before init or when the request fails. A seam for tests.
    virtual bool readMacAddress(uint8_t mac[kMacSize]);

private:
    // What a turn heard: the newest datagram to apply and what was dropped.
    struct Turn;
    enum class Verdict { ignored, fromItself, refused, accepted };

    // The ioctl for the user interface on the listener's socket; false with
    // errno.
    bool askAboutUserInterface(unsigned long request, ifreq* answer) const;
    // The user interface's index in the socket's network; -1 with errno.
    int userInterfaceIndex() const;
    int joinGroup();
    // One turn; true when the listener is to stop.
    bool listenOneTurn();
    // Reads what is queued, without waiting.
    void readQueued(Turn& turn);
    void applyNewest(Turn& turn);
    bool waitForWake(int timeoutMs);
    bool cameFromUserInterface(int interfaceIndex) const;
    // The user interface's MAC, read once for the turn (a flood asks the
    // kernel once); null when it cannot be read.
    const uint8_t* macFor(Turn& turn);
    // The addresses of the socket's network, read once for the turn.
    const ReachableSettings::Addresses& addressesFor(Turn& turn);
    // Whether the datagram is a valid one for this controller, and the
    // settings it asks for.
    Verdict examine(const uint8_t* data, size_t length, const IpV4Address& sender, Turn& turn,
                    NetworkNode::NetworkSettings* settings, std::string* refusal);
    // Hands settings over unless they are those in force; true when handed.
    bool apply(const NetworkNode::NetworkSettings& settings, const IpV4Address& sender);
    void logDropped(const Turn& turn);

    IgmpReporter reporter_;
    NetworkNode::NetworkConfiguratorInterface* configurator_;
    NetworkHandlerThread* networkHandlerThread_;
    const char* interfaceName_;
    const char* namespacePath_;
    uint32_t signature_;
    // Null until init; replaced whole, never reopened under a waiter.
    std::unique_ptr<FileDescriptor> socket_;
    EventFile wake_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> joined_{false};
    // The interface of the membership, for leaving it; under socketLock_.
    int joinedInterface_ = 0;
    // Joining (from either thread), leaving and closing the socket.
    Mutex socketLock_;
};
