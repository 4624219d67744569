// The one translation unit of the daemon that includes WebSocket++; Asio is
// the standalone one, which must be chosen before any of their headers.
#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include "avoverip/WebsocketClient.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include <algorithm>
#include <exception>
#include <utility>

namespace bxr {

namespace {

// The library asks the resolver with AI_ADDRCONFIG even for an address
// literal, and glibc then drops every IPv4 answer while no interface but
// loopback has an IPv4 address: "127.0.0.1" does not resolve while the user
// interface waits for DHCP with only its IPv6 link-local address. A literal
// needs no resolver at all, so it goes straight to the connect.
template <typename Config>
class LiteralAddressTransport : public websocketpp::transport::asio::endpoint<Config>
{
    using Base = websocketpp::transport::asio::endpoint<Config>;

public:
    // Hides the base's method of the same name; the library's client calls it through the
    // configured transport type. A host name or a proxy takes the base's path, an address literal
    // goes on with a result made here.
    void async_connect(typename Base::transport_con_ptr connection, websocketpp::uri_ptr target,
                       websocketpp::transport::connect_handler done)
    {
        asio::error_code notLiteral;
        const asio::ip::address address = asio::ip::make_address(target->get_host(), notLiteral);
        // With a proxy set, the first hop is the proxy's address and not the target's, so the
        // literal is of no use here.
        if (notLiteral || !connection->get_proxy().empty()) {
            Base::async_connect(std::move(connection), std::move(target), std::move(done));
            return;
        }
        connection->set_uri(target);
        // One endpoint in the resolver's own result type, so that handle_resolve can go on as
        // after a real lookup.
        const asio::ip::tcp::resolver::results_type results =
            asio::ip::tcp::resolver::results_type::create(
                asio::ip::tcp::endpoint(address, target->get_port()), target->get_host(),
                target->get_port_str());
        // The resolve's handler reads this timer to see that no time-out
        // came first, and cancels it.
        typename Base::timer_ptr resolveTimer =
            connection->set_timer(Config::timeout_dns_resolve, [](const std::error_code&) {});
        // The captured shared pointers keep the connection and its timer alive until the posted
        // handler runs.
        auto resolved = [this, connection, resolveTimer, done, results] {
            this->handle_resolve(connection, resolveTimer, done, asio::error_code(), results);
        };
        // On the loop, as the resolver's answer would come.
        if (Config::enable_multithreading) {
            // The library creates the strand for a multithreaded configuration; it keeps the
            // handlers of one connection from running side by side.
            asio::post(*connection->get_strand(), std::move(resolved));
        } else {
            asio::post(this->get_io_service(), std::move(resolved));
        }
    }
};

// The library's templates take their types from here, so both aliases must name the replacements;
// the time-outs and other settings stay those of asio_client.
struct ClientConfig : websocketpp::config::asio_client
{
    using type = ClientConfig;
    using transport_type =
        LiteralAddressTransport<websocketpp::config::asio_client::transport_config>;
};

}  // namespace

struct WebsocketClient::Endpoint
{
    using Library = websocketpp::client<ClientConfig>;

    // Returns a shared pointer of its own, so the connection stays alive for the caller even if
    // the thread replaces it right after the lock is released.
    Library::connection_ptr current()
    {
        std::lock_guard<std::mutex> lock(connectionMutex);
        return connection;
    }
    // A null pointer, as after a URL the library refuses, leaves no current connection; sends then
    // get invalid_state.
    void setCurrent(Library::connection_ptr next)
    {
        std::lock_guard<std::mutex> lock(connectionMutex);
        connection = std::move(next);
    }
    // The operation's error on the current connection; invalid_state when
    // there is none.
    template <typename Operation>
    std::error_code onCurrent(Operation operation)
    {
        const Library::connection_ptr open = current();
        if (!open) {
            return websocketpp::error::make_error_code(websocketpp::error::invalid_state);
        }
        // Runs with connectionMutex already released, so a slow operation does not hold up
        // setCurrent.
        return operation(*open);
    }

