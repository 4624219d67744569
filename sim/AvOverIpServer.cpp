// The simulation's one translation unit with WebSocket++; Asio is the
// standalone one, which must be chosen before any of their headers.
#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include "sim/AvOverIpServer.h"

#include "avoverip/DeviceId.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace sim {

namespace {

using Library = websocketpp::server<websocketpp::config::asio>;
using Handle = websocketpp::connection_hdl;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// How long, in milliseconds, stop() lets clients finish the closing handshake before the event
// loop is ended regardless.
constexpr long kStopGraceMs = 1000;

// Every device id, whether a map key or a look-up argument, goes through this one spelling, so
// that an id stored by setDevice() is found again however the caller or client wrote it.
std::string normalId(const std::string& text)
{
    return bxr::blueriver::DeviceId(text).toString();
}

// One line of the log per frame, whatever the frame holds.
std::string printable(const std::string& text)
{
    std::string line;
    for (const char character : text) {
        // Where char is signed, a byte from 0x80 up would be negative and pass the test for
        // control characters below; as unsigned it is left alone, so UTF-8 text reaches the log
        // unchanged.
        const unsigned char byte = static_cast<unsigned char>(character);
        if (character == '\n') {
            line += "\\n";
        } else if (character == '\r') {
            line += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            line += "\\x" + TransactionLog::hex(byte, 2);
        } else {
            line += character;
        }
    }
    return line;
}

void writeDevice(Writer& writer, const AvOverIpServer::Device& device)
{
    writer.StartObject();
    writer.Key("device_id");
    writer.String(device.id.c_str());
    writer.Key("identity");
    writer.StartObject();
    writer.Key("vendor_id");
    writer.Uint(device.vendorId);
    writer.Key("product_id");
    writer.Uint(device.productId);
    writer.Key("claimed");
    writer.Int(device.claimed);
    writer.Key("is_receiver");
    writer.Bool(device.receiver);
    writer.Key("is_transmitter");
    writer.Bool(device.transmitter);
    writer.EndObject();
    writer.Key("status");
    writer.StartObject();
    writer.Key("active");
    writer.Bool(device.active);
    writer.Key("point_to_point_peer");
    writer.String(device.peer.c_str());
    writer.EndObject();
    writer.Key("nodes");
    writer.StartArray();
    // A negative sample size stands for a device without a decoder node: "nodes" is then still
    // written, but as an empty array.
    if (device.sampleSize >= 0) {
        writer.StartObject();
        writer.Key("type");
        writer.String("HDMI_DECODER");
        writer.Key("status");
        writer.StartObject();
        writer.Key("audio_details_extended");
        writer.StartObject();
        writer.Key("sample_size");
        writer.Int(device.sampleSize);
        writer.EndObject();
        writer.EndObject();
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
}

// {"status":..., "result":<result JSON>, "request_id":<id or null>,
// "error":<error JSON>}; the parts are JSON texts.
std::string reply(const char* status, const std::string& result, int requestId,
                  const std::string& error)
{
    // The parts go in unescaped, so each must already be valid JSON. Any negative id becomes null
    // while 0 is a real id: reply("PROCESSING", "null", 3, "null") gives
    // {"status":"PROCESSING","result":null,"request_id":3,"error":null}.
    return std::string("{\"status\":\"") + status + "\",\"result\":" + result +
           ",\"request_id\":" + (requestId < 0 ? "null" : std::to_string(requestId)) +
           ",\"error\":" + error + "}";
}

// Gives a complete JSON string with its quotation marks. The length is passed on, so a zero byte
// inside the text is escaped instead of ending it.
std::string quoted(const std::string& text)
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    return buffer.GetString();
}

std::string errorObject(const std::string& message)
{
    return "{\"message\":" + quoted(message) + "}";
}

std::string success(const std::string& result, int requestId = -1)
{
    return reply("SUCCESS", result, requestId, "null");
}

std::string failure(const std::string& message, int requestId = -1)
{
    return reply("ERROR", "null", requestId, errorObject(message));
}

std::string notification(const std::string& event)
{
    return reply("NOTIFICATION", "{\"events\":[" + event + "]}", -1, "null");
}

// The text after its first `count` words and the blank that follows them:
// a value may hold blanks of its own.
std::string restAfterWords(const std::string& text, unsigned count)
{
    // After each round `at` is the blank behind a word. With count 4, "set X property a.b hello
    // world" stops at the blank after "a.b" and yields "hello world". Only that one blank is
    // dropped, so further leading blanks belong to the value; text that ends with the last counted
    // word yields "".
    std::string::size_type at = 0;
    for (unsigned i = 0; i < count; ++i) {
        at = text.find_first_not_of(" \t", at);
        at = at == std::string::npos ? at : text.find_first_of(" \t", at);
        if (at == std::string::npos) {
            return "";
        }
    }
    return text.substr(at + 1);
}

// Accepts a whole decimal number from low to high, both included; "12x" is refused because the
// parse stops at the x. *value is written only on success, so a caller's default survives a
// refusal.
bool parseNumber(const std::string& text, long low, long high, long* value)
{
    // strtol reads an empty text as 0 with nothing left over, which the check below would accept.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtol sets errno when the number overflows but never clears it, so an older error would
    // otherwise be taken for this one's.
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) {
        return false;
    }
    *value = parsed;
    return true;
}

