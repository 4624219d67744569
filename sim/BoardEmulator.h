#pragma once

#include "runtime/FileDescriptor.h"
#include "sim/BoardHealth.h"
#include "sim/BoardUpdater.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class Bx3ProtocolMessage;

namespace sim {

// The BX3 server of one I/O board (IB, OB or LS) as the controller reaches
// it: TCP port 6107 of the board's address, every command answered in a
// block framed by its signature, notifications for the nodes a connection
// opened. It serves the board's tree (identity, package version, port
// validity, health, the video, audio and status nodes of its ports and its
// EDID nodes), stores and echoes every SET of a node it has, and answers
// with the protocol library's reply generator (values escaped).
//
// Switches reproduce the faults of a board link: an answer that never
// comes, an error line, an answer cut into two writes, continuation
// blocks, a notification inside a block, a refused connection and a
// connection closed in the middle of an answer. Every line received is
// kept in a log for the test to read.
//
// Its updater firmware answers on UDP 50000 of the same address while the
// board runs (BoardUpdater). Asked for APPLICATION MODE, a board that runs
// only its updater starts its application, which then shows the package
// record its updater stores.
//
// One serving thread, started inside the given network namespace (none:
// the caller's). Addresses other than loopback exist only in a namespace
// the caller made.
class BoardEmulator
{
public:
    enum class Kind { IB, OB, LS };
    static constexpr unsigned short kBoardPort = 6107;
    // An OB with this part number is an extender output board: its outputs
    // carry AV-over-IP chips, /SYS/AVX/O1 to O4 with the chip's MacAddress
    // (02:00:00:<slot>:00:<output>) and InputEmbeddedAudioPresent ("F",
    // any SET stored), and an AudioSource ("Hdmi") on /MEDIA/VIDEO/O<n>.
    // A connection that opens an AVX node gets its MacAddress as a CHG
    // right after the answer: that is how the board reports its chips.
    static constexpr const char* kExtenderPartNumber = "73418806";
    static constexpr unsigned int kOutputsPerBoard = 4;

    struct Faults
    {
        // Reads and logs, answers nothing.
        bool silent = false;
        // Answers every command with an error line of this code (0: off).
        unsigned int errorCode = 0;
        // Writes an answer in two pieces, cut after this many bytes (0: off),
        // with a pause between them.
        std::size_t cutAt = 0;
        unsigned int cutPauseMs = 50;
        // Sends an answer as blocks of this many lines, each but the last
        // closed by "|}" (0: one block).
        unsigned int linesPerBlock = 0;
        // A line (without line end) written after the first answer line.
        std::string notificationInBlock;
        // No listener: connections are refused.
        bool refuseConnections = false;
        // Writes this many bytes of an answer, then closes (0: off).
        std::size_t closeAfter = 0;
    };

    // What the board tells of itself; an empty field keeps the kind's
    // default ("ZARN-4IB", "SIM-IB<slot>", the kind's part number,
    // "v1.4.0b17").
    struct Identity
    {
        std::string productName;
        std::string serialNumber;
        std::string partNumber;
        std::string version;
    };

    BoardEmulator(Kind kind, unsigned int slot, const std::string& address,
                  const std::string& netnsPath = std::string(), unsigned short port = kBoardPort,
                  const Identity& identity = Identity());
    ~BoardEmulator();
    BoardEmulator(const BoardEmulator&) = delete;
    BoardEmulator& operator=(const BoardEmulator&) = delete;

    // False when the namespace cannot be entered or the address not served.
    bool start();
    // Closes the listener and every connection.
    void stop();
    // The application beside a running updater; nothing when it runs or
    // while the board is being started or stopped.
    void startApplication();
    bool isRunning() const { return running_.load(); }

    Kind getKind() const { return kind_; }
    const std::string& getAddress() const { return address_; }
    unsigned short getPort() const { return port_; }
    static const char* kindName(Kind kind);
    // The EDID data text (512 digits) of a base block with a valid header
    // and checksum and no extension, its serial byte (12) set to serial.
    static std::string edidImage(unsigned int serial);
    // The MAC address text of an extender's chip, and of its receiver.
    static std::string chipMac(unsigned int slot, unsigned int output, bool receiver = false);
    bool isExtender() const { return extender_; }

    // The tree, by board path ("/SYS/HEALTH"; the root is "/").
    bool hasNode(const std::string& node) const;
    // Empty for a property it does not have.
    std::string getValue(const std::string& node, const std::string& property) const;
    // A change goes to every connection that opened the node as CHG.
    void setValue(const std::string& node, const std::string& property, const std::string& value);
    void addProperty(const std::string& node, const std::string& property, const std::string& value,
                     bool readOnly);
    void removeProperty(const std::string& node, const std::string& property);
    // A method that answers with an empty result (the node is made when missing).
    void addMethod(const std::string& node, const std::string& method, const std::string& manual);

