/*
 * Emulates one board as a TCP server that answers a line protocol from a tree of nodes with
 * properties and methods. The constructor fills the tree; serve() polls on its own thread and
 * passes whole lines through handleLine() to execute(), then the answer goes out, followed by
 * change lines to the connections that opened the node. Callers on other threads change the tree
 * and the faults under mutex_ and wake the poll through an eventfd where the server has to act.
 * Where locks nest, the order is lifecycle_, mutex_, writeMutex_.
 */
#include "sim/BoardEmulator.h"

#include "protocol/BX3CommandParser.h"
#include "protocol/BX3Escaper.h"
#include "protocol/BX3ResponseGenerator.h"
#include "protocol/Bx3ProtocolMessage.h"
#include "protocol/Bx3ProtocolParser.h"
#include "runtime/NetworkNamespace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace sim {

namespace {

// A line longer than this is dropped: a client that never ends its line
// must not grow the buffer for good.
constexpr std::size_t kMaxLineLength = 64 * 1024;
constexpr std::size_t kReadSize = 4096;
constexpr int kBacklog = 16;
constexpr unsigned int kVideoPorts = 4;
constexpr unsigned int kAudioPortsOnVideoBoards = 4;
constexpr unsigned int kAudioPortsOnAudioBoards = 16;
constexpr std::size_t kEdidSize = 256;
constexpr std::size_t kDisplayIdSize = 126;

const char* const kLineEnd = "\r\n";

std::string plain(const std::string& escaped)
{
    std::vector<char> text(escaped.size() + 1);
    BX3Escaper::unescapeString(escaped.c_str(), text.data(), text.size());
    return text.data();
}

std::string escaped(const std::string& value)
{
    String text;
    BX3Escaper::appendEscaped(text, value.c_str());
    return text.data();
}

std::string hex(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    char digits[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned int>(byte));
        text += digits;
    }
    return text;
}

}  // namespace