// One key=value of "avx device".
bool applySetting(const std::string& key, const std::string& value, AvOverIpServer::Device* device)
{
    // The pointers lead into the caller's device, so the map has to be built anew for each call.
    const std::map<std::string, bool*> flags = {{"receiver", &device->receiver},
                                                {"transmitter", &device->transmitter},
                                                {"active", &device->active}};
    const auto flag = flags.find(key);
    if (flag != flags.end()) {
        if (value != "0" && value != "1") {
            return false;
        }
        *flag->second = value == "1";
        return true;
    }
    if (key == "peer") {
        device->peer = normalId(value);
        return true;
    }
    // Must come before the number is parsed: "none" is no number, and the range below starts at 0,
    // so -1 cannot be given directly.
    if (key == "sample" && value == "none") {
        device->sampleSize = -1;
        return true;
    }
    long number = 0;
    if (!parseNumber(value, 0, 0x7FFFFFFF, &number)) {
        return false;
    }
    if (key == "vendor") {
        device->vendorId = static_cast<unsigned>(number);
    } else if (key == "product") {
        device->productId = static_cast<unsigned>(number);
    } else if (key == "claimed") {
        device->claimed = static_cast<int>(number);
    } else if (key == "sample") {
        device->sampleSize = static_cast<int>(number);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// What the server's thread and its owner share. The library's handlers feed received() and
// closed() on the server's thread; the owner changes the maps under the mutex and hands over work
// on connections through sendToAll() or onThread(). Devices, properties, kept answers and a set
// fault outlast a stop() and are there again after the next start().
struct AvOverIpServer::State
{
    explicit State(TransactionLog& transactions) : log(transactions) {}

    TransactionLog& log;
    Library library;
    std::thread thread;
    // The port asked for until listen() succeeds, then the one really bound.
    unsigned short port = 0;
    bool running = false;  // the owner's

    // Guards everything below; never held while the library calls back
    // into a handler of ours on another thread.
    mutable std::mutex mutex;
    // Handles are weak pointers without an order of their own; owner_less orders them by what they
    // refer to, which still works once a connection has expired.
    std::set<Handle, std::owner_less<Handle>> connections;
    // Keyed by normalId(), as are the properties, whose inner map goes from property path to
    // value.
    std::map<std::string, Device> devices;
    std::map<std::string, std::map<std::string, std::string>> properties;
    // Answers kept for "request <n>": announced by an event, or held back
    // by PROCESSING.
    std::map<int, std::string> requests;
    // Requests held back by PROCESSING and not yet announced by completeRequests(). Their answers
    // are already in `requests`, so a client that asks early gets them too.
    std::vector<int> processing;
    // Shared by events and PROCESSING answers, so that no two entries of `requests` get the same
    // number.
    int nextRequestId = 1;
    Fault fault = Fault::None;
    // How many more times the fault applies; a negative count never runs out.
    int faultCount = 0;
    bool stopping = false;
    Library::timer_ptr stopTimer;

    // Called only on the server's thread, from received() or from work posted by sendToAll(). The
    // log line records the attempt: an error, such as a connection closing meanwhile, is dropped.
    void send(const Handle& handle, const std::string& text)
    {
        log.append("avx tx " + printable(text));
        std::error_code ignored;
        library.send(handle, text, websocketpp::frame::opcode::text, ignored);
    }

    // On the server's thread, in the order asked: the library's send reads
    // a connection's state without the lock that its closing on that thread
    // writes it under. Not waited for, so that a send asked for while the
    // server stops is only dropped. Called by the owner, which knows
    // whether the server runs.
    void sendToAll(const std::string& text)
    {
        if (!running) {
            return;
        }
        // The text is captured by value because the caller has usually returned before this runs.
        asio::post(library.get_io_service(), [this, text] {
            std::set<Handle, std::owner_less<Handle>> targets;
            {
                // Copied so that the mutex is free again while the library sends.
                std::lock_guard<std::mutex> lock(mutex);
                targets = connections;
            }
            for (const Handle& handle : targets) {
                send(handle, text);
            }
        });
    }

    // Runs the work on the server's thread and waits for it: the acceptor
    // and the connection list of the library are that thread's.
    void onThread(const std::function<void()>& work)
    {
        // Only for callers that found the server running, and never from the server's thread
        // itself: the posted work would wait behind the very handler that waits for it. Capturing
        // by reference works because this call does not return before the work is done.
        std::promise<void> done;
        asio::post(library.get_io_service(), [&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }

    // Needs the mutex held and an id already in normal form. An unknown id still gives a result
    // object, with an empty "devices" array and an "error" array naming the id, so the reply
    // around it says SUCCESS.
    std::string deviceList(const std::string& id)
    {
        rapidjson::StringBuffer buffer;
        Writer writer(buffer);
        writer.StartObject();
        writer.Key("devices");
        writer.StartArray();
        const auto found = devices.find(id);
        if (found != devices.end()) {
            writeDevice(writer, found->second);
        }
        writer.EndArray();
        if (found == devices.end()) {
            writer.Key("error");
            writer.StartArray();
            writer.StartObject();
            writer.Key("reason");
            writer.String("Device not found");
            writer.Key("device_id");
            writer.String(id.c_str());
            writer.EndObject();
            writer.EndArray();
        }
        writer.EndObject();
        return buffer.GetString();
    }

    // The answer to a device command, under the mutex.
    std::string answer(const std::string& text, const std::vector<std::string>& words)
    {
        // handle() has already turned away a text without words, so words[0] exists here.
        if (words.size() == 3 && words[0] == "get" && words[2] == "settings") {
            return success(deviceList(normalId(words[1])));
        }
        // At least five words, as the value may hold blanks: "set X property a.b hello world"
        // stores "hello world" under a.b. Unlike reading the settings, setting a property of an
        // unknown device is an ERROR.
        if (words.size() >= 5 && words[0] == "set" && words[2] == "property") {
            const std::string id = normalId(words[1]);
            if (devices.count(id) == 0) {
                return failure("Device " + id + " not found");
            }
            properties[id][words[3]] = restAfterWords(text, 4);
            return success("null");
        }
        // A get or set of any other shape is refused, whereas an unknown verb is acknowledged
        // below with its own text as the result.
        if (words[0] == "get" || words[0] == "set") {
            return failure("Bad command: " + text);
        }
        return success("{\"command\":" + quoted(text) + "}");
    }

    // Takes one from the fault's count when it applies.
    bool takeFault(Fault kind)
    {
        if (fault != kind || faultCount == 0) {
            return false;
        }
        // With a count of 2 the first call leaves 1 and the second leaves 0 and clears the fault;
        // a count of -1 skips the countdown and applies until setFault() replaces it.
        if (faultCount > 0 && --faultCount == 0) {
            fault = Fault::None;
        }
        return true;
    }

    // What to send back for one received text, under the mutex; empty for
    // silence.
    std::string handle(const std::string& text)
    {
        std::istringstream in(text);
        std::vector<std::string> words;
        for (std::string word; in >> word;) {
            words.push_back(word);
        }
        if (words.empty()) {
            return failure("Empty command");
        }
        // The version handshake comes before the other faults, so a client can still connect
        // while, say, Silence is set; only HandshakeError touches it, and no other command uses
        // that fault up.
        if (words[0] == "require") {
            if (takeFault(Fault::HandshakeError)) {
                return failure("API version refused");
            }
            if (words.size() == 3 && words[1] == "blueriver_api" && words[2] == kApiVersion) {
                return success("null");
            }
            return failure("Unsupported API version");
        }
        long id = 0;
        // Fetching a kept answer also comes before the faults below, so it neither suffers from
        // them nor counts against them.
        if (words[0] == "request" && words.size() == 2) {
            if (!parseNumber(words[1], 0, 0x7FFFFFFF, &id)) {
                return failure("Bad request id " + words[1]);
            }
            const auto found = requests.find(static_cast<int>(id));
            if (found == requests.end()) {
                return failure("Unknown request " + words[1], static_cast<int>(id));
            }
            std::string kept = found->second;
            // An answer can be fetched once; a second "request 7" is told that request 7 is
            // unknown.
            requests.erase(found);
            return kept;
        }
        if (takeFault(Fault::Silence)) {
            return "";
        }
        if (takeFault(Fault::NonJson)) {
            return "this is not JSON";
        }
        if (takeFault(Fault::Error)) {
            return failure("Refused: " + text);
        }
        if (takeFault(Fault::UnknownStatus)) {
            return reply("PENDING", "null", -1, "null");
        }
        if (takeFault(Fault::Processing)) {
            const int request = nextRequestId++;
            // The command is carried out now and only its answer is held back: a property is set
            // at once, and settings show the device as it was when asked.
            std::string later = answer(text, words);
            // The kept answer names its request.
            const std::string none = "\"request_id\":null";
            // The first match is the reply's own field. Client text echoed in the result comes
            // earlier, but its quotation marks are escaped there, so it cannot match.
            const std::string::size_type at = later.find(none);
            if (at != std::string::npos) {
                later.replace(at, none.size(), "\"request_id\":" + std::to_string(request));
            }
            requests[request] = later;
            processing.push_back(request);
            return reply("PROCESSING", "null", request, "null");
        }
        return answer(text, words);
    }

    void received(const Handle& client, const std::string& text)
    {
        log.append("avx rx " + printable(text));
        std::string back;
        {
            std::lock_guard<std::mutex> lock(mutex);
            back = handle(text);
        }
        // An empty text is how handle() asks for silence. The send happens after the mutex is
        // released.
        if (!back.empty()) {
            send(client, back);
        }
    }

    void closed(const Handle& client)
    {
        std::error_code error;
        // The connection may already be gone; the log then gets the code for an abnormal close,
        // 1006.
        Library::connection_ptr connection = library.get_con_from_hdl(client, error);
        const int code = connection ? connection->get_remote_close_code()
                                    : websocketpp::close::status::abnormal_close;
        log.append("avx close " + std::to_string(code));
        std::lock_guard<std::mutex> lock(mutex);
        connections.erase(client);
        // The last client to leave during a stop() ends the event loop early. The timer is
        // cancelled first, as it is no longer needed to do so.
        if (stopping && connections.empty() && stopTimer) {
            stopTimer->cancel();
            library.stop();
        }
    }

    void closeAll(websocketpp::close::status::value code)
    {
        // A copy, because a finished close removes its handle from `connections` through closed(),
        // which takes the mutex itself.
        std::set<Handle, std::owner_less<Handle>> targets;
        {
            std::lock_guard<std::mutex> lock(mutex);
            targets = connections;
        }
        for (const Handle& handle : targets) {
            std::error_code ignored;
            library.close(handle, code, "", ignored);
        }
    }

    // Opens the port on the loopback address only. It runs before the server's thread exists or on
    // that thread through onThread(), in keeping with the library's acceptor belonging to that
    // thread.
    bool listen()
    {
        std::error_code error;
        library.listen(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), error);
        if (!error) {
            library.start_accept(error);
        }
        if (error) {
            std::error_code ignored;
            library.stop_listening(ignored);
            return false;
        }
        // Port 0 lets the system choose. Keeping the chosen number here means getPort() can report
        // it and setRefusing(false) comes back on the same port.
        port = library.get_local_endpoint(error).port();
        return !error;
    }
};

constexpr unsigned short AvOverIpServer::kDefaultPort;
constexpr const char* AvOverIpServer::kApiVersion;

AvOverIpServer::AvOverIpServer(TransactionLog& log) : state_(std::make_unique<State>(log))
{
    Library& library = state_->library;
    // The transaction log tells what happened; the library stays quiet.
    library.clear_access_channels(websocketpp::log::alevel::all);
    library.clear_error_channels(websocketpp::log::elevel::all);
    library.init_asio();
    // Has to be set before listening; it lets the port be bound again while connections of an
    // earlier run linger in the system.
    library.set_reuse_addr(true);
    // The handlers keep a plain pointer to the State. It stays at one address for the server's
    // life and owns the library that holds these handlers.
    State* state = state_.get();
    library.set_open_handler([state](const Handle& handle) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->connections.insert(handle);
    });
    library.set_close_handler([state](const Handle& handle) { state->closed(handle); });
    // Called for a connection that failed before it opened, so usually there is nothing to erase.
    library.set_fail_handler([state](const Handle& handle) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->connections.erase(handle);
    });
    library.set_message_handler([state](const Handle& handle, const Library::message_ptr& message) {
        state->received(handle, message->get_payload());
    });
}

AvOverIpServer::~AvOverIpServer()
{
    // Ends and joins the thread; destroying a std::thread that is still joinable would terminate
    // the program.
    stop();
}

bool AvOverIpServer::start(unsigned short port)
{
    State& state = *state_;
    if (state.running) {
        return false;
    }
    state.port = port;
    // The port is open before the thread starts, so a failure can be returned directly, and after
    // success a client may connect at once.
    if (!state.listen()) {
        return false;
    }
    // Without this, run() would return as soon as nothing was pending, for instance while refusing
    // with no client connected.
    state.library.start_perpetual();
    state.running = true;
    state.thread = std::thread([&state] {
        // Linux allows a thread name 15 characters; this one has 14.
        pthread_setname_np(pthread_self(), "AvOverIpServer");
        state.library.run();
    });
    return true;
}

void AvOverIpServer::stop()
{
    State& state = *state_;
    if (!state.running) {
        return;
    }
    // Stopping happens in two steps: this work closes the port and starts the closes, then the
    // join below waits until the last closed() or the timer ends the event loop. With no
    // connection the loop is ended here straight away.
    state.onThread([&state] {
        std::error_code ignored;
        state.library.stop_listening(ignored);
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            // Set together with the look at `connections` and before any close is sent, so that
            // closed() knows the last one has to end the loop.
            state.stopping = true;
            if (state.connections.empty()) {
                state.library.stop();
                return;
            }
            // Clients get a moment to answer the close.
            state.stopTimer =
                state.library.set_timer(kStopGraceMs, [&state](const std::error_code& error) {
                    // A cancelled timer also calls this, with an error; only one that really ran
                    // out stops the loop.
                    if (!error) {
                        state.library.stop();
                    }
                });
        }
        state.closeAll(websocketpp::close::status::going_away);
    });
    state.library.stop_perpetual();
    state.thread.join();
    // A stopped event loop refuses to run again until it is reset, so a later start() depends on
    // this. It must wait for the join, when run() has returned.
    state.library.reset();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Clients that did not answer within the grace time are still listed.
    state.connections.clear();
    state.stopping = false;
    state.stopTimer.reset();
    state.running = false;
}