    Library library;
    bool initialised = false;  // the thread's own
    // The current connection is replaced by the thread and read by senders.
    std::mutex connectionMutex;
    Library::connection_ptr connection;
    // Cuts a close handshake short once the thread is told to stop; the
    // thread's own.
    Library::timer_ptr stopTimer;
};

// Before C++17 a static constexpr member needs a definition once it is bound to a reference, as
// std::min does with kLongestRetryPause.
constexpr std::chrono::milliseconds WebsocketClient::kFirstRetryPause;
constexpr std::chrono::milliseconds WebsocketClient::kLongestRetryPause;
constexpr std::chrono::milliseconds WebsocketClient::kStopGrace;
constexpr std::chrono::milliseconds WebsocketClient::kStableConnection;

WebsocketClient::WebsocketClient(Interface* listener)
    : Thread("WebsocketClient"),
      listener_(listener),
      endpoint_(std::make_unique<Endpoint>()),
      logger_("WebsocketClient")
{}

// The join has to happen here: the members go before the Thread base does, and main uses them
// until it returns.
WebsocketClient::~WebsocketClient()
{
    setReconnect(false);
    // stop() closes an open connection with 1001 on the thread; with none
    // open there is nothing to close, and nothing to log at every shutdown.
    stop();
}

void WebsocketClient::setReconnect(bool on)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        reconnect_ = on;
    }
    // A thread idling with reconnect off wakes up and, if it knows a URL, connects again without a
    // new connect call.
    wakeUp_.notify_all();
}

void WebsocketClient::setReconnectTimeout(std::chrono::nanoseconds pause)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Takes effect when the next pause begins; one already running keeps its length.
    reconnectPause_ = pause;
}

std::error_code WebsocketClient::connect(const std::string& url)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (connectRequested_) {
            logger_.error("Websocket connect called in already connected state");
            return make_error_code(WebsocketClientErrorCodes::ConnectFailed);
        }
        // Stays set until main has seen the attempt end. Success here means the request was
        // accepted; how the attempt went is told to the listener.
        connectRequested_ = true;
        url_ = url;
        logger_.notice("Websocket connection initialized to %s", url);
    }
    wakeUp_.notify_all();
    return {};
}

// Starts the close handshake and returns; the end is reported through closed() on the thread. The
// reconnect flag is untouched, so with it set the thread connects again.
std::error_code WebsocketClient::disconnect()
{
    logger_.debug("Attempting to close websocket connection [%s]", currentUrl());
    const std::error_code error = endpoint_->onCurrent([](auto& connection) {
        std::error_code closeError;
        connection.close(websocketpp::close::status::going_away, "", closeError);
        return closeError;
    });
    if (error) {
        logger_.error("Error closing connection, reason: %s", error.message());
        return make_error_code(WebsocketClientErrorCodes::DisconnectFailed);
    }
    return {};
}

// Success means the library has taken the frame for sending, not that the peer has received it.
std::error_code WebsocketClient::sendText(const std::string& text)
{
    const std::error_code error = endpoint_->onCurrent([&text](auto& connection) {
        return connection.send(text, websocketpp::frame::opcode::text);
    });
    if (error) {
        logger_.error("Failed to send websocket message, reason: %s", error.message());
        return make_error_code(WebsocketClientErrorCodes::SendFailed);
    }
    return {};
}

int WebsocketClient::stop()
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        stopping_ = true;
        // An attempt under way ends only through its I/O loop.
        if (loopReady_) {
            // asio::post does not run the job inside the call, so windDown can take stateMutex_
            // although it is held here. The job runs on the loop, where the connection's state
            // changes.
            asio::post(endpoint_->library.get_io_service(), [this] { windDown(); });
        }
    }
    wakeUp_.notify_all();
    // Joined without the lock, which main still needs in order to see stopping_ and return.
    const int stopped = Thread::stop();
    std::lock_guard<std::mutex> lock(stateMutex_);
    stopping_ = false;
    return stopped;
}