// Just the low 8 bits of the serial are kept. buildTree() passes 1 to 4 for inputs and 0x41 to
// 0x44 for outputs, so an input and an output of the same number have different images.
std::string BoardEmulator::edidImage(unsigned int serial)
{
    std::vector<std::uint8_t> bytes(kEdidSize, 0);
    const std::uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (std::size_t i = 0; i < sizeof header; ++i) {
        bytes[i] = header[i];
    }
    bytes[12] = static_cast<std::uint8_t>(serial);
    bytes[18] = 1;  // EDID 1.3
    bytes[19] = 3;
    unsigned int sum = 0;
    for (std::size_t i = 0; i < 127; ++i) {
        sum += bytes[i];
    }
    // Makes the first 128 bytes add up to a multiple of 256. For serial 1 the sum is 6 * 255 + 1 +
    // 1 + 3 = 1535, 1535 % 256 is 255, and the byte becomes 1. The outer % 256 turns 256 into 0
    // when the sum is a multiple already.
    bytes[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    return hex(bytes);
}

// Slot 3, output 2 gives 02:00:00:03:00:02, and its receiver 02:00:00:03:01:02. The masks keep the
// slot and the output at two digits, so the text fills the buffer exactly, terminator included.
std::string BoardEmulator::chipMac(unsigned int slot, unsigned int output, bool receiver)
{
    char text[sizeof "02:00:00:00:00:00"];
    std::snprintf(text, sizeof text, "02:00:00:%02x:%02x:%02x", slot & 0xFFu, receiver ? 1u : 0u,
                  output & 0xFFu);
    return text;
}

namespace {

constexpr const char* kAvxNode = "/SYS/AVX/O";
constexpr const char* kHealthNode = "/SYS/HEALTH";

// What the outside world does to a port, and the status property that tells
// of it. Audio ports know only the first two.
struct PortState
{
    const char* word;
    const char* property;
};
// The order counts: audioStatus() keeps the first kAudioPortStates entries, setPortStates()
// searches the same range for audio, and kPlug refers to the entry at index 1.
const PortState kPortStates[] = {{"signal", "SignalPresent"},
                                 {"plug", "Connected"},
                                 {"audio", "EmbeddedAudioPresent"},
                                 {"hdcp", "HdcpActive"}};
constexpr std::size_t kAudioPortStates = 2;
const PortState& kPlug = kPortStates[1];

// One "1" per port, separated by ";".
std::string validity(unsigned int ports)
{
    std::string text;
    for (unsigned int i = 0; i < ports; ++i) {
        text += i == 0 ? "1" : ";1";
    }
    return text;
}

std::string withoutLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

// send() may take part of the data, so the loop goes on from where it stopped, and a signal does
// not end it. MSG_NOSIGNAL makes a vanished peer an error return; without it SIGPIPE would by
// default end the process.
bool sendAll(int fd, const char* data, std::size_t size)
{
    while (size != 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Builds, for example, "NEW pr /A.B=1", "CHG /A.B=1" or "DEL pw /A.B", each with the line end. The
// flag tells read-only (pr) from writable (pw) and is empty for CHG; the value is escaped here, so
// callers pass it plain.
std::string propertyNotification(const char* kind, const std::string& node,
                                 const std::string& property, const std::string& value,
                                 bool withValue, const char* flag)
{
    std::string line = kind;
    line += flag;
    line += node + "." + property;
    if (withValue) {
        line += "=" + escaped(value);
    }
    return line + kLineEnd;
}

}  // namespace

BoardEmulator::BoardEmulator(Kind kind, unsigned int slot, const std::string& address,
                             const std::string& netnsPath, unsigned short port,
                             const Identity& identity)
    : kind_(kind), slot_(slot), address_(address), netnsPath_(netnsPath), port_(port)
{
    // Comes first, because the updater's identity below is read back from the tree and so includes
    // the defaults filled in there.
    buildTree(identity);
    const std::string name = kindName(kind_) + std::to_string(slot_);
    updater_ = std::make_unique<BoardUpdater>(name, address_, netnsPath_, nullptr);
    // A part number that is no number (a test's odd identity) reads as 0.
    const unsigned long long partNumber =
        std::strtoull(getValue("/MANAGEMENT/UID", "PartNumber").c_str(), nullptr, 10);
    updater_->setIdentity(
        BoardUpdater::seatIdentity(partNumber, getValue("/MANAGEMENT/UID", "SerialNumber")));
    updater_->setApplicationStarter([this] { startApplication(); });
}

BoardEmulator::~BoardEmulator()
{
    stop();
}

const char* BoardEmulator::kindName(Kind kind)
{
    switch (kind) {
        case Kind::IB:
            return "IB";
        case Kind::OB:
            return "OB";
        case Kind::LS:
            return "LS";
    }
    return "LS";
}

// The tree ------------------------------------------------------------------

BoardEmulator::Node& BoardEmulator::addNode(const std::string& path)
{
    // Every ancestor exists, so that listings reach the node.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        // operator[] makes a missing entry and leaves an existing one as it is, so adding a node
        // twice keeps its contents. For /SYS/AVX/O1 the loop makes /SYS and /SYS/AVX; the search
        // starts at 1 to pass the leading slash, and the root is made separately.
        nodes_[path.substr(0, slash)];
    }
    nodes_["/"];
    return nodes_[path];
}

std::vector<BoardEmulator::Property> BoardEmulator::audioStatus()
{
    std::vector<Property> status = videoStatus();
    status.resize(kAudioPortStates);
    return status;
}

std::vector<BoardEmulator::Property> BoardEmulator::videoStatus()
{
    std::vector<Property> status;
    for (const PortState& state : kPortStates) {
        // Every state starts as 0 and is read-only to clients; setPortStates() changes it through
        // setValueLocked(), which does not look at that flag.
        status.push_back({state.property, "0", true});
    }
    return status;
}

void BoardEmulator::buildTree(const Identity& identity)
{
    const std::string kind = kindName(kind_);
    auto orDefault = [](const std::string& given, const std::string& fallback) {
        return given.empty() ? fallback : given;
    };
    const std::string product = kind_ == Kind::LS ? "ZARN-16LS" : "ZARN-4" + kind;
    const char* partNumber = kind_ == Kind::IB   ? "73405501"
                             : kind_ == Kind::OB ? "73405502"
                                                 : "73405512";
    addNode("/MANAGEMENT/UID").properties = {
        {"ProductName", orDefault(identity.productName, product), true},
        {"SerialNumber", orDefault(identity.serialNumber, "SIM-" + kind + std::to_string(slot_)),
         true},
        {"PartNumber", orDefault(identity.partNumber, partNumber), true},
    };
    // What the update steps ask a started application for.
    nodes_["/"].properties.push_back({"ManufacturerName", "Brennix", true});
    addNode("/MANAGEMENT/UID/PACKAGE").properties = {
        {"Version", orDefault(identity.version, "v1.4.0b17"), true}};
    const unsigned int audio =
        kind_ == Kind::LS ? kAudioPortsOnAudioBoards : kAudioPortsOnVideoBoards;
    const bool input = kind_ == Kind::IB;
    const bool output = kind_ == Kind::OB;
    // Judged by the part number in effect, default included. It adds the AudioSource property and
    // the AVX nodes below and later decides whether opening such a node pushes the MAC address.
    extender_ = output && orDefault(identity.partNumber, partNumber) == kExtenderPartNumber;
    addNode("/SYS/VALIDITY").properties = {
        {"VideoInput", validity(input ? kVideoPorts : 0), true},
        {"VideoOutput", validity(output ? kVideoPorts : 0), true},
        {"AudioInput", validity(output ? 0 : audio), true},
        {"AudioOutput", validity(input ? 0 : audio), true},
    };
    Node& health = addNode(kHealthNode);
    for (const BoardHealth::Value& value : health_.values()) {
        health.properties.push_back({value.name, value.text, true});
    }

    const std::vector<Method> portMethods = {{"factoryDefaults", "Resets the port's settings"}};
    auto port = [&](const std::string& path, std::vector<Property> properties) {
        Node& node = addNode(path);
        node.properties = std::move(properties);
        node.methods = portMethods;
    };
    for (unsigned int i = 1; i <= kVideoPorts && kind_ != Kind::LS; ++i) {
        const std::string n = std::to_string(i);
        if (input) {
            port("/MEDIA/VIDEO/I" + n, {{"TmdsClockRate", "0", true},
                                        {"Scrambling", "false", true},
                                        {"ActiveHdcpVersion", "none", true},
                                        {"Hdcp2StreamType", "0", true},
                                        {"HdcpSupport", "true", false}});
            addNode("/MEDIA/STATUS/VIDEO/I" + n).properties = videoStatus();
            Node& edid = addNode("/EDID/E/E" + n);
            edid.properties = {{"Data", edidImage(i), false}, {"DisplayId", "", true}};
            edid.methods = {{"setDisplayId", "Sets the DisplayID section: 252 digits or none"}};
        } else {
            port("/MEDIA/VIDEO/O" + n, {{"HdcpRequiredElevation", "0", false},
                                        {"SetScramble", "false", false},
                                        {"SetTmdsClockRate", "false", false},
                                        {"Label", "", false},
                                        {"SinkConnected", "false", true}});
            if (extender_) {
                addNode("/MEDIA/VIDEO/O" + n).properties.push_back({"AudioSource", "Hdmi", false});
                addNode(kAvxNode + n).properties = {{"MacAddress", chipMac(slot_, i), true},
                                                    {"InputEmbeddedAudioPresent", "F", false}};
            }
            std::vector<Property> status = videoStatus();
            status.push_back({"SinkConnected", "false", true});
            addNode("/MEDIA/STATUS/VIDEO/O" + n).properties = std::move(status);
            addNode("/EDID/D/D" + n).properties = {
                {"Data", edidImage(0x40 + i), true},
                {"DisplayId", hex(std::vector<std::uint8_t>(kDisplayIdSize, 0)), true}};
        }
    }
    for (unsigned int i = 1; i <= audio; ++i) {
        const std::string n = std::to_string(i);
        if (!output) {
            port("/MEDIA/AUDIO/S" + n, {{"ChannelStatus", "0", true},
                                        {"AudioIf", "0", true},
                                        {"SignalType", "PCM", true},
                                        {"Layout", "0", true},
                                        {"CardId", "0", true},
                                        {"PortId", n, true},
                                        {"Channels", "2", true},
                                        {"SegNum", "0", true},
                                        {"ChannelOffset", "0", true},
                                        {"Mute", "false", false}});
            addNode("/MEDIA/STATUS/AUDIO/I" + n).properties = audioStatus();
            // The port's own settings, without a factoryDefaults method.
            addNode("/MEDIA/AUDIO/I" + n).properties = {{"Gain", "0", false}};
        }
        if (!input) {
            // The stream the destination picks up, as the controller sends it.
            port("/MEDIA/AUDIO/D" + n, {{"ChannelStatus", "", false},
                                        {"AudioIf", "", false},
                                        {"SignalType", "", false},
                                        {"Layout", "", false},
                                        {"SourceCardId", "0", false},
                                        {"SourcePortId", "0", false},
                                        {"SourceChannelMask", "0", false},
                                        {"SegNum", "", false},
                                        {"SourceChannelOffset", "0", false},
                                        {"Enable", "false", false},
                                        {"Source", "", false}});
            std::vector<Property> status = audioStatus();
            status.insert(status.begin(), Property{"Enable", "false", true});
            addNode("/MEDIA/STATUS/AUDIO/O" + n).properties = std::move(status);
            addNode("/MEDIA/AUDIO/O" + n).properties = {{"AudioSource", "Local", false}};
        }
    }
}

// Expects the caller to hold mutex_. The pointer leads into the node's vector: adding or erasing a
// property there can invalidate it, so it must not be kept past such a change or past the lock.
BoardEmulator::Property* BoardEmulator::findProperty(const std::string& node,
                                                     const std::string& property)
{
    auto found = nodes_.find(node);
    if (found == nodes_.end()) {
        return nullptr;
    }
    for (Property& entry : found->second.properties) {
        if (entry.name == property) {
            return &entry;
        }
    }
    return nullptr;
}

const BoardEmulator::Property* BoardEmulator::findProperty(const std::string& node,
                                                           const std::string& property) const
{
    return const_cast<BoardEmulator*>(this)->findProperty(node, property);
}

bool BoardEmulator::hasNode(const std::string& node) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return nodes_.count(node) != 0;
}

std::string BoardEmulator::getValue(const std::string& node, const std::string& property) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    const Property* found = findProperty(node, property);
    return found != nullptr ? found->value : std::string();
}