    // A new reading of a health sensor ("Temperature0", "Voltage2_3V3"):
    // its text and the states follow, each change a CHG. False for a sensor
    // the board does not have or a reading that is no finite number.
    bool setHealthReading(const std::string& sensor, double reading);
    // What the outside world does to a port: "signal", "plug", "audio"
    // (embedded audio) or "hdcp", each on or off, on the port ("I2", "O1")
    // of a layer ("video" or "audio"; the audio layer has no embedded audio
    // or HDCP). All or nothing: the reason when there is no such port or
    // state, else empty.
    using PortStates = std::vector<std::pair<std::string, bool>>;
    std::string setPortStates(const std::string& layer, const std::string& port,
                              const PortStates& states);

    // Bytes as they are, to every connection.
    void send(const std::string& text);
    void closeConnections();
    std::size_t getConnectionCount() const;
    bool waitForConnectionCount(std::size_t count, int timeoutMs) const;

    // While the board serves, returns once its serving thread applied them
    // (a connection the caller makes next meets them).
    void setFaults(const Faults& faults);
    Faults getFaults() const;

    // The device-updater side of the board ("IB1" in its log lines).
    BoardUpdater& updater() { return *updater_; }

    // Every line received, without its line end.
    std::vector<std::string> getReceivedLines() const;
    // The same without the signature.
    std::vector<std::string> getReceivedCommands() const;
    std::size_t countReceived(const std::string& command) const;
    // True once the command (without signature) came count times.
    bool waitForCommand(const std::string& command, int timeoutMs, std::size_t count = 1) const;
    void clearLog();
    // Called for every received line, on the serving thread.
    void setLineObserver(std::function<void(const std::string&)> observer);

private:
    struct Property
    {
        std::string name;
        std::string value;  // plain
        bool readOnly;
    };
    struct Method
    {
        std::string name;
        std::string manual;
    };
    struct Node
    {
        std::vector<Property> properties;
        std::vector<Method> methods;
        std::string manual;
    };
    struct Connection
    {
        explicit Connection(int fd) : socket(fd) {}
        FileDescriptor socket;
        std::string pending;  // serving thread only
        std::set<std::string> opened;
        // Shut down; the serving thread closes it.
        std::atomic<bool> closing{false};
    };
    // A notification line for the connections that opened its node.
    struct Notification
    {
        std::string node;
        std::string line;
    };
    // One answer as the serving thread writes it.
    struct Answer
    {
        std::string text;
        std::size_t cutAt = 0;
        unsigned int cutPauseMs = 0;
        std::size_t closeAfter = 0;
        // Caused by the command, sent after its answer.
        std::vector<Notification> notifications;
    };

    void buildTree(const Identity& identity);
    // A port's status node at rest.
    static std::vector<Property> videoStatus();
    static std::vector<Property> audioStatus();
    // Caller holds mutex_.
    void setValueLocked(const std::string& node, const std::string& property,
                        const std::string& value);
    // Caller holds lifecycle_.
    bool startServer();
    Node& addNode(const std::string& path);
    Property* findProperty(const std::string& node, const std::string& property);
    const Property* findProperty(const std::string& node, const std::string& property) const;

    void serve(std::promise<bool>* started);
    bool updateListener();
    void acceptConnection();
    // False when the peer is gone.
    bool readFrom(Connection& connection);
    void handleLine(Connection& connection, const std::string& line);
    // Caller holds mutex_.
    std::string execute(Connection& connection, Bx3ProtocolMessage& message,
                        std::vector<Notification>& notifications);
    std::string frame(const Bx3ProtocolMessage& message,
                      const std::vector<std::string>& lines) const;
    void writeAnswer(Connection& connection, const Answer& answer);
    // To the connections that opened the node; caller holds mutex_.
    void notify(const std::string& node, const std::string& line);
    void removeClosedConnections();
    // Caller holds mutex_.
    std::size_t openConnectionCount() const;

    const Kind kind_;
    const unsigned int slot_;
    const std::string address_;
    const std::string netnsPath_;
    const unsigned short port_;
    bool extender_ = false;

    // Guards the tree, the connections' opened sets, the faults and the log.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, Node> nodes_;
    BoardHealth health_;
    Faults faults_;
    // Counted up by setFaults, and to it by the serving thread once applied.
    std::uint64_t faultsSet_ = 0;
    std::uint64_t faultsApplied_ = 0;
    std::condition_variable faultsChanged_;
    std::vector<std::string> log_;
    std::function<void(const std::string&)> observer_;
    // Connections are added and removed by the serving thread only.
    std::vector<std::unique_ptr<Connection>> connections_;
    // Innermost: serialises the writes of all threads; never held while
    // taking mutex_.
    std::mutex writeMutex_;

    // Serialises start, stop and the application's start.
    std::mutex lifecycle_;
    std::unique_ptr<BoardUpdater> updater_;
    std::unique_ptr<FileDescriptor> listener_;
    std::unique_ptr<FileDescriptor> wake_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace sim