void WebsocketClient::windDown()
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        // A job posted while no loop was running stays queued until the first run() after a
        // restart; without this test it would break off that new attempt.
        if (!stopping_) {
            return;  // left over from an earlier stop
        }
    }
    Endpoint& endpoint = *endpoint_;
    Endpoint::Library::connection_ptr connection = endpoint.current();
    const websocketpp::session::state::value state =
        connection ? connection->get_state() : websocketpp::session::state::closed;
    if (state != websocketpp::session::state::open &&
        state != websocketpp::session::state::closing) {
        endpoint.library.stop();  // an attempt in progress is abandoned
        return;
    }
    if (state == websocketpp::session::state::open) {
        std::error_code ignored;
        connection->close(websocketpp::close::status::going_away, "", ignored);
    }
    // If the peer answers after 50 ms, closed() cancels this timer and the handler sees an error
    // and does nothing. Without an answer it fires after 1000 ms and makes run() return.
    endpoint.stopTimer =
        endpoint.library.set_timer(kStopGrace.count(), [this](const std::error_code& error) {
            if (!error) {
                endpoint_->library.stop();
            }
        });
}

void WebsocketClient::main()
{
    Endpoint& endpoint = *endpoint_;
    // main runs again when the thread is restarted, but init_asio may be called just once on an
    // endpoint.
    if (!endpoint.initialised) {
        // Our own log reports what matters; the library would print every
        // frame and every refused attempt on the standard output.
        endpoint.library.clear_access_channels(websocketpp::log::alevel::all);
        endpoint.library.clear_error_channels(websocketpp::log::elevel::all);
        try {
            endpoint.library.init_asio();
        } catch (const std::exception& exception) {
            logger_.terminate("Websocketpp exception: %s", exception.what());
        }
        using Handle = websocketpp::connection_hdl;
        // New connections copy the endpoint's handlers when they are created, so these are set
        // before the first attempt. They are called from inside run(), hence on this thread.
        endpoint.library.set_message_handler(
            [this](const Handle&, const Endpoint::Library::message_ptr& message) {
                received(message->get_payload());
            });
        endpoint.library.set_open_handler([this](const Handle&) { opened(); });
        endpoint.library.set_close_handler([this](const Handle&) { closed(); });
        endpoint.library.set_fail_handler([this](Handle handle) {
            std::error_code error;
            Endpoint::Library::connection_ptr failedConnection =
                endpoint_->library.get_con_from_hdl(std::move(handle), error);
            failed(failedConnection ? failedConnection->get_ec() : error);
        });
        endpoint.initialised = true;
        std::lock_guard<std::mutex> lock(stateMutex_);
        // Set after init_asio, because stop() on another thread uses the I/O service as soon as it
        // sees this flag.
        loopReady_ = true;
    }
    if (!waitForRequest()) {
        return;
    }
    while (isRunning()) {
        // Blocks for the whole life of the connection, not just until it is open.
        attempt(currentUrl());
        // A connection that closes 300 ms after opening gives false and meets the growing retry
        // pause; one that lasted 5 s gives true.
        const bool wasOpen =
            opened_ && std::chrono::steady_clock::now() - openedAt_ >= kStableConnection;
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            connectRequested_ = false;
        }
        if (!pauseBeforeNextAttempt(wasOpen)) {
            break;
        }
    }
    endFailureRun();
}

void WebsocketClient::attempt(const std::string& url)
{
    Endpoint& endpoint = *endpoint_;
    opened_ = false;
    std::error_code error;
    Endpoint::Library::connection_ptr connection = endpoint.library.get_connection(url, error);
    // Set even on an error, so that the previous, finished connection is no longer the current
    // one.
    endpoint.setCurrent(connection);
    // No connection exists, so the fail handler will not run and the listener is told here.
    if (error) {
        noteFailure("could not create connection because:: " + error.message());
        listener_->onError(error);
        listener_->onDisconnect();
        return;
    }
    try {
        // Only queues the work; run() then carries it out and returns when the loop has nothing
        // left to do or is stopped.
        endpoint.library.connect(connection);
        endpoint.library.run();
    } catch (const std::exception& exception) {
        logger_.error("Websocketpp exception: %s", exception.what());
        endpoint.library.reset();
        listener_->onError(make_error_code(WebsocketClientErrorCodes::ExceptionThrown));
        listener_->onDisconnect();
        return;
    }
    // A loop that has run out of work or was stopped must be reset, or the next run() would return
    // at once.
    endpoint.library.reset();
}

