#pragma once

#include "avoverip/WebsocketChannel.h"
#include "avoverip/WebsocketClientErrorCodes.h"
#include "runtime/BxrLogger.h"
#include "runtime/Thread.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

namespace bxr {

// One websocket connection to one URL, kept by a thread of its own
// ("WebsocketClient") that connects, runs the connection and reconnects.
// Everything that happens is reported to one listener, always on that
// thread. WebSocket++ does the protocol work; this header keeps it out of
// sight (it is slow to compile), so only WebsocketClient.cpp includes it.
//
// The thread lives in the network namespace of whoever starts it: the
// sockets of every attempt are made there.
//
// Owner's order: construct, setReconnect(true), setReconnectTimeout(...),
// start(), connect(url).
class WebsocketClient : public Thread, public WebsocketChannel
{
public:
    class Interface
    {
    public:
        // The websocket handshake with the server has completed.
        virtual void onConnect() = 0;
        // An open connection has closed, or an attempt could not even start.
        virtual void onDisconnect() = 0;
        // One whole message; data is also zero-terminated and valid only
        // during the call.
        virtual void onReceive(const char* data, unsigned length) = 0;
        // An attempt failed, or the connection loop hit an error.
        virtual void onError(std::error_code error) = 0;
        virtual ~Interface() = default;
    };

    // A refused attempt is retried after this pause, doubled after each
    // further refusal up to kLongestRetryPause, so that a server that is
    // down costs neither a core nor the log. A connection that was open is
    // followed at once (after the reconnect pause).
    static constexpr std::chrono::milliseconds kFirstRetryPause{100};
    static constexpr std::chrono::milliseconds kLongestRetryPause{5000};
    // A connection that ends sooner counts as refused for the pause: a
    // server that closes every connection at once (or whose answer makes
    // the listener close it) must not be tried back to back either.
    static constexpr std::chrono::milliseconds kStableConnection{1000};
    // How long a close handshake may take once the thread is told to stop.
    static constexpr std::chrono::milliseconds kStopGrace{1000};

    // Not owned; must outlive the client.
    explicit WebsocketClient(Interface* listener);
    // Clears the reconnect flag, closes an open connection (1001) and joins
    // the thread.
    ~WebsocketClient() override;

    void setReconnect(bool on);
    // The pause between a connection that has ended and the next attempt.
    void setReconnectTimeout(std::chrono::nanoseconds pause);

    // Asks the thread to connect; ConnectFailed while an attempt or a
    // connection is still requested (the URL is then kept).
    std::error_code connect(const std::string& url);
    // Closes the current connection with 1001 and an empty reason;
    // DisconnectFailed when there is none open.
    std::error_code disconnect() override;
    // SendFailed when there is no open connection.
    std::error_code sendText(const std::string& text) override;

    // Ends a pending wait or attempt at once and lets an open connection
    // close (at most kStopGrace), then joins.
    int stop() override;

protected:
    void main() override;

private:
    struct Endpoint;  // the library's endpoint and the current connection

    // The library's handlers, on the thread.
    void opened();
    void closed();
    void failed(const std::error_code& error);
    void received(const std::string& payload);

    void attempt(const std::string& url);
    // On the thread, when told to stop: lets an open connection close.
    void windDown();
    // False once the thread is to end.
    bool waitForRequest();
    bool pauseBeforeNextAttempt(bool wasOpen);
    // A run of one failure text is logged once, with its count at the end
    // of the run.
    void noteFailure(const std::string& text);
    void endFailureRun();
    std::string currentUrl();

    Interface* listener_;
    std::unique_ptr<Endpoint> endpoint_;
    std::string url_;
    bxr::Log::Logger logger_;

    // Guards the request state below and url_; wakeUp_ waits on it.
    mutable std::mutex stateMutex_;
    std::condition_variable wakeUp_;
    bool connectRequested_ = false;
    bool reconnect_ = false;
    std::chrono::nanoseconds reconnectPause_{0};
    bool stopping_ = false;
    // The library's I/O loop exists: stop() may hand it work.
    bool loopReady_ = false;

    // The thread's own: the retry pause and the failure run.
    std::chrono::milliseconds retryPause_{kFirstRetryPause};
    bool opened_ = false;
    std::chrono::steady_clock::time_point openedAt_;
    std::string failureText_;
    unsigned failureRepeats_ = 0;
};

}  // namespace bxr