void BoardEmulator::setValue(const std::string& node, const std::string& property,
                             const std::string& value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    setValueLocked(node, property, value);
}

// Expects mutex_ to be held, since notify() walks the connections. A missing property is created
// read-only, with its node, and announced as NEW; a new value is announced as CHG; an equal value
// sends nothing. The read-only flag binds clients, not this method.
void BoardEmulator::setValueLocked(const std::string& node, const std::string& property,
                                   const std::string& value)
{
    Property* found = findProperty(node, property);
    if (found == nullptr) {
        addNode(node).properties.push_back({property, value, true});
        notify(node, propertyNotification("NEW ", node, property, value, true, "pr "));
        return;
    }
    if (found->value == value) {
        return;
    }
    found->value = value;
    notify(node, propertyNotification("CHG ", node, property, value, true, ""));
}

// Passes the reading to health_ and copies all of its values back into the tree, so this code need
// not know which values depend on which sensor. A refused reading leaves the tree as it was.
bool BoardEmulator::setHealthReading(const std::string& sensor, double reading)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (!health_.setReading(sensor, reading)) {
        return false;
    }
    // Only what changed is told.
    for (const BoardHealth::Value& value : health_.values()) {
        setValueLocked(kHealthNode, value.name, value.text);
    }
    return true;
}

// Returns an empty text on success, else the reason. All words are checked before the first
// change, so one unknown word leaves the port untouched. With layer "video", port "O2" and plug
// on, Connected becomes 1 at /MEDIA/STATUS/VIDEO/O2, and SinkConnected becomes true there and at
// /MEDIA/VIDEO/O2. For audio, "hdcp" is answered "no state hdcp".
std::string BoardEmulator::setPortStates(const std::string& layer, const std::string& port,
                                         const PortStates& states)
{
    const bool video = layer == "video";
    if (!video && layer != "audio") {
        return "no layer " + layer;
    }
    const std::string node =
        std::string(video ? "/MEDIA/STATUS/VIDEO/" : "/MEDIA/STATUS/AUDIO/") + port;
    const std::size_t known = video ? std::size(kPortStates) : kAudioPortStates;
    std::vector<const PortState*> found;
    for (const auto& state : states) {
        const PortState* entry = nullptr;
        for (std::size_t i = 0; i < known; ++i) {
            entry = state.first == kPortStates[i].word ? &kPortStates[i] : entry;
        }
        if (entry == nullptr) {
            return "no state " + state.first;
        }
        found.push_back(entry);
    }
    std::lock_guard<std::mutex> guard(mutex_);
    // The node has to exist already: setValueLocked() would otherwise create a port the board does
    // not have.
    if (port.empty() || nodes_.count(node) == 0) {
        return "no port " + layer + " " + port;
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        const bool on = states[i].second;
        setValueLocked(node, found[i]->property, on ? "1" : "0");
        // A video output tells of its sink twice more.
        if (found[i] == &kPlug && video && port[0] == 'O') {
            setValueLocked(node, "SinkConnected", on ? "true" : "false");
            setValueLocked("/MEDIA/VIDEO/" + port, "SinkConnected", on ? "true" : "false");
        }
    }
    return std::string();
}