unsigned short AvOverIpServer::getPort() const
{
    // 0 before the first start(); after a stop() it still gives the last port.
    return state_->port;
}

std::size_t AvOverIpServer::getConnectionCount() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->connections.size();
}

// Replaces the whole record of a device with the same id, but leaves its properties. Clients are
// not told; that takes a pushEvent().
void AvOverIpServer::setDevice(const Device& device)
{
    Device normal = device;
    normal.id = normalId(device.id);
    normal.peer = normalId(device.peer);
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->devices[normal.id] = normal;
}

bool AvOverIpServer::removeDevice(const std::string& id)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // A device added again under this id starts without the old properties.
    state_->properties.erase(normalId(id));
    return state_->devices.erase(normalId(id)) != 0;
}

namespace {
constexpr unsigned int kExtenderOutputs = 4;
constexpr int kExtenderSampleSize = 24;

std::string chipId(unsigned int slot, unsigned int output, bool receiver)
{
    char text[bxr::blueriver::DeviceId::kLength + 1];
    // Slot 3, output 2 gives 020000030102 as receiver and 020000030002 as transmitter. The masks
    // hold each part to two digits so that the text fits, which also means slot 257 gets the ids
    // of slot 1.
    std::snprintf(text, sizeof text, "020000%02x%02x%02x", slot & 0xFFu, receiver ? 1u : 0u,
                  output & 0xFFu);
    return text;
}
}  // namespace