bool WebsocketClient::waitForRequest()
{
    std::unique_lock<std::mutex> lock(stateMutex_);
    // The condition is tested before sleeping, so a connect() made before the thread got here is
    // not missed.
    wakeUp_.wait(lock, [this] { return stopping_ || connectRequested_; });
    return !stopping_;
}

bool WebsocketClient::pauseBeforeNextAttempt(bool wasOpen)
{
    std::unique_lock<std::mutex> lock(stateMutex_);
    if (stopping_) {
        return false;
    }
    if (!reconnect_ || url_.empty()) {
        wakeUp_.wait(lock, [this] {
            return stopping_ || connectRequested_ || (reconnect_ && !url_.empty());
        });
        return !stopping_;
    }
    std::chrono::nanoseconds pause = reconnectPause_;
    if (wasOpen) {
        retryPause_ = kFirstRetryPause;
    } else {
        // With no reconnect pause, refusals wait 100, 200, 400, 800, 1600, 3200 and then 5000 ms.
        // With one of 1000 ms, the first four wait 1000 ms and the fifth 1600 ms.
        pause = std::max<std::chrono::nanoseconds>(pause, retryPause_);
        retryPause_ = std::min(retryPause_ * 2, kLongestRetryPause);
    }
    if (failureRepeats_ == 0) {
        logger_.debug("Reconnect to websocket, url: %s", url_);
    }
    if (pause.count() > 0) {
        // A new connect() cuts the pause short. Time-out and request both lead to the next
        // attempt, so the result is not needed.
        wakeUp_.wait_for(lock, pause, [this] { return stopping_ || connectRequested_; });
    }
    return !stopping_;
}

void WebsocketClient::opened()
{
    logger_.debug("Websocket connection opened to [%s]", currentUrl());
    opened_ = true;
    openedAt_ = std::chrono::steady_clock::now();
    endFailureRun();
    listener_->onConnect();
}

void WebsocketClient::closed()
{
    logger_.debug("Websocket connection closed [%s]", currentUrl());
    listener_->onDisconnect();
    // Left pending, the timer would keep run() from returning until the grace time was over.
    if (endpoint_->stopTimer) {
        endpoint_->stopTimer->cancel();  // the close handshake is over
        endpoint_->stopTimer.reset();
    }
}

void WebsocketClient::failed(const std::error_code& error)
{
    noteFailure("Websocket connection failed [" + error.message() + "]");
    listener_->onError(error);
}

void WebsocketClient::received(const std::string& payload)
{
    listener_->onReceive(payload.c_str(), static_cast<unsigned>(payload.size()));
}

// Three equal failures in a row log the text at once, raise failureRepeats_ to 2, and end with one
// line saying 3 times.
void WebsocketClient::noteFailure(const std::string& text)
{
    if (text == failureText_) {
        ++failureRepeats_;
        return;
    }
    endFailureRun();
    failureText_ = text;
    logger_.error("%s", text);
}

void WebsocketClient::endFailureRun()
{
    if (failureRepeats_ > 0) {
        logger_.error("%s (%u times in a row)", failureText_, failureRepeats_ + 1);
    }
    // With the text cleared, the same failure after a successful connection is logged anew.
    failureText_.clear();
    failureRepeats_ = 0;
}

// Copies under the lock, as connect() may replace url_ from another thread. The mutex is not
// recursive, so callers must not hold it.
std::string WebsocketClient::currentUrl()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return url_;
}

}  // namespace bxr