void BoardEmulator::addProperty(const std::string& node, const std::string& property,
                                const std::string& value, bool readOnly)
{
    std::lock_guard<std::mutex> guard(mutex_);
    Property* found = findProperty(node, property);
    if (found != nullptr) {
        found->value = value;
        found->readOnly = readOnly;
    } else {
        addNode(node).properties.push_back({property, value, readOnly});
    }
    notify(node,
           propertyNotification("NEW ", node, property, value, true, readOnly ? "pr " : "pw "));
}

void BoardEmulator::addMethod(const std::string& node, const std::string& method,
                              const std::string& manual)
{
    std::lock_guard<std::mutex> guard(mutex_);
    addNode(node).methods.push_back({method, manual});
}

void BoardEmulator::removeProperty(const std::string& node, const std::string& property)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = nodes_.find(node);
    if (found == nodes_.end()) {
        return;
    }
    std::vector<Property>& properties = found->second.properties;
    for (auto entry = properties.begin(); entry != properties.end(); ++entry) {
        if (entry->name == property) {
            const bool readOnly = entry->readOnly;
            properties.erase(entry);
            notify(node, propertyNotification("DEL ", node, property, "", false,
                                              readOnly ? "pr " : "pw "));
            return;
        }
    }
}

// Connections ---------------------------------------------------------------

bool BoardEmulator::start()
{
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    if (running_.load()) {
        return false;
    }
    // The updater goes first and is stopped again when the server cannot listen, so a failed start
    // leaves neither running.
    if (!updater_->start()) {
        return false;
    }
    if (!startServer()) {
        updater_->stop();
        return false;
    }
    return true;
}

// Both callers hold lifecycle_. running_ is set before the thread exists, because serve() loops on
// it, and the future holds this call until the thread has reported whether it listens. On failure
// serve() returns by itself, so it is joined before wake_ goes, and a later attempt finds no
// thread left over.
bool BoardEmulator::startServer()
{
    wake_ = std::make_unique<FileDescriptor>(::eventfd(0, EFD_CLOEXEC));
    if (!wake_->isValid()) {
        wake_.reset();
        return false;
    }
    running_ = true;
    std::promise<bool> started;
    std::future<bool> result = started.get_future();
    thread_ = std::thread([this, &started] { serve(&started); });
    if (result.get()) {
        return true;
    }
    running_ = false;
    thread_.join();
    wake_.reset();
    return false;
}

void BoardEmulator::startApplication()
{
    // Runs on the updater's thread: a stop that holds the lock is joining
    // that thread, so it is never waited for.
    std::unique_lock<std::mutex> lifecycle(lifecycle_, std::try_to_lock);
    if (!lifecycle.owns_lock()) {
        return;
    }
    const Brennix::Uid2::PackageVersion package = updater_->getPackageVersion();
    setValue("/MANAGEMENT/UID/PACKAGE", "Version",
             "v" + std::to_string(package.majorversion()) + "." +
                 std::to_string(package.minorversion()) + "." +
                 std::to_string(package.hotfixnumber()) + "b" + std::to_string(package.rcnumber()));
    // While the server runs, the new version is all that changes. start() holds lifecycle_ too, so
    // a call made during it returns above without effect, and start() brings the server up itself.
    if (!running_.load()) {
        startServer();
    }
}

void BoardEmulator::stop()
{
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    // The exchange lets a second stop, such as the destructor's, return at once. poll() waits
    // without a timeout, so the eventfd has to wake it before the join. The join is made without
    // mutex_, which serve() takes in each round; holding it here could deadlock. Once the thread
    // is gone, the connections and sockets can be dropped, and waiters are told that the count is
    // now 0.
    if (!running_.exchange(false)) {
        return;
    }
    const std::uint64_t one = 1;
    const ssize_t written = ::write(wake_->getRawFileDescriptor(), &one, sizeof one);
    (void)written;
    thread_.join();
    updater_->stop();
    std::lock_guard<std::mutex> guard(mutex_);
    connections_.clear();
    listener_.reset();
    wake_.reset();
    changed_.notify_all();
}