// Each output gets a transmitter and a receiver that name each other as peer, eight devices per
// slot. Outputs count from 1, and removeExtenderChips() must build the same ids to find them
// again.
void AvOverIpServer::addExtenderChips(unsigned int slot)
{
    for (unsigned int output = 1; output <= kExtenderOutputs; ++output) {
        Device chip;
        chip.id = chipId(slot, output, false);
        chip.transmitter = true;
        chip.active = true;
        chip.peer = chipId(slot, output, true);
        chip.sampleSize = kExtenderSampleSize;
        Device receiver;
        receiver.id = chip.peer;
        receiver.receiver = true;
        receiver.active = true;
        receiver.peer = chip.id;
        receiver.sampleSize = kExtenderSampleSize;
        setDevice(chip);
        setDevice(receiver);
    }
}

void AvOverIpServer::removeExtenderChips(unsigned int slot)
{
    for (unsigned int output = 1; output <= kExtenderOutputs; ++output) {
        removeDevice(chipId(slot, output, false));
        removeDevice(chipId(slot, output, true));
    }
}

// Gives a copy, so the caller can work on it without the mutex. An unknown id leaves *device as it
// was, which execute() uses to start a new device from its defaults.
bool AvOverIpServer::findDevice(const std::string& id, Device* device) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    const auto found = state_->devices.find(normalId(id));
    if (found == state_->devices.end()) {
        return false;
    }
    *device = found->second;
    return true;
}

