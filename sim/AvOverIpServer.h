#pragma once

#include "sim/TransactionLog.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// The stand-in for the local AV-over-IP control server: a websocket server
// on the loopback address that speaks the text commands and JSON answers
// the daemon's API client uses, and nothing more. It keeps a table of
// devices (AVX chips) and the property values set on them, pushes device
// events on demand, and misbehaves on demand (faults). Every frame goes to
// the transaction log:
//
//   avx rx get 0a1b2c3d4e5f settings      a text frame from a client
//   avx tx {"status":"SUCCESS",...}       a text frame to a client
//   avx close 1001                        a connection closed, with the
//                                         code the client's close frame carried
//
// Commands: "require blueriver_api 3.1.0.0" (the version handshake),
// "get <id> settings", "set <id> property <path> <value>", "request <n>";
// any other text is a custom command, answered with {"command": <text>}.
//
// The sockets are made in the network namespace of the thread that calls
// start(); its own thread ("AvOverIpServer") inherits it.
class AvOverIpServer
{
public:
    static constexpr unsigned short kDefaultPort = 8080;
    static constexpr const char* kApiVersion = "3.1.0.0";

    struct Device
    {
        std::string id;  // 12 lower-case hexadecimal digits
        unsigned vendorId = 0;
        unsigned productId = 0;
        int claimed = 0;
        bool receiver = false;
        bool transmitter = false;
        bool active = false;
        std::string peer = "000000000000";  // the point-to-point peer
        // The HDMI decoder's audio sample size; below 0 the device lists no
        // decoder node.
        int sampleSize = 0;
    };

    enum class Fault {
        None,
        HandshakeError,  // the version handshake is answered ERROR
        Processing,      // PROCESSING now, the answer once completeRequests()
        Silence,         // no answer at all
        NonJson,         // an answer that is not JSON
        UnknownStatus,   // an answer whose status the client does not know
        Error,           // an ERROR answer
    };
    enum class Event { DeviceDisconnected, DeviceInfoAvailable, SettingsChanged };

    explicit AvOverIpServer(TransactionLog& log);
    ~AvOverIpServer();
    AvOverIpServer(const AvOverIpServer&) = delete;
    AvOverIpServer& operator=(const AvOverIpServer&) = delete;

    // Listens on 127.0.0.1 (port 0: a free one); false when it cannot.
    bool start(unsigned short port = kDefaultPort);
    // Closes every connection (1001) and ends the thread.
    void stop();
    unsigned short getPort() const;
    std::size_t getConnectionCount() const;

    // Adds the device or replaces the one with its id.
    void setDevice(const Device& device);
    bool removeDevice(const std::string& id);
    // The four chips of an extender output board in the slot (OB<slot>)
    // and their receivers: chip 02:00:00:<slot>:00:<n> streams to receiver
    // 02:00:00:<slot>:01:<n>, both present, active, sample size 24.
    void addExtenderChips(unsigned int slot);
    void removeExtenderChips(unsigned int slot);
    bool findDevice(const std::string& id, Device* device) const;
    // The value last set for a property path of a device; false when none.
    bool findProperty(const std::string& id, const std::string& path, std::string* value) const;

    // To every open connection. The info and settings events announce a
    // request whose answer lists the device; false for an unknown device.
    bool pushEvent(Event event, const std::string& id);
    void pushText(const std::string& text);

    // The fault applies to the next `count` device commands (the version
    // handshake for HandshakeError; "request" never), or to all of them
    // while count is below 0.
    void setFault(Fault fault, int count = -1);
    // Announces REQUEST_COMPLETE for every request answered PROCESSING so
    // far; the number announced.
    int completeRequests();
    // Closes every connection (1012, service restart); clients reconnect.
    void dropConnections();
    // While refusing, nothing listens: connection attempts are refused.
    bool setRefusing(bool refusing);

    // One "avx ..." command of the control socket, its words as split there;
    // the reply as the control socket gives it ("ok", "ok <value>", "error
    // <reason>"):
    //   avx device <id> [vendor=<n>] [product=<n>] [claimed=<n>]
    //       [receiver=0|1] [transmitter=0|1] [active=0|1] [peer=<id>]
    //       [sample=<n>|none]            add or change a device
    //   avx remove <id>
    //   avx property <id> <path>         the value last set
    //   avx event disconnected|info|settings <id>
    //   avx send <text>                  push a text as it is
    //   avx fault none|handshake|processing|silence|nonjson|status|error [count]
    //   avx complete                     complete the PROCESSING requests
    //   avx drop                         close every connection
    //   avx refuse 0|1
    //   avx connections                  how many are open
    std::string execute(const std::vector<std::string>& words);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sim