void BoardEmulator::serve(std::promise<bool>* started)
{
    // A network namespace belongs to a thread, and a socket stays in the one it was made in, so
    // the thread enters it before the listener is created. The promise is answered on each way out
    // of this first part, or startServer() would not learn the result.
    if (!netnsPath_.empty() && NetworkNamespace::enter(netnsPath_.c_str()) != 0) {
        started->set_value(false);
        return;
    }
    bool listening;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        listening = updateListener();
    }
    started->set_value(listening);
    if (!listening) {
        return;
    }
    while (running_.load()) {
        std::vector<pollfd> ready = {{wake_->getRawFileDescriptor(), POLLIN, 0}};
        if (listener_) {
            ready.push_back({listener_->getRawFileDescriptor(), POLLIN, 0});
        }
        // 2 with a listener, 1 without. Entry i of ready belongs to connections_[i - first]; this
        // holds to the end of the round because accepted connections are appended and closed ones
        // are removed after the loop.
        const std::size_t first = ready.size();
        // Read without mutex_: while the server runs, this thread alone adds and removes
        // connections.
        for (const auto& connection : connections_) {
            ready.push_back({connection->socket.getRawFileDescriptor(), POLLIN, 0});
        }
        if (::poll(ready.data(), ready.size(), -1) < 0 && errno != EINTR) {
            return;
        }
        if ((ready[0].revents & POLLIN) != 0) {
            std::uint64_t count;
            // Resets the eventfd's counter; left as it is, it would make the next poll() return at
            // once, round after round.
            const ssize_t n = ::read(ready[0].fd, &count, sizeof count);
            (void)n;
        }
        if (first == 2 && (ready[1].revents & POLLIN) != 0) {
            acceptConnection();
        }
        // Connections accepted just now are polled in the next round.
        for (std::size_t i = first; i < ready.size(); ++i) {
            Connection& connection = *connections_[i - first];
            // A hang-up or an error counts as well as data: the read in readFrom() then fails or
            // returns 0, and the connection is marked for removal.
            if (ready[i].revents != 0 && !readFrom(connection)) {
                connection.closing = true;
            }
        }
        removeClosedConnections();
        std::lock_guard<std::mutex> guard(mutex_);
        updateListener();
        // Set once the listener has been brought in line with the faults, under the same lock, so
        // setFaults() returns with refusal already in force.
        faultsApplied_ = faultsSet_;
        faultsChanged_.notify_all();
    }
}

// Expects mutex_ and runs on the server thread, so that the socket lands in its namespace.
// Refusing drops the listener alone; open connections go on. It counts as success, so a board can
// be started while refusing. A failed attempt leaves listener_ empty: serve() gives up when that
// is the first one and otherwise tries again in its next round.
bool BoardEmulator::updateListener()
{
    const bool wanted = !faults_.refuseConnections;
    if (!wanted) {
        listener_.reset();  // what connects now is refused
        return true;
    }
    if (listener_) {
        return true;
    }
    auto listener =
        std::make_unique<FileDescriptor>(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    const int reuse = 1;
    if (!listener->isValid() || ::inet_pton(AF_INET, address_.c_str(), &address.sin_addr) != 1 ||
        ::setsockopt(listener->getRawFileDescriptor(), SOL_SOCKET, SO_REUSEADDR, &reuse,
                     sizeof reuse) != 0 ||
        ::bind(listener->getRawFileDescriptor(), reinterpret_cast<const sockaddr*>(&address),
               sizeof address) != 0 ||
        ::listen(listener->getRawFileDescriptor(), kBacklog) != 0) {
        return false;
    }
    listener_ = std::move(listener);
    return true;
}

void BoardEmulator::acceptConnection()
{
    const int fd = ::accept4(listener_->getRawFileDescriptor(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // Pieces of a cut answer must leave as the pieces they are.
    const int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    std::lock_guard<std::mutex> guard(mutex_);
    connections_.push_back(std::make_unique<Connection>(fd));
    changed_.notify_all();
}

// One read may bring part of a line or several: "get /A\r\nge" is handled up to the line feed, and
// "ge" waits in pending for the rest. Returns false when the connection is to go: at the end of
// the stream, on an error other than an interrupted read, or when it was marked closing meanwhile.
bool BoardEmulator::readFrom(Connection& connection)
{
    char buffer[kReadSize];
    const ssize_t n = ::read(connection.socket.getRawFileDescriptor(), buffer, sizeof buffer);
    if (n <= 0) {
        return n < 0 && errno == EINTR;
    }
    connection.pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end = connection.pending.find('\n'); end != std::string::npos;
         end = connection.pending.find('\n')) {
        const std::string line = connection.pending.substr(0, end + 1);
        connection.pending.erase(0, end + 1);
        handleLine(connection, line);
    }
    // No line feed is left in pending here, so this is one unfinished line. Clearing it keeps the
    // connection, and what arrives next counts as the start of a new line.
    if (connection.pending.size() > kMaxLineLength) {
        connection.pending.clear();
    }
    return !connection.closing.load();
}

// Connections leave the list here or, after the join, in stop(). Other code just marks them
// closing, because the server thread indexes the list by its poll entries and may be using the
// socket.
void BoardEmulator::removeClosedConnections()
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto entry = connections_.begin(); entry != connections_.end();) {
        if ((*entry)->closing.load()) {
            entry = connections_.erase(entry);
            changed_.notify_all();
        } else {
            ++entry;
        }
    }
}

void BoardEmulator::closeConnections()
{
    // shutdown() ends the stream but keeps the descriptor, which the server thread may be polling;
    // a descriptor closed here could be reused under it. The wake-up makes that thread remove the
    // marked connections. Without wake_ the server is not running, and there is nobody to wake.
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& connection : connections_) {
        ::shutdown(connection->socket.getRawFileDescriptor(), SHUT_RDWR);
        connection->closing = true;
    }
    if (wake_) {
        const std::uint64_t one = 1;
        const ssize_t written = ::write(wake_->getRawFileDescriptor(), &one, sizeof one);
        (void)written;
    }
}

std::size_t BoardEmulator::getConnectionCount() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return openConnectionCount();
}

std::size_t BoardEmulator::openConnectionCount() const
{
    std::size_t count = 0;
    for (const auto& connection : connections_) {
        count += connection->closing.load() ? 0U : 1U;
    }
    return count;
}