// Finds only what a client's "set ... property" stored. The path must match exactly; only the id
// is brought to normal form.
bool AvOverIpServer::findProperty(const std::string& id, const std::string& path,
                                  std::string* value) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    const auto device = state_->properties.find(normalId(id));
    if (device == state_->properties.end()) {
        return false;
    }
    const auto found = device->second.find(path);
    if (found == device->second.end()) {
        return false;
    }
    *value = found->second;
    return true;
}

bool AvOverIpServer::pushEvent(Event event, const std::string& id)
{
    const std::string device = normalId(id);
    std::string text;
    // Needs no known device, as the device may have been removed before its disconnection is
    // announced.
    if (event == Event::DeviceDisconnected) {
        text = "{\"event_type\":\"DEVICE_DISCONNECTED\",\"device_id\":" + quoted(device) + "}";
    } else {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->devices.count(device) == 0) {
            return false;
        }
        const int request = state_->nextRequestId++;
        // The event carries only a number; the client fetches the settings with "request <n>".
        // They are fixed here, so a later setDevice() does not change what this event delivers.
        state_->requests[request] = success(state_->deviceList(device), request);
        text =
            std::string("{\"event_type\":\"") +
            (event == Event::DeviceInfoAvailable ? "DEVICE_INFO_AVAILABLE" : "SETTINGS_CHANGED") +
            "\",\"device_id\":" + quoted(device) + ",\"request_id\":" + std::to_string(request) +
            "}";
    }
    state_->sendToAll(notification(text));
    return true;
}