bool BoardEmulator::waitForConnectionCount(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return openConnectionCount() == count; });
}

void BoardEmulator::send(const std::string& text)
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::lock_guard<std::mutex> writing(writeMutex_);
    for (const auto& connection : connections_) {
        if (!connection->closing.load()) {
            sendAll(connection->socket.getRawFileDescriptor(), text.data(), text.size());
        }
    }
}

// Expects mutex_ for the list and the opened paths, but not writeMutex_, which it takes itself and
// which cannot be locked twice. Paths match exactly: a client that opened /SYS hears nothing of
// /SYS/HEALTH.
void BoardEmulator::notify(const std::string& node, const std::string& line)
{
    std::lock_guard<std::mutex> writing(writeMutex_);
    for (const auto& connection : connections_) {
        if (!connection->closing.load() && connection->opened.count(node) != 0) {
            sendAll(connection->socket.getRawFileDescriptor(), line.data(), line.size());
        }
    }
}

// Faults and the log --------------------------------------------------------

void BoardEmulator::setFaults(const Faults& faults)
{
    std::unique_lock<std::mutex> guard(mutex_);
    faults_ = faults;
    // Numbers each change. If this one is 5, the wait below ends once faultsApplied_ is 5 or more,
    // so a change made meanwhile by another thread, number 6, serves as well.
    const std::uint64_t set = ++faultsSet_;
    // There is nothing to wait for without a running server, and the server thread itself, which
    // calls the line observer, would be waiting for its own next round.
    if (!wake_ || !running_.load() || std::this_thread::get_id() == thread_.get_id()) {
        return;
    }
    const std::uint64_t one = 1;
    const ssize_t written = ::write(wake_->getRawFileDescriptor(), &one, sizeof one);
    (void)written;
    // Bounded: a thread that ends meanwhile never applies them.
    faultsChanged_.wait_for(guard, std::chrono::seconds(5),
                            [&] { return faultsApplied_ >= set || !running_.load(); });
}

BoardEmulator::Faults BoardEmulator::getFaults() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return faults_;
}

std::vector<std::string> BoardEmulator::getReceivedLines() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return log_;
}

std::vector<std::string> BoardEmulator::getReceivedCommands() const
{
    std::vector<std::string> commands = getReceivedLines();
    for (std::string& command : commands) {
        if (Bx3ProtocolParser::startsWithSignature(command.c_str())) {
            command.erase(0, Bx3ProtocolParser::kSignatureLength + 1);
        }
    }
    return commands;
}

std::size_t BoardEmulator::countReceived(const std::string& command) const
{
    std::size_t count = 0;
    for (const std::string& received : getReceivedCommands()) {
        count += received == command ? 1U : 0U;
    }
    return count;
}

bool BoardEmulator::waitForCommand(const std::string& command, int timeoutMs,
                                   std::size_t count) const
{
    // The check runs with mutex_ held, so it cannot call countReceived(), which locks it again; it
    // applies the same signature rule to log_ directly. Lines already in the log count, so
    // clearLog() comes first where a new one is awaited.
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        std::size_t seen = 0;
        for (const std::string& line : log_) {
            const bool signed_ = Bx3ProtocolParser::startsWithSignature(line.c_str());
            const std::size_t skip = signed_ ? Bx3ProtocolParser::kSignatureLength + 1 : 0;
            seen += line.compare(skip, std::string::npos, command) == 0 ? 1U : 0U;
        }
        return seen >= count;
    });
}

void BoardEmulator::clearLog()
{
    std::lock_guard<std::mutex> guard(mutex_);
    log_.clear();
}

void BoardEmulator::setLineObserver(std::function<void(const std::string&)> observer)
{
    std::lock_guard<std::mutex> guard(mutex_);
    observer_ = std::move(observer);
}

// Commands ------------------------------------------------------------------

void BoardEmulator::handleLine(Connection& connection, const std::string& line)
{
    const std::string shown = withoutLineEnd(line);
    Answer answer;
    std::function<void(const std::string&)> observer;
    {
        // One lock spans the log entry, the command and the copy of the faults, so a setFaults()
        // from another thread applies to this line as a whole or not at all. The answer is sent
        // later, without mutex_, as a slow write or a pause would hold up the other callers.
        std::lock_guard<std::mutex> guard(mutex_);
        log_.push_back(shown);
        changed_.notify_all();
        observer = observer_;
        // A silent board still logs the line, but does not run it: a set changes nothing.
        if (!faults_.silent) {
            // Messages hold a whole request buffer: not on this stack.
            auto message = std::make_unique<Bx3ProtocolMessage>(line.c_str(), nullptr);
            answer.text = execute(connection, *message, answer.notifications);
            answer.cutAt = faults_.cutAt;
            answer.cutPauseMs = faults_.cutPauseMs;
            answer.closeAfter = faults_.closeAfter;
        }
    }
    // Called without mutex_, after the command has taken effect and before its answer is sent, so
    // the observer may call methods that lock it, such as getValue() or setFaults().
    if (observer) {
        observer(shown);
    }
    writeAnswer(connection, answer);
    // Sent after the answer, so a client that opened the node and sets a property reads the reply
    // before the CHG line.
    if (!answer.notifications.empty()) {
        std::lock_guard<std::mutex> guard(mutex_);
        for (const Notification& notification : answer.notifications) {
            notify(notification.node, notification.line);
        }
    }
}

// An answer of 20 bytes with closeAfter 5 is cut off after 5 bytes and the connection ends; with
// cutAt 5 it goes out as 5 bytes, a pause, then 15. closeAfter wins when both apply, and 0 or a
// value not below the size turns either off. writeMutex_ is held through the pause, so no
// notification lands between the pieces.
void BoardEmulator::writeAnswer(Connection& connection, const Answer& answer)
{
    if (answer.text.empty()) {
        return;
    }
    const int fd = connection.socket.getRawFileDescriptor();
    std::lock_guard<std::mutex> writing(writeMutex_);
    const std::size_t size = answer.text.size();
    if (answer.closeAfter != 0 && answer.closeAfter < size) {
        sendAll(fd, answer.text.data(), answer.closeAfter);
        ::shutdown(fd, SHUT_RDWR);
        connection.closing = true;
        return;
    }
    if (answer.cutAt != 0 && answer.cutAt < size) {
        sendAll(fd, answer.text.data(), answer.cutAt);
        std::this_thread::sleep_for(std::chrono::milliseconds(answer.cutPauseMs));
        sendAll(fd, answer.text.data() + answer.cutAt, size - answer.cutAt);
        return;
    }
    sendAll(fd, answer.text.data(), size);
}

// Expects mutex_, as it reads faults_. An unsigned request gets the bare lines; a signed one gets
// them between "{" with the signature and "}". With linesPerBlock 2, five lines make blocks of 2,
// 2 and 1, the first two closed by "|}" and the last by "}". The check on lines.size() keeps four
// lines from being followed by an empty third block.
std::string BoardEmulator::frame(const Bx3ProtocolMessage& message,
                                 const std::vector<std::string>& lines) const
{
    std::string text;
    if (!message.isSignaturePresent()) {
        for (const std::string& line : lines) {
            text += line;
        }
        return text;
    }
    const std::string opener =
        "{" + std::string(message.getSignature(), Bx3ProtocolMessage::kSignatureLength) + kLineEnd;
    text = opener;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i == 0 && !faults_.notificationInBlock.empty()) {
            text += faults_.notificationInBlock + kLineEnd;
        }
        const unsigned int per = faults_.linesPerBlock;
        if (per != 0 && (i + 1) % per == 0 && i + 1 < lines.size()) {
            text += std::string("|}") + kLineEnd + opener;
        }
    }
    return text + "}" + kLineEnd;
}