// Sent exactly as given, without the reply frame around it, so a test can also send text that is
// no valid message.
void AvOverIpServer::pushText(const std::string& text)
{
    state_->sendToAll(text);
}

void AvOverIpServer::setFault(Fault fault, int count)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // A count of 0 clears the fault, a positive one applies it that many times, a negative one
    // until the next call.
    state_->fault = count == 0 ? Fault::None : fault;
    state_->faultCount = count;
}

int AvOverIpServer::completeRequests()
{
    std::vector<int> done;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // The swap empties the list, so each held request is announced once. The answers
        // themselves stay until fetched.
        done.swap(state_->processing);
    }
    for (const int request : done) {
        state_->sendToAll(notification("{\"event_type\":\"REQUEST_COMPLETE\",\"request_id\":" +
                                       std::to_string(request) + "}"));
    }
    return static_cast<int>(done.size());
}

// The server keeps listening, so clients may connect again at once. The closes are only started
// when this returns; getConnectionCount() can still include them for a moment.
void AvOverIpServer::dropConnections()
{
    State& state = *state_;
    if (!state.running) {
        return;
    }
    // A close from another thread would race the server thread's reading of
    // the same connection.
    state.onThread([&state] { state.closeAll(websocketpp::close::status::service_restart); });
}

// Refusing only closes the listening port; open connections stay. False means that the server does
// not run or that the port could not be opened again.
bool AvOverIpServer::setRefusing(bool refusing)
{
    State& state = *state_;
    if (!state.running) {
        return false;
    }
    bool done = true;
    state.onThread([&] {
        std::error_code ignored;
        if (refusing) {
            state.library.stop_listening(ignored);
        } else if (!state.library.is_listening()) {
            done = state.listen();
        }
    });
    return done;
}