// Runs with mutex_ held and gathers the answer in lines through the lambdas below. Change lines
// are handed back in notifications rather than sent, so that handleLine() can put them after the
// answer. An error is an entry like the others and is framed in the same way.
std::string BoardEmulator::execute(Connection& connection, Bx3ProtocolMessage& message,
                                   std::vector<Notification>& notifications)
{
    std::vector<std::string> lines;
    BX3ResponseGenerator generator;
    auto begin = [&] { generator.init(&message); };
    auto end = [&] {
        generator.responseAddPrefix(kLineEnd);
        lines.push_back(generator.getResponse().data());
    };
    auto error = [&](Bx3ErrorCodes_t code, BX3ErrorPrefixType_t prefix) {
        message.setErrorCode(code);
        begin();
        generator.generateErrorResponse(prefix);
        lines.push_back(generator.getResponse().data());
    };
    auto propertyLine = [&](const std::string& path, const Property& property) {
        begin();
        generator.responseAddPropertyPrefix(property.readOnly);
        generator.responseAddNodePath(path.c_str());
        generator.responseAddPropertyName(property.name.c_str());
        // The generator is handed writable characters of a copy, so the tree stays untouched. For
        // an empty value &value[0] points at the terminator.
        std::string value = property.value;  // the generator escapes it
        generator.responseAddPropertyValue(&value[0], false);
        end();
    };
    auto methodLines = [&](const std::string& path, const Node& node) {
        for (const Method& method : node.methods) {
            begin();
            generator.responseAddPrefix("m- ");
            generator.responseAddNodePath(path.c_str());
            generator.responseAddMethodName(method.name.c_str());
            end();
        }
    };
    auto childLines = [&](const std::string& path) {
        // Keeps direct children. For /SYS the stem is "/SYS/": /SYS/HEALTH is listed, /SYS/AVX/O1
        // has a further slash and is not, and /SYSTEM would not match. The root needs its own
        // case, or its stem would be "//".
        const std::string stem = path == "/" ? "/" : path + "/";
        for (const auto& entry : nodes_) {
            const std::string& child = entry.first;
            if (child.size() > stem.size() && child.compare(0, stem.size(), stem) == 0 &&
                child.find('/', stem.size()) == std::string::npos) {
                begin();
                generator.responseAddPrefix("n- ");
                generator.responseAddNodePath(child.c_str());
                end();
            }
        }
    };

    BX3CommandParser parser;
    const Bx3ErrorCodes_t parsed = parser.parseBX3Command(&message);
    const std::string path = Bx3ProtocolMessage::pathText(message.getNodePath()).data();
    const std::string name =
        message.isMethodQuery() ? message.getMethodName().data() : message.getPropertyName().data();
    auto node = nodes_.find(path);
    const bool known = node != nodes_.end();
    const BX3CommandType type = message.getCommandType();
    // The order decides: a line that does not parse is answered as such even under an error fault,
    // a command of type None gets no answer at all, not even a frame, and errorCode then replaces
    // the answer of whatever is left, which is not carried out.
    if (parsed != BX3_OK) {
        error(parsed, BX3_ERROR_PREFIX_SYNTAX);
    } else if (type == BX3CommandType::None) {
        return std::string();
    } else if (faults_.errorCode != 0) {
        error(static_cast<Bx3ErrorCodes_t>(faults_.errorCode), BX3_ERROR_PREFIX_NODE);
    } else if (type == BX3CommandType::Get || type == BX3CommandType::GetAll) {
        const bool all = type == BX3CommandType::GetAll;
        if (!known) {
            error(BX3_NOT_EXISTS,
                  message.isPropertyQuery() ? BX3_ERROR_PREFIX_PROPERTY : BX3_ERROR_PREFIX_NODE);
        } else if (!all && message.isPropertyQuery() && !message.isPropAndMethodQuery()) {
            const Property* property = findProperty(path, name);
            if (property == nullptr) {
                error(BX3_NOT_EXISTS, BX3_ERROR_PREFIX_PROPERTY);
            } else {
                propertyLine(path, *property);
            }
        } else {
            // A get of a node alone lists its children; asking for properties and methods together
            // lists those two; GetAll gives children, properties and methods, in that order.
            if (all || !message.isPropertyQuery()) {
                childLines(path);
            }
            if (all || message.isPropertyQuery()) {
                for (const Property& property : node->second.properties) {
                    propertyLine(path, property);
                }
                methodLines(path, node->second);
            }
        }
    } else if (type == BX3CommandType::Set) {
        Property* property = known ? findProperty(path, name) : nullptr;
        if (!known) {
            error(BX3_NOT_EXISTS, BX3_ERROR_PREFIX_PROPERTY);
        } else if (property != nullptr && property->readOnly) {
            error(BX3_ACCESS_DENIED, BX3_ERROR_PREFIX_PROPERTY);
        } else {
            const std::string value = plain(message.getPropertyValue().data());
            // A known node accepts unknown properties and makes them writable. The entry already
            // holds the value, so the comparison below finds no change and no CHG line is sent.
            // The pointer is taken after push_back(), which may move the entries.
            if (property == nullptr) {
                node->second.properties.push_back({name, value, false});
                property = &node->second.properties.back();
            }
            if (property->value != value) {
                property->value = value;
                notifications.push_back(
                    {path, propertyNotification("CHG ", path, name, value, true, "")});
            }
            propertyLine(path, *property);
        }
    } else if (type == BX3CommandType::Call) {
        const Method* method = nullptr;
        if (known) {
            for (const Method& candidate : node->second.methods) {
                method = candidate.name == name ? &candidate : method;
            }
        }
        if (method == nullptr) {
            error(BX3_NOT_EXISTS, BX3_ERROR_PREFIX_METHOD);
        } else {
            // The one method with an effect here; others, factoryDefaults included, are answered
            // with an empty return value and leave the tree alone. DisplayId is read-only to a
            // set, so this is how a client changes it.
            if (name == "setDisplayId") {
                Property* displayId = findProperty(path, "DisplayId");
                const std::string value = plain(message.getMethodArgs().data());
                if (displayId != nullptr && displayId->value != value) {
                    displayId->value = value;
                    notifications.push_back(
                        {path, propertyNotification("CHG ", path, "DisplayId", value, true, "")});
                }
            }
            message.setMethodRetValue("");
            begin();
            generator.generateResponseMethodCall();
            lines.push_back(generator.getResponse().data());
        }
    } else if (type == BX3CommandType::Man) {
        const bool property = message.isPropertyQuery();
        const bool method = message.isMethodQuery();
        std::string manual;
        // Starts from the node and is narrowed by the property or method asked for. When the
        // property is missing, the text chosen next is not used, because the error is sent
        // instead.
        bool found = known;
        if (known && property) {
            const Property* entry = findProperty(path, name);
            found = entry != nullptr;
            manual = found && entry->readOnly ? "read-only" : "writable";
        } else if (known && method) {
            found = false;
            for (const Method& entry : node->second.methods) {
                if (entry.name == name) {
                    found = true;
                    manual = entry.manual;
                }
            }
        } else if (known) {
            manual = node->second.manual;
        }
        const BX3ErrorPrefixType_t prefix = property ? BX3_ERROR_PREFIX_PROPERTY
                                            : method ? BX3_ERROR_PREFIX_METHOD
                                                     : BX3_ERROR_PREFIX_NODE;
        if (!found) {
            error(BX3_NOT_EXISTS, prefix);
        } else {
            begin();
            generator.responseAddPrefix(property ? "pm " : method ? "mm " : "nm ");
            generator.responseAddNodePath(path.c_str());
            if (property) {
                generator.responseAddPropertyName(name.c_str());
            } else if (method) {
                generator.responseAddMethodName(name.c_str());
            }
            generator.responseAddPrefix(" ");
            generator.responseAddPrefix(manual.c_str());
            end();
        }
    } else if (type == BX3CommandType::Open || type == BX3CommandType::Close) {
        const bool open = type == BX3CommandType::Open;
        if (!known) {
            error(BX3_NOT_EXISTS, BX3_ERROR_PREFIX_NODE);
        } else {
            if (open) {
                connection.opened.insert(path);
                // Opening an AVX node of an extender announces its MAC address as a change
                // although it has not changed, so the client learns it at once. The path was put
                // into opened just before, so this connection receives the line too, after the "o-
                // " answer. A node without the property announces nothing.
                const Property* mac =
                    extender_ && path.compare(0, std::strlen(kAvxNode), kAvxNode) == 0
                        ? findProperty(path, "MacAddress")
                        : nullptr;
                if (mac != nullptr) {
                    notifications.push_back({path, propertyNotification("CHG ", path, mac->name,
                                                                        mac->value, true, "")});
                }
            } else {
                connection.opened.erase(path);
            }
            begin();
            generator.responseAddPrefix(open ? "o- " : "c- ");
            generator.responseAddNodePath(path.c_str());
            end();
        }
    } else {
        // Command types without a branch above end here as syntax errors.
        error(BX3_SYNTAX_ERROR, BX3_ERROR_PREFIX_SYNTAX);
    }
    return frame(message, lines);
}

}  // namespace sim