// words[0] is the command's own name and is not looked at. The answer starts with "ok" or "error".
std::string AvOverIpServer::execute(const std::vector<std::string>& words)
{
    const std::string verb = words.size() > 1 ? words[1] : "";
    const size_t count = words.size();
    if (verb == "device" && count >= 3) {
        Device device;
        findDevice(words[2], &device);  // a known device keeps what is not given
        device.id = normalId(words[2]);
        if (device.id.size() != bxr::blueriver::DeviceId::kLength) {
            return "error bad device id " + words[2];
        }
        // The settings go into a local copy that is stored only after the last one: "vendor=5
        // claimed=x" is refused and leaves the vendor unchanged too.
        for (size_t i = 3; i < count; ++i) {
            // Split at the first equals sign, so a value may hold more of them; a word without one
            // is a key with an empty value.
            const std::string::size_type equals = words[i].find('=');
            const std::string key = words[i].substr(0, equals);
            const std::string value =
                equals == std::string::npos ? "" : words[i].substr(equals + 1);
            if (!applySetting(key, value, &device)) {
                return "error bad setting " + words[i];
            }
        }
        setDevice(device);
        return "ok";
    }
    if (verb == "remove" && count == 3) {
        return removeDevice(words[2]) ? "ok" : "error no device " + words[2];
    }
    if (verb == "property" && count == 4) {
        std::string value;
        return findProperty(words[2], words[3], &value) ? "ok " + value : "error no value";
    }
    if (verb == "event" && count == 4) {
        static const std::map<std::string, Event> kEvents = {
            {"disconnected", Event::DeviceDisconnected},
            {"info", Event::DeviceInfoAvailable},
            {"settings", Event::SettingsChanged}};
        const auto event = kEvents.find(words[2]);
        if (event == kEvents.end()) {
            return "error unknown event " + words[2];
        }
        return pushEvent(event->second, words[3]) ? "ok" : "error no device " + words[3];
    }
    if (verb == "send" && count >= 3) {
        // The words are joined with single blanks, so longer runs of blanks in the original
        // command are not kept.
        std::string text = words[2];
        for (size_t i = 3; i < count; ++i) {
            text += " " + words[i];
        }
        pushText(text);
        return "ok";
    }
    if (verb == "fault" && (count == 3 || count == 4)) {
        static const std::map<std::string, Fault> kFaults = {{"none", Fault::None},
                                                             {"handshake", Fault::HandshakeError},
                                                             {"processing", Fault::Processing},
                                                             {"silence", Fault::Silence},
                                                             {"nonjson", Fault::NonJson},
                                                             {"status", Fault::UnknownStatus},
                                                             {"error", Fault::Error}};
        const auto fault = kFaults.find(words[2]);
        // Without a count the fault stays until it is replaced; a given count must be 1 to
        // 1000000.
        long times = -1;
        if (fault == kFaults.end()) {
            return "error unknown fault " + words[2];
        }
        if (count == 4 && !parseNumber(words[3], 1, 1000000, &times)) {
            return "error bad count";
        }
        setFault(fault->second, static_cast<int>(times));
        return "ok";
    }
    if (verb == "complete" && count == 2) {
        return "ok " + std::to_string(completeRequests());
    }
    if (verb == "drop" && count == 2) {
        dropConnections();
        return "ok";
    }
    if (verb == "refuse" && count == 3 && (words[2] == "0" || words[2] == "1")) {
        return setRefusing(words[2] == "1") ? "ok" : "error not listening";
    }
    if (verb == "connections" && count == 2) {
        return "ok " + std::to_string(getConnectionCount());
    }
    return "error unknown avx command";
}

}  // namespace sim
